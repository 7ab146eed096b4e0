// quilldeck-cli against bad and extreme input: every case must end without a crash or a hang, with a
// clear message on stderr and the documented exit code (0 converted, 1 refused or failed, 2 bad
// parameters), leave its input as it was, and never report success for a pair that cannot be read back.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

using namespace e2e;  // NOLINT: the runner's helpers read best unqualified here

// Seconds after which a case counts as hung. The large inputs get more: the suite also runs with the
// sanitizers, which slow the conversion by an order of magnitude.
constexpr int kCaseTimeout = 300;
constexpr int kLargeCaseTimeout = 1800;
// The shell's status of a command that `timeout` stopped.
constexpr int kTimedOut = 124;
// Shell statuses from here on mean the program died from a signal.
constexpr int kKilledBySignal = 128;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr size_t kPackSize = 2048;
constexpr size_t kPackHeaderSize = 14;

// The fifteen parameters of an unattended run (PAL, Greek, two palettes) with the given subtitle, font,
// size, offset and overlap; the rest are the Defaults' values.
std::vector<std::string> Params(const std::string& subtitle, const std::string& size = "20",
                                const std::string& offset = "30", const std::string& overlap = "-4",
                                const std::string& font = "Arial") {
  return {subtitle, font, "1", "0", size, "0", offset, overlap, "1", "1", "0", "2", "41", "2", "2"};
}

std::string SrtEntry(int number, const std::string& start, const std::string& end, const std::string& text) {
  return std::to_string(number) + "\r\n" + start + " --> " + end + "\r\n" + text + "\r\n\r\n";
}

uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}

// Reads a pair back the way a player must: every index line names the position of its unit's first
// pack, the units follow one another without gaps, every pack is a 2048-byte pack of private stream 1,
// and the payloads of a unit's packs add up to the size the unit states, with its control sequence
// inside it. Returns the number of units, with a failure recorded for anything that does not hold.
int ReadPairBack(const fs::path& idx_path, const fs::path& sub_path) {
  const std::string idx = ReadFile(idx_path);
  const std::string sub = ReadFile(sub_path);
  EXPECT_EQ(sub.size() % kPackSize, 0u);
  std::istringstream lines(idx);
  std::string line;
  size_t expected_pos = 0;
  int units = 0;
  while (std::getline(lines, line)) {
    if (!line.starts_with("timestamp: ")) continue;
    unsigned h = 0, m = 0, s = 0, ms = 0;
    unsigned long long filepos = 0;
    if (std::sscanf(line.c_str(), "timestamp: %u:%u:%u:%u, filepos: %llx", &h, &m, &s, &ms, &filepos) != 5) {
      ADD_FAILURE() << "unreadable index line: " << line;
      return units;
    }
    if (filepos != expected_pos || filepos + kPackSize > sub.size()) {
      ADD_FAILURE() << "unit " << units + 1 << " at " << filepos << ", expected " << expected_pos
                    << " in a .sub of " << sub.size() << " bytes";
      return units;
    }
    std::string unit;
    size_t pos = filepos;
    do {
      if (pos + kPackSize > sub.size() || sub.compare(pos, 4, std::string("\0\0\1\xBA", 4)) != 0 ||
          sub.compare(pos + kPackHeaderSize, 4, std::string("\0\0\1\xBD", 4)) != 0) {
        ADD_FAILURE() << "no pack of private stream 1 at " << pos;
        return units;
      }
      const size_t pes = pos + kPackHeaderSize;
      const size_t pes_end = pes + 6 + U16(sub, pes + 4);
      const size_t payload = pes + 9 + static_cast<uint8_t>(sub[pes + 8]) + 1;  // after the sub-stream id
      if (pes_end > pos + kPackSize || payload > pes_end) {
        ADD_FAILURE() << "pack at " << pos << " has a PES length beyond the pack";
        return units;
      }
      unit.append(sub, payload, pes_end - payload);
      pos += kPackSize;
    } while (unit.size() < 2 || unit.size() < U16(unit, 0));
    if (unit.size() != U16(unit, 0) || U16(unit, 2) + 4 > unit.size()) {
      ADD_FAILURE() << "unit " << units + 1 << " states " << U16(unit, 0) << " bytes, packs carry "
                    << unit.size();
      return units;
    }
    expected_pos = pos;
    ++units;
  }
  EXPECT_EQ(expected_pos, sub.size()) << "bytes in the .sub after the last unit the index lists";
  return units;
}

// What a case leaves beside its input.
enum class Outputs {
  kNone,       // nothing written: no .idx, .sub or help file
  kPair,       // a complete pair and the help file, read back unit by unit
  kNoHelp,     // a failed run: no help file; what was written so far may stay
  kPartial,    // a failed run: no help file; the pair holds the units before the failing line, read back
  kUnchecked,  // outputs are not this case's point (the files stand where the case put them)
};

struct Case {
  const char* name;
  // Writes the case's files into the folder and gives the arguments.
  std::function<std::vector<std::string>(const fs::path&)> prepare;
  int exit_code;
  std::string stderr_has;  // empty: stderr must be empty
  Outputs outputs;
  int units = -1;            // kPair: the number of units, when it matters
  bool players_read = true;  // kPair: ffmpeg's VobSub reader decodes every unit
  int timeout = kCaseTimeout;
};

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = FreshScratchFolder("bad_input"); }
  void TearDown() override { RemoveScratchFolder(root_); }

  // Runs one case in a folder of its own.
  void RunCase(const Case& c, int index) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / ("case" + std::to_string(index));
    fs::create_directories(dir);
    const std::vector<std::string> args = c.prepare(dir);

    std::map<fs::path, std::string> inputs;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) inputs[entry.path()] = ReadFile(entry.path());
    }

    const Result r = RunShell(Cli(args), dir, c.timeout);
    ASSERT_NE(r.exit_code, kTimedOut) << "no result within " << c.timeout << " s";
    ASSERT_LT(r.exit_code, kKilledBySignal) << "died from a signal\n" << r.err.substr(0, 4000);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(0, 4000);
    if (c.stderr_has.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << r.err.substr(0, 4000);
    }

    for (const auto& [path, bytes] : inputs) {
      EXPECT_TRUE(ReadFile(path) == bytes) << path.filename() << " was changed";
    }

    const fs::path input = dir / args[args[0] == "convert" ? args.size() - 1 : 0];
    const fs::path idx = fs::path(input).replace_extension(".idx");
    const fs::path sub = fs::path(input).replace_extension(".sub");
    const fs::path help = fs::path(input).replace_extension(".Quilldeck_Help.txt");
    switch (c.outputs) {
      case Outputs::kNone:
        EXPECT_FALSE(fs::exists(idx) && !inputs.contains(idx));
        EXPECT_FALSE(fs::exists(sub) && !inputs.contains(sub));
        EXPECT_FALSE(fs::exists(help));
        break;
      case Outputs::kPair: {
        ASSERT_TRUE(fs::exists(idx) && fs::exists(sub) && fs::exists(help));
        const int units = ReadPairBack(idx, sub);
        if (c.units >= 0) EXPECT_EQ(units, c.units);
        if (c.players_read && HaveTool("ffmpeg") && HaveTool("ffprobe")) {
          // ffprobe's VobSub reader lists every unit the index names, and ffmpeg decodes each one.
          const std::string name = Quote(idx.filename().string());
          const Result listed =
              RunShell("ffprobe -v error -select_streams s:0 -show_entries packet=pos -of csv=p=0 " + name,
                       dir, c.timeout);
          EXPECT_EQ(listed.err, "");
          EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), units);
          const Result decoded = RunShell(
              "ffmpeg -nostdin -v error -i " + name + " -map 0:s -c:s dvdsub -f null -", dir, c.timeout);
          EXPECT_EQ(decoded.exit_code, 0) << decoded.err.substr(0, 2000);
          EXPECT_EQ(decoded.err, "");
        }
        break;
      }
      case Outputs::kNoHelp:
        EXPECT_FALSE(fs::exists(help));
        break;
      case Outputs::kPartial:
        EXPECT_FALSE(fs::exists(help));
        ASSERT_TRUE(fs::exists(idx) && fs::exists(sub));
        EXPECT_EQ(ReadPairBack(idx, sub), c.units);
        break;
      case Outputs::kUnchecked:
        break;
    }
  }

  fs::path root_;
};

std::string Utf16LeWithBom(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST_F(BadInputTest, EachCaseEndsCleanlyWithItsExitCode) {
  const std::string one = SrtEntry(1, "00:00:01,000", "00:00:02,000", "Hello");
  const std::vector<Case> cases = {
      {"empty file",
       [](const fs::path& d) {
         WriteFile(d / "empty.srt", "");
         return Params("empty.srt");
       },
       kExitFailed, "Unsupported Subtitle Format !", Outputs::kNone},
      {"binary garbage named .srt",
       [](const fs::path& d) {
         std::mt19937 random(20240611);
         std::string bytes(64 * 1024, '\0');
         for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
         WriteFile(d / "garbage.srt", bytes);
         return Params("garbage.srt");
       },
       kExitFailed, "Unsupported Subtitle Format !", Outputs::kNone},
      {"UTF-16 with its byte-order mark",
       [&](const fs::path& d) {
         WriteFile(d / "wide.srt", Utf16LeWithBom(one));
         return Params("wide.srt");
       },
       kExitFailed, "Unsupported Subtitle Format !", Outputs::kNone},
      {"a file that is one 10 MB line",
       [](const fs::path& d) {
         WriteFile(d / "oneline.srt", std::string(10 * 1024 * 1024, 'A'));
         return Params("oneline.srt");
       },
       kExitFailed, "Unsupported Subtitle Format !", Outputs::kNone},
      // The width check measures the whole row before it refuses it.
      {"a 10 MB text row",
       [](const fs::path& d) {
         WriteFile(d / "longrow.srt",
                   "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + std::string(10 * 1024 * 1024, 'A'));
         return Params("longrow.srt");
       },
       kExitFailed, "line 2: a row of 10485760 characters is far wider than the frame", Outputs::kNone},
      {"200,000 lines: 50,000 subtitles",
       [](const fs::path& d) {
         std::string srt;
         char time[2][16];
         for (int i = 0; i < 50000; ++i) {
           for (int end = 0; end < 2; ++end) {
             const int ms = i * 2000 + end * 1500;
             std::snprintf(time[end], sizeof time[end], "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60,
                           ms / 1000 % 60, ms % 1000);
           }
           srt += SrtEntry(i + 1, time[0], time[1], "n" + std::to_string(i));
         }
         WriteFile(d / "many.srt", srt);
         return Params("many.srt");
       },
       kExitOk, "", Outputs::kPair, /*units=*/50000, /*players_read=*/true, kLargeCaseTimeout},
      // The times are read from fixed columns: a three-digit hour moves the arrow out of its column, so
      // the line is no timing line. As the second line of the file it makes the file unrecognised...
      {"hours >= 100 in the only entry",
       [](const fs::path& d) {
         WriteFile(d / "hours.srt", SrtEntry(1, "100:00:01,000", "100:00:02,000", "Late"));
         return Params("hours.srt");
       },
       kExitFailed, "Unsupported Subtitle Format !", Outputs::kNone},
      // ...and further down it is passed over like any other line that is not a timing line.
      {"hours >= 100 after a good entry",
       [&](const fs::path& d) {
         WriteFile(d / "later.srt", one + SrtEntry(2, "100:00:01,000", "100:00:02,000", "Late"));
         return Params("later.srt");
       },
       kExitOk, "", Outputs::kPair, 1},
      // Frame numbers reach 100 hours where SRT columns cannot. The index then holds a three-digit hour,
      // as its time form allows, which ffmpeg's VobSub reader does not parse; so only our own reading
      // is asked for here.
      {"100 hours from frame numbers",
       [](const fs::path& d) {
         WriteFile(d / "hundred.txt", "{1}{1}25.000\r\n{25}{50}Early\r\n{9000000}{9000050}Hundred hours\r\n");
         return Params("hundred.txt");
       },
       kExitFailed, "line 3: the start time 100:00:00:000 is 100 hours or later", Outputs::kNone},
      {"frame numbers whose milliseconds pass 2^31",
       [](const fs::path& d) {
         WriteFile(d / "frames.txt", "{1}{1}25.000\r\n{25}{50}Fine\r\n{53687092}{53687100}Too late\r\n");
         return Params("frames.txt");
       },
       kExitFailed, "\"2147483680\" is an invalid integer", Outputs::kNone},
      // A negative frame gives a negative start, which the index's time form cannot hold.
      {"a negative frame number",
       [](const fs::path& d) {
         WriteFile(d / "negative.txt", "{1}{1}25.000\r\n{-50}{10}Negative\r\n{25}{50}Fine\r\n");
         return Params("negative.txt");
       },
       kExitFailed, "line 2: the start time -00:00:02:000 is negative", Outputs::kNone},
      // The display time cannot be negative: the unit shows for none, and the line is named.
      {"a start after its end",
       [](const fs::path& d) {
         WriteFile(d / "backwards.srt", SrtEntry(1, "00:00:05,000", "00:00:01,000", "Backwards"));
         return Params("backwards.srt");
       },
       kExitOk, "backwards.srt: line 2: shown for 0 ms instead of -4000 ms: its end comes before its start",
       Outputs::kPair, 1},
      // The tests run as root, whom permission bits do not stop, so an unwritable place is made from the
      // file system's shape: a folder whose parent is a regular file...
      {"output folder under a regular file",
       [&](const fs::path& d) {
         WriteFile(d / "a.srt", one);
         WriteFile(d / "plain", "not a folder");
         return std::vector<std::string>{"convert", "--output-dir", "plain/out", "a.srt"};
       },
       kExitUsage, "is not a folder", Outputs::kNone},
      // ...or a folder standing where an output file goes.
      {"a folder in the .idx file's place",
       [&](const fs::path& d) {
         WriteFile(d / "a.srt", one);
         fs::create_directory(d / "a.idx");
         return Params("a.srt");
       },
       kExitFailed, "Is a directory", Outputs::kNoHelp},
      {"a folder in the .sub file's place",
       [&](const fs::path& d) {
         WriteFile(d / "a.srt", one);
         fs::create_directory(d / "a.sub");
         return Params("a.srt");
       },
       kExitFailed, "Is a directory", Outputs::kNoHelp},
      {"input named .sub",
       [](const fs::path& d) {
         WriteFile(d / "frames.sub", "{1}{1}25.000\r\n{25}{50}Hello\r\n");
         return Params("frames.sub");
       },
       kExitFailed, "would overwrite the subtitle file itself", Outputs::kUnchecked},
      // Rows of narrow letters with outline pass the width check, but every stroke costs run codes on
      // each of the band's rows: the unit outgrows nine packs.
      {"a unit over nine packs",
       [](const fs::path& d) {
         WriteFile(d / "nine.srt", SrtEntry(1, "00:00:01,000", "00:00:02,000", "lllllllllll\r\nlllllllllll"));
         return Params("nine.srt", "200", "200", "-14");
       },
       kExitFailed, "cannot be stored", Outputs::kNoHelp},
      // The same line after two that fit: the run stops there, and the pair it leaves lists the two units
      // before it, whose packs are all in the .sub.
      {"a unit over nine packs after two that fit",
       [](const fs::path& d) {
         WriteFile(d / "third.srt",
                   SrtEntry(1, "00:00:01,000", "00:00:02,000", "Hi") +
                       SrtEntry(2, "00:00:03,000", "00:00:04,000", "Ho") +
                       SrtEntry(3, "00:00:05,000", "00:00:06,000", "lllllllllll\r\nlllllllllll"));
         return Params("third.srt", "200", "200", "-14");
       },
       kExitFailed, "Subtitle line 3", Outputs::kPartial, 2},
      {"text above the frame",
       [](const fs::path& d) {
         WriteFile(d / "above.srt", SrtEntry(1, "00:00:01,000", "00:00:02,000", "Top\r\nI"));
         return Params("above.srt", "200", "520", "-4");
       },
       kExitOk, "", Outputs::kPair, 1},
      {"text below the frame",
       [](const fs::path& d) {
         WriteFile(d / "below.srt", SrtEntry(1, "00:00:01,000", "00:00:02,000", "Low\r\nLower"));
         return Params("below.srt", "60", "-20", "-14");
       },
       kExitOk, "", Outputs::kPair, 1},
      // fontconfig always finds some face; the run uses it.
      {"a font name that does not exist",
       [&](const fs::path& d) {
         WriteFile(d / "font.srt", one);
         return Params("font.srt", "20", "30", "-4", "No_Such_Font_Quilldeck");
       },
       kExitOk, "", Outputs::kPair, 1},
      // Size 0 is what a settings file without the key gives; the engine draws at its default size.
      {"size 0",
       [&](const fs::path& d) {
         WriteFile(d / "zero.srt", one);
         return Params("zero.srt", "0");
       },
       kExitOk, "", Outputs::kPair, 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) RunCase(cases[i], static_cast<int>(i));
}

// A read-only index from an earlier run must stay as it was. Root writes through permission bits, so
// the file is made immutable instead, where the file system allows it.
TEST_F(BadInputTest, ImmutableIndexStaysAsItWas) {
  const fs::path dir = root_ / "immutable";
  fs::create_directories(dir);
  WriteFile(dir / "a.srt", SrtEntry(1, "00:00:01,000", "00:00:02,000", "Hello"));
  WriteFile(dir / "a.idx", "an index from an earlier run\r\n");
  if (RunShell("chattr +i a.idx", dir, kCaseTimeout).exit_code != 0) {
    GTEST_SKIP() << "chattr +i is not available here; an unwritable .idx cannot be made as root";
  }
  const Result r = RunShell(Cli(Params("a.srt")), dir, kCaseTimeout);
  RunShell("chattr -i a.idx", dir, kCaseTimeout);
  EXPECT_EQ(r.exit_code, kExitFailed) << r.err;
  EXPECT_NE(r.err.find("Operation not permitted"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir / "a.idx"), "an index from an earlier run\r\n");
  EXPECT_FALSE(fs::exists(dir / "a.sub"));
  EXPECT_FALSE(fs::exists(dir / "a.Quilldeck_Help.txt"));
}

}  // namespace
}  // namespace quilldeck
