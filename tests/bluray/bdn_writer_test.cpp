// BDN XML: timecodes at each frame rate (drop frame for 29.97 and 59.94), and a folder whose index a
// standard XML parser reads and whose PNGs ffmpeg decodes to the picture's colours.
#include "bluray/bdn_writer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/cli_runner.h"
#include "pgs_test_pictures.h"

namespace quilldeck::bluray {
namespace {

namespace fs = std::filesystem;

TEST(BdnTimecode, FramesOfTheFilmsRate) {
  struct Case {
    int64_t ms;
    FrameRate rate;
    const char* want;
  };
  const Case cases[] = {
      {0, FrameRate::k25, "00:00:00:00"},
      {1500, FrameRate::k25, "00:00:01:13"},  // 37.5 frames, to the nearest
      {3'600'000, FrameRate::k24, "01:00:00:00"},
      // 23.976 counts 24 a second, so an hour of film is 86,314 frames: 59 minutes 56 seconds 10 frames.
      {3'600'000, FrameRate::k23_976, "00:59:56:10"},
      {61'000, FrameRate::k50, "00:01:01:00"},
      // Drop frame: the numbers 00 and 01 (00 to 03 at 59.94) are skipped at each minute but every tenth.
      {59'993, FrameRate::k29_97, "00:00:59:28"},
      {60'060, FrameRate::k29_97, "00:01:00:02"},
      {600'000, FrameRate::k29_97, "00:10:00:00"},
      {3'600'000, FrameRate::k29_97, "01:00:00:00"},
      {60'060, FrameRate::k59_94, "00:01:00:04"},
      {60'000, FrameRate::k30, "00:01:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ms) + " ms at " + FrameRateText(c.rate));
    EXPECT_EQ(Timecode(c.ms, c.rate), c.want);
  }
}

TEST(BdnWriter, IndexAndOnePngPerEvent) {
  if (!e2e::HaveTool("ffmpeg") || !e2e::HaveTool("python3")) GTEST_SKIP() << "ffmpeg or python3 missing";
  const fs::path dir = fs::temp_directory_path() / ("quilldeck_bdn_" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path folder = dir / "film";
  BdnWriter writer(folder.string(), "film", "eng", {1920, 1080, FrameRate::k29_97});
  const QuantizedPicture one = test::Picture({test::PatternObject(400, 900, 300, 40)}, 4);
  const QuantizedPicture two =
      test::Picture({test::PatternObject(400, 60, 300, 40), test::PatternObject(500, 950, 200, 40)}, 4);
  writer.AddEvent(one, 1000, 2500, false);
  writer.AddEvent(two, 60'060, 61'000, true);
  writer.Finish();

  // The index as a standard parser reads it, one line per event.
  const std::string script =
      "import sys, xml.etree.ElementTree as T\n"
      "r = T.parse(sys.argv[1]).getroot(); f = r.find('Description/Format'); e = "
      "r.find('Description/Events')\n"
      "print(f.get('VideoFormat'), f.get('FrameRate'), f.get('DropFrame'), e.get('NumberofEvents'))\n"
      "for v in r.find('Events'):\n"
      "  g = v.find('Graphic')\n"
      "  print(v.get('Forced'), v.get('InTC'), v.get('OutTC'), g.get('X'), g.get('Y'), g.get('Width'),"
      " g.get('Height'), g.text)\n";
  e2e::WriteFile(dir / "read.py", script);
  const e2e::Result r = e2e::RunShell("python3 read.py film/BDN.xml", dir);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "1080i 29.97 True 2\n"
            "False 00:00:01:00 00:00:02:15 400 900 300 40 film_0001.png\n"
            "True 00:01:00:02 00:01:01:00 400 60 300 930 film_0002.png\n");

  // The second PNG: both blocks in one picture, clear between them.
  const e2e::Result png =
      e2e::RunShell("ffmpeg -v error -i film/film_0002.png -f rawvideo -pix_fmt rgba pixels.raw", dir);
  ASSERT_EQ(png.exit_code, 0) << png.err;
  const std::string pixels = e2e::ReadFile(dir / "pixels.raw");
  ASSERT_EQ(pixels.size(), 300u * 930 * 4);
  auto argb_at = [&](int x, int y) {
    const char* p = pixels.data() + (static_cast<size_t>(y) * 300 + x) * 4;
    return (uint32_t(uint8_t(p[3])) << 24) | (uint32_t(uint8_t(p[0])) << 16) |
           (uint32_t(uint8_t(p[1])) << 8) | uint8_t(p[2]);
  };
  const auto& top = two.Objects[0];
  for (int y = 0; y < top.Height; ++y)
    for (int x = 0; x < top.Width; ++x) {
      const uint8_t i = top.Pixels[static_cast<size_t>(y) * top.Width + x];
      ASSERT_EQ(argb_at(x, y), i == kTransparentEntry ? 0u : two.Colors.Argb[i]) << x << "," << y;
    }
  EXPECT_EQ(argb_at(150, 500), 0u);
  const auto& bottom = two.Objects[1];
  EXPECT_EQ(argb_at(100 + 5, 890 + 3), two.Colors.Argb[bottom.Pixels[3 * 200 + 5]]);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quilldeck::bluray
