// Streams as readers that are not ours see them: ffprobe's times and counts of pictures, ffmpeg's
// decoder drawing the pixels over a black frame, mkvmerge muxing the stream, and GStreamer's dvdspu
// showing it over a test video.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bluray/pgs_stream_writer.h"
#include "e2e/cli_runner.h"
#include "pgs_test_pictures.h"

namespace quilldeck::bluray {
namespace {

namespace fs = std::filesystem;
using e2e::HaveTool;
using e2e::ReadFile;
using e2e::Result;

struct Shown {
  int64_t start_ms, end_ms;
  QuantizedPicture picture;
};

// What a black frame shows with the picture drawn over it, as grey levels (the palettes are grey).
std::vector<uint8_t> Composite(const QuantizedPicture& picture, int width, int height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height, 0);
  for (const auto& o : picture.Objects)
    for (int y = 0; y < o.Height; ++y)
      for (int x = 0; x < o.Width; ++x) {
        const uint8_t p = o.Pixels[static_cast<size_t>(y) * o.Width + x];
        if (p != kTransparentEntry)
          frame[static_cast<size_t>(o.Y + y) * width + o.X + x] = picture.Colors.Argb[p] & 0xFF;
      }
  return frame;
}

class PgsPlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg") || !HaveTool("mkvmerge") || !HaveTool("gst-launch-1.0"))
      GTEST_SKIP() << "ffmpeg, ffprobe, mkvmerge or gst-launch-1.0 missing";
    dir_ = fs::temp_directory_path() / ("quilldeck_pgs_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  Result Run(const std::string& command) { return e2e::RunShell(command, dir_); }

  void WriteSup(const std::string& name, VideoFormat format, const std::vector<Shown>& pictures) {
    std::vector<uint8_t> out;
    PgsStreamWriter writer(format, out);
    for (const auto& p : pictures)
      ASSERT_EQ(writer.AddPicture(p.picture, TicksFromMs(p.start_ms), TicksFromMs(p.end_ms), false), 0);
    writer.Finish();
    e2e::WriteFile(dir_ / name, std::string(out.begin(), out.end()));
  }

  // ffprobe's pictures as "time,rects" words (its subtitle lines ignore -show_entries: the time is the
  // third field, the count of pictures the last).
  std::string ProbedPictures(const std::string& name) {
    const Result r = Run("ffprobe -v error -select_streams s -show_frames -of csv=p=0 " + name);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string words;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::istringstream f(line);
      for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
      if (fields.size() < 4) continue;
      words += (words.empty() ? "" : " ") + fields[2] + "," + fields.back();
    }
    return words;
  }

  fs::path dir_;
};

TEST_F(PgsPlayersTest, FfmpegDecodesTimesPositionsAndPixelsAt1080p) {
  // A picture of incompressible pixels (several ODS segments) and a top and a bottom block.
  const std::vector<Shown> pictures = {
      {500, 1500, test::Picture({test::NoiseObject(0, 900, 1920, 120)})},
      {2000, 3000,
       test::Picture({test::PatternObject(300, 60, 1200, 90, 6), test::PatternObject(600, 950, 700, 80, 6)},
                     7)},
  };
  WriteSup("film.sup", {1920, 1080, FrameRate::k23_976}, pictures);
  EXPECT_EQ(ProbedPictures("film.sup"), "0.500000,1 1.500000,0 2.000000,2 3.000000,0");

  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    const double at = (pictures[i].start_ms + pictures[i].end_ms) / 2000.0;
    const Result r =
        Run("ffmpeg -v error -y -copyts -f lavfi -i color=c=black:s=1920x1080:d=4:r=10,format=gbrp "
            "-i film.sup -filter_complex '[0:v][1:s]overlay=format=gbrp' -ss " +
            std::to_string(at) + " -frames:v 1 -f rawvideo -pix_fmt gray frame.raw");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string got = ReadFile(dir_ / "frame.raw");
    const std::vector<uint8_t> want = Composite(pictures[i].picture, 1920, 1080);
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    for (size_t p = 0; p < want.size(); ++p)
      if (std::abs(int(uint8_t(got[p])) - int(want[p])) > 2 && wrong++ < 5)
        ADD_FAILURE() << "pixel " << p % 1920 << "," << p / 1920 << ": " << int(uint8_t(got[p])) << " for "
                      << int(want[p]);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PgsPlayersTest, MkvmergeMuxesTheStreamAndKeepsItsTimes) {
  WriteSup("film.sup", {1920, 1080, FrameRate::k25},
           {{1000, 2000, test::Picture({test::PatternObject(400, 900, 1100, 100)})},
            {2000, 4000, test::Picture({test::PatternObject(400, 900, 1000, 100)})}});
  const Result r = Run("mkvmerge -o film.mks film.sup");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const Result j = Run("mkvmerge -J film.mks");
  EXPECT_NE(j.out.find("S_HDMV/PGS"), std::string::npos) << j.out;
  EXPECT_EQ(ProbedPictures("film.mks"), "1.000000,1 2.000000,1 4.000000,0");
}

TEST_F(PgsPlayersTest, GStreamerDvdspuShowsTheStreamOverAVideo) {
  const std::vector<Shown> pictures = {
      {500, 1500, test::Picture({test::PatternObject(180, 384, 360, 48)}, 4)},
      {2000, 3000,
       test::Picture({test::PatternObject(180, 40, 360, 48), test::PatternObject(240, 384, 240, 48)}, 4)},
  };
  WriteSup("film.sup", {720, 480, FrameRate::k25}, pictures);
  ASSERT_EQ(Run("mkvmerge -o film.mks film.sup").exit_code, 0);
  const Result r =
      Run("gst-launch-1.0 -q videotestsrc pattern=black num-buffers=40 ! "
          "video/x-raw,width=720,height=480,framerate=10/1 ! dvdspu name=spu ! videoconvert ! "
          "video/x-raw,format=GRAY8 ! filesink location=frames.raw "
          "filesrc location=film.mks ! matroskademux ! subpicture/x-pgs ! spu.subpicture");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string frames = ReadFile(dir_ / "frames.raw");
  const size_t n = 720 * 480;
  ASSERT_EQ(frames.size(), 40 * n);
  // Which picture each frame shows, by its lit pixels.
  const std::vector<uint8_t> want[2] = {Composite(pictures[0].picture, 720, 480),
                                        Composite(pictures[1].picture, 720, 480)};
  std::string seen;
  for (size_t f = 0; f < 40; ++f) {
    char c = '.';
    for (int k = 0; k < 2; ++k) {
      int differ = 0;
      for (size_t p = 0; p < n; ++p)
        differ += std::abs(int(uint8_t(frames[f * n + p])) - int(want[k][p])) > 24;
      if (differ == 0) c = static_cast<char>('1' + k);
    }
    bool black = true;
    for (size_t p = 0; p < n && black; ++p) black = uint8_t(frames[f * n + p]) <= 24;
    seen += black ? '_' : c;
  }
  // dvdspu starts the subtitle's clock at its first picture (matroskademux's segment), so the first shows
  // from frame 0: one second of the first, half a second of nothing, one second of the second.
  EXPECT_EQ(seen, "1111111111_____2222222222_______________");
}

}  // namespace
}  // namespace quilldeck::bluray
