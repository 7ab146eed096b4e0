// Pairs for DVD authors end to end: several streams in one pair, forced streams, the 16:9 squeeze and the
// palette file, as ffprobe, ffmpeg, mkvmerge and dvdauthor read them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// An SRT whose cues start at the given seconds, each shown for one second.
std::string Srt(const std::vector<int>& starts, const std::string& word) {
  std::string text;
  int n = 0;
  for (int s : starts) {
    char timing[64];
    std::snprintf(timing, sizeof timing, "00:00:%02d,000 --> 00:00:%02d,900", s, s);
    text += std::to_string(++n) + "\n" + timing + "\n" + word + " " + std::to_string(n) + "\n\n";
  }
  return text;
}

class DvdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg") || !HaveTool("mkvmerge"))
      GTEST_SKIP() << "ffmpeg, ffprobe or mkvmerge missing";
    dir_ = FreshScratchFolder("dvd");
  }
  void TearDown() override { RemoveScratchFolder(dir_); }
  Result Run(const std::string& command) { return RunShell(command, dir_); }

  fs::path dir_;
};

TEST_F(DvdTest, MergedStreamsAsFfprobeAndMkvmergeSeeThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<int>>> files;  // name, cue starts (out of order allowed)
    std::vector<std::string> options;
    std::vector<std::string> languages;      // as ffprobe tags them
    std::vector<std::string> mkv_languages;  // as mkvmerge names them
  } const cases[] = {
      {"two streams, languages from the names",
       {{"film.en.srt", {1, 4, 8}}, {"film.ell.srt", {2, 3}}},
       {},
       {"en", "el"},
       {"eng", "gre"}},
      {"three streams, --lang, one out of order",
       {{"a.srt", {5, 1}}, {"b.srt", {1, 2, 3, 9}}, {"c.srt", {7}}},
       {"--lang", "de,fr,it"},
       {"de", "fr", "it"},
       {"ger", "fre", "ita"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"convert", "--merge", "-o", "pair"};
    for (const auto& [name, starts] : c.files) {
      WriteFile(dir_ / name, Srt(starts, name));
      args.push_back(name);
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = Run(Cli(args));
    ASSERT_EQ(r.exit_code, 0) << r.err;

    r = Run("ffprobe -v error -show_entries stream=codec_name:stream_tags=language -of csv=p=0 pair.idx");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected_streams;
    for (const auto& language : c.languages) expected_streams.push_back("dvd_subtitle," + language);
    EXPECT_EQ(Lines(r.out), expected_streams);

    // Each stream's packets, in the order of the .sub, rise in time.
    r = Run("ffprobe -v error -show_entries packet=stream_index,pts -of csv=p=0 pair.idx");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::map<int, std::vector<long>> pts;
    for (const auto& line : Lines(r.out)) {
      const size_t comma = line.find(',');
      pts[std::stoi(line.substr(0, comma))].push_back(std::stol(line.substr(comma + 1)));
    }
    ASSERT_EQ(pts.size(), c.files.size());
    for (size_t n = 0; n < c.files.size(); ++n) {
      std::vector<long> want;
      for (int s : c.files[n].second) want.push_back(s * 1000L);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(pts[static_cast<int>(n)], want) << "stream " << n;
    }
    // The whole .sub is in time order, as a DVD muxer wants it.
    r = Run("ffprobe -v error -f mpeg -show_entries packet=pts -of csv=p=0 pair.sub");
    std::vector<long> all;
    for (const auto& line : Lines(r.out)) all.push_back(std::stol(line));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << r.out;

    r = Run("mkvmerge -J pair.idx");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> mkv_languages;
    for (size_t at = r.out.find("\"language\": \""); at != std::string::npos;
         at = r.out.find("\"language\": \"", at + 1)) {
      mkv_languages.push_back(r.out.substr(at + 13, r.out.find('"', at + 13) - at - 13));
    }
    EXPECT_EQ(mkv_languages, c.mkv_languages);
    EXPECT_NE(r.out.find("\"codec\": \"VobSub\""), std::string::npos);
  }
}

TEST_F(DvdTest, ForcedStreamShowsWithForcedSubtitlesOnly) {
  WriteFile(dir_ / "film.en.srt", Srt({1, 3}, "all"));
  WriteFile(dir_ / "film.en.forced.srt", Srt({2}, "forced"));
  Result r = Run(Cli({"convert", "--merge", "-o", "pair", "film.en.srt", "film.en.forced.srt"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(ReadFile(dir_ / "pair.idx").find("id: en, index: 1\r\nforced subs: ON\r\n"), std::string::npos);

  // ffmpeg's decoder, told to show forced subtitles only, shows the forced stream's units and no other.
  for (const auto& [stream, frames] : {std::pair{0, 0u}, std::pair{1, 1u}}) {
    SCOPED_TRACE(stream);
    r = Run("ffprobe -v error -forced_subs_only 1 -select_streams s:" + std::to_string(stream) +
            " -show_frames -show_entries frame=num_rects -of csv=p=0 pair.idx");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), frames) << r.out;
  }
  // mkvmerge reads no forced mark from a pair; its own flag marks the track in the Matroska file.
  r = Run("mkvmerge -J pair.idx");
  EXPECT_EQ(r.out.find("\"forced_track\": true"), std::string::npos);
  r = Run("mkvmerge -q -o film.mks --forced-display-flag 1:1 pair.idx && mkvmerge -J film.mks");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"forced_track\": true"), std::string::npos) << r.out;

  // A single file named .forced. (or --forced) is a forced pair of its own.
  r = Run(Cli({"convert", "film.en.forced.srt"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(ReadFile(dir_ / "film.en.forced.idx").find("id: en, index: 0\r\nforced subs: ON\r\n"),
            std::string::npos);
}

TEST_F(DvdTest, MergeRefusals) {
  WriteFile(dir_ / "one.srt", Srt({1}, "one"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  } cases[] = {
      {"no output name", {"convert", "--merge", "one.srt", "one.srt"}, 2, "-o NAME"},
      {"languages not one per file",
       {"convert", "--merge", "-o", "p", "--lang", "en,de", "one.srt"},
       2,
       "one per file"},
      {"33 streams", {"convert", "--merge", "-o", "p"}, 1, "at most 32 streams"},
  };
  cases[2].args.insert(cases[2].args.end(), 33, "one.srt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(Cli(c.args));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "p.idx"));
  }
}

// The picture a player shows: the subtitle decoded over black, then the columns it lights.
TEST_F(DvdTest, WidescreenTextIsThreeQuartersAsWide) {
  WriteFile(dir_ / "wide.srt", "1\n00:00:00,000 --> 00:00:05,000\nThe quick brown fox\njumps over the dog\n");
  std::map<std::string, int> widths;
  for (const std::string aspect : {"4:3", "16:9"}) {
    // The RGB palette, so that ffmpeg shows the text white.
    ASSERT_EQ(Run(Cli({"convert", "--method", "pc", "--aspect", aspect, "wide.srt"})).exit_code, 0);
    const Result r =
        Run("ffmpeg -v error -y -f lavfi -i color=c=black:s=720x576:r=25 -i wide.idx -filter_complex "
            "\"[0:v][1:s]overlay=eof_action=pass,format=gray,select='eq(n\\,25)'\" -frames:v 1 -f rawvideo "
            "-pix_fmt gray frame.gray");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string frame = ReadFile(dir_ / "frame.gray");
    ASSERT_EQ(frame.size(), 720u * 576u);
    int left = 720, right = -1;
    for (size_t i = 0; i < frame.size(); ++i) {
      if (static_cast<uint8_t>(frame[i]) > 200) {  // the white text, not its outline
        left = std::min(left, static_cast<int>(i % 720));
        right = std::max(right, static_cast<int>(i % 720));
      }
    }
    widths[aspect] = right - left + 1;
  }
  const double ratio = double(widths["16:9"]) / widths["4:3"];
  EXPECT_GE(ratio, 0.70);
  EXPECT_LE(ratio, 0.80);
}

// The chain of the README: a DVD video from ffmpeg, the pair muxed in with ffmpeg's DVD muxer, dvdauthor
// with the palette file. The VOB carries both subtitle streams and the title's colour table the palette.
TEST_F(DvdTest, DvdauthorBuildsAVideoTsWithBothStreams) {
  if (!HaveTool("dvdauthor"))
    GTEST_SKIP() << "dvdauthor is not installed (scripts/install-deps.sh brings it)";
  WriteFile(dir_ / "film.en.srt", Srt({1, 4}, "Hello"));
  WriteFile(dir_ / "film.el.srt", Srt({2, 3}, "Geia"));
  Result r = Run(Cli({"convert", "--merge", "-o", "film", "--palette-file", "film.en.srt", "film.el.srt"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r =
      Run("ffmpeg -v error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i anullsrc=r=48000:cl=stereo "
          "-t 6 -target pal-dvd video.mpg && "
          "ffmpeg -v error -i video.mpg -i film.idx -map 0:v -map 0:a -map 1:s -c copy -f dvd dvd.mpg && "
          "VIDEO_FORMAT=PAL dvdauthor -o DVD -t -p film.palette.yuv dvd.mpg && VIDEO_FORMAT=PAL dvdauthor -o "
          "DVD -T");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Run("ffprobe -v error -show_entries stream=codec_name,id -of csv=p=0 DVD/VIDEO_TS/VTS_01_1.VOB");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto streams = Lines(r.out);
  EXPECT_EQ(std::count(streams.begin(), streams.end(), "dvd_subtitle,0x20"), 1) << r.out;
  EXPECT_EQ(std::count(streams.begin(), streams.end(), "dvd_subtitle,0x21"), 1) << r.out;
  r =
      Run("ffprobe -v error -select_streams s -show_entries packet=stream_index -of csv=p=0 "
          "DVD/VIDEO_TS/VTS_01_1.VOB");
  EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;

  // The title's colour table holds the palette file's entries, 0 Y Cr Cb each: antialias grey, outline
  // black, text white, the blue key.
  const std::string ifo = ReadFile(dir_ / "DVD/VIDEO_TS/VTS_01_0.IFO");
  const std::string palette("\x00\x80\x80\x7F\x00\x00\x80\x80\x00\xFF\x80\x7F\x00\x1D\x6B\xFF", 16);
  EXPECT_NE(ifo.find(palette), std::string::npos);
}

}  // namespace
}  // namespace quilldeck
