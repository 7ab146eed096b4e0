// Pairs for DVD authors: forced units, the index section of each stream, languages from file names and
// several files merged into one pair.
#include <gtest/gtest.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "job/convert_options.h"
#include "job/errors.h"
#include "render/renderer.h"
#include "support/single_unit.h"
#include "test_bytes.h"
#include "vobsub/index_file.h"
#include "vobsub/merged_pair.h"
#include "vobsub/ps_packer.h"
#include "vobsub/spu_encoder.h"

namespace fs = std::filesystem;

namespace quilldeck {
namespace {

// True when the unit's first control sequence starts (after its delay and next offset) with the forced
// start-display command.
bool IsUnitForced(std::span<const uint8_t> unit) {
  if (unit.size() < 4) return false;
  const size_t commands = (size_t{unit[2]} << 8 | unit[3]) + 4;
  return commands < unit.size() && unit[commands] == kCmdForcedStartDisplay;
}

size_t U16(const std::vector<uint8_t>& b, size_t at) {
  return size_t{b[at]} << 8 | b[at + 1];
}

// A unit's control sequences as a reader walks them: each sequence's delay and command bytes up to its end
// command, following the next-offsets until a sequence points to itself.
struct ControlSequence {
  size_t Delay;
  std::vector<uint8_t> Commands;
};
std::vector<ControlSequence> WalkControl(const std::vector<uint8_t>& unit) {
  std::vector<ControlSequence> out;
  size_t at = U16(unit, 2);
  for (int guard = 0; guard < 8; ++guard) {
    ControlSequence seq{U16(unit, at), {}};
    size_t pos = at + 4;
    while (pos < unit.size() && unit[pos] != kCmdEnd) {
      const uint8_t cmd = unit[pos];
      seq.Commands.push_back(cmd);
      pos += 1 + (cmd == kCmdSetColor || cmd == kCmdSetContrast ? 2
                  : cmd == kCmdSetDisplayArea                   ? 6
                  : cmd == kCmdSetFieldOffsets                  ? 4
                                                                : 0);
    }
    out.push_back(seq);
    const size_t next = U16(unit, at + 2);
    if (next == at) break;
    at = next;
  }
  return out;
}

TEST(ForcedUnit, ForcedCommandLeadsTheFirstSequenceAndOffsetsFollow) {
  // Bands of one and two rows: the pixel data comes out odd and even in length, so the unit loses or
  // gains its pad byte.
  for (const int band : {1, 2, 5}) {
    SCOPED_TRACE(band);
    TLinePicture picture = test::BluePicture(576, 500, band);
    test::FillRow(picture, 500, 9, 11, MakeColor(255, 255, 255));
    const DrawingColors colors{MakeColor(255, 255, 255), 0, MakeColor(128, 128, 128)};
    const std::vector<uint8_t> plain = test::EncodeSubPicture(picture, colors, 2000);
    const std::vector<uint8_t> forced = test::EncodeSubPicture(picture, colors, 2000, /*forced=*/true);
    EXPECT_FALSE(IsUnitForced(plain));
    EXPECT_TRUE(IsUnitForced(forced));

    EXPECT_EQ(U16(forced, 0), forced.size());
    EXPECT_EQ(forced.size() % 2, 0u);
    // The offset of the first sequence, the pixel data and the first sequence's delay stay as they were.
    const size_t first = U16(plain, 2);
    EXPECT_TRUE(
        std::equal(plain.begin() + 2, plain.begin() + static_cast<long>(first + 2), forced.begin() + 2));

    const auto plain_seqs = WalkControl(plain);
    const auto forced_seqs = WalkControl(forced);
    ASSERT_EQ(forced_seqs.size(), 2u);
    std::vector<uint8_t> expected = plain_seqs[0].Commands;
    expected.insert(expected.begin(), kCmdForcedStartDisplay);
    EXPECT_EQ(forced_seqs[0].Commands, expected);
    EXPECT_EQ(forced_seqs[1].Delay, plain_seqs[1].Delay);
    EXPECT_EQ(forced_seqs[1].Commands, std::vector<uint8_t>{kCmdStopDisplay});
  }
}

TEST(IndexSections, EachStreamItsIdIndexAndForcedMark) {
  EXPECT_EQ(
      StreamSectionHeader("de", 3, false),
      "# English\r\nid: de, index: 3\r\n"
      "# Decomment next line to activate alternative name in DirectVobSub / Windows Media Player 6.x\r\n"
      "# alt: English\r\n# Vob/Cell ID: 1, 1 (PTS: 0)\r\n");
  EXPECT_NE(StreamSectionHeader("en", 0, true).find("id: en, index: 0\r\nforced subs: ON\r\n"),
            std::string::npos);

  // The one-stream header is the common part and section 0; forced only when asked for.
  ConversionSettings settings;
  settings.ResetToDefaults();
  EXPECT_EQ(test::IndexHeader(settings), IndexHeaderCommon(settings) + StreamSectionHeader("el", 0, false));
  EXPECT_EQ(test::IndexHeader(settings).find("forced subs: ON"), std::string::npos);
  settings.Forced = true;
  EXPECT_NE(test::IndexHeader(settings).find("id: el, index: 0\r\nforced subs: ON\r\n"), std::string::npos);
}

TEST(StreamNames, LanguageAndForcedFromTheFileName) {
  const auto code = [](int index) {
    return index < 0 ? std::string("-") : std::string(LanguageList()[index].substr(0, 2));
  };
  struct Case {
    const char* name;
    const char* language;  // "-" for none
    bool forced;
  } cases[] = {
      {"movie.en.srt", "en", false},
      {"/films/movie.ell.srt", "el", false},  // ISO 639-2 terminology code
      {"movie.gre.srt", "el", false},         // and the bibliographic one
      {"movie.ger.forced.srt", "de", true},
      {"movie.forced.fr.srt", "fr", true},
      {"Movie.2019.PT.srt", "pt", false},
      {"movie.Greek.srt", "el", false},  // the list's name
      {"movie.FORCED.srt", "-", true},
      {"movie.srt", "-", false},
      {"en.srt", "-", false},            // a title alone names no language
      {"dir.en/movie.srt", "-", false},  // nor does a folder
      {"movie.xx.srt", "-", false},
      {"movie.english.sdh.srt", "en", false},
      {"movie.forcedx.srt", "-", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code(LanguageFromFileName(c.name)), c.language);
    EXPECT_EQ(ForcedFromFileName(c.name), c.forced);
  }
  // A language given outright wins over the name; --forced marks any file.
  EXPECT_EQ(StreamSourceOf("movie.en.srt", 41, false).Language, 41);
  EXPECT_TRUE(StreamSourceOf("movie.srt", -1, true).Forced);
}

// The packs of a .sub file as a reader sees them: each unit's sub-stream, PTS, forced mark and stop
// delay, by the file position of its first pack (a unit's further packs carry no PTS).
struct PackedUnit {
  int SubStream;
  uint32_t Pts;
  bool Forced;
  size_t StopDelay;
};
std::map<size_t, PackedUnit> UnitStarts(const std::string& sub) {
  std::map<size_t, std::vector<uint8_t>> bytes;
  std::map<size_t, PackedUnit> units;
  size_t first = 0;
  for (size_t at = 0; at + kPackSize <= sub.size(); at += kPackSize) {
    const auto* p = reinterpret_cast<const uint8_t*>(sub.data() + at);
    // Pack header 14 bytes; the PES packet's length counts from byte 20, its header's extra bytes
    // (the PTS) from byte 23; the sub-stream byte comes before the unit's bytes.
    const size_t end = 20 + (size_t{p[18]} << 8 | p[19]);
    const size_t stream_byte = 23 + p[22];
    if ((p[21] & 0x80) != 0) {
      first = at;
      const uint32_t pts = ((p[23] >> 1) & 0x07u) << 30 | uint32_t{p[24]} << 22 | (p[25] >> 1u) << 15 |
                           uint32_t{p[26]} << 7 | (p[27] >> 1u);
      units[at] = {p[stream_byte], pts, false, 0};
    }
    bytes[first].insert(bytes[first].end(), p + stream_byte + 1, p + std::min(end, kPackSize));
  }
  for (auto& [at, unit] : units) {
    const std::vector<uint8_t>& b = bytes[at];
    if (b.size() < 4) continue;
    unit.Forced = IsUnitForced(b);
    unit.StopDelay = U16(b, U16(b, U16(b, 2) + 2));
  }
  return units;
}

class MergedPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("quilldeck_merge_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    settings_.ResetToDefaults();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Srt(const std::string& name, const std::vector<std::pair<int, int>>& seconds) {
    std::ostringstream text;
    int n = 0;
    for (const auto& [from, to] : seconds) {
      text << ++n << "\n00:00:" << (from < 10 ? "0" : "") << from << ",000 --> 00:00:" << (to < 10 ? "0" : "")
           << to << ",000\nLine " << n << " of " << name << "\n\n";
    }
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text.str();
    return path;
  }
  std::string Greek(const std::string& name, const std::vector<std::pair<int, int>>& seconds) {
    std::string text;
    int n = 0;
    for (const auto& [from, to] : seconds) {
      text += std::to_string(++n) + "\n00:00:0" + std::to_string(from) + ",000 --> 00:00:0" +
              std::to_string(to) +
              ",000\n\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03c3\u03b1\u03c2\n\n";
    }
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  ConversionSettings settings_;
  SilentFeedback feedback_;
  Renderer renderer_;
};

TEST_F(MergedPairTest, StreamsInTheirSectionsAndSubStreamsUnitsInTimeOrder) {
  // The second file lists a line out of order: its stream still rises.
  const std::vector<StreamSource> sources = {
      {Srt("a.en.srt", {{1, 2}, {5, 6}, {9, 10}}), 29, false},
      {Srt("a.el.srt", {{7, 8}, {3, 4}}), 41, true},
      {Srt("a.de.srt", {{1, 3}}), -1, false},
  };
  const std::string base = (dir_ / "both").string();
  settings_.PaletteFile = true;
  EXPECT_EQ(WriteMergedPair(settings_, sources, base, feedback_, renderer_), base + ".idx");

  const std::string idx = Read(base + ".idx");
  const size_t s0 = idx.find("id: en, index: 0\r\n");
  const size_t s1 = idx.find("id: el, index: 1\r\nforced subs: ON\r\n");
  const size_t s2 = idx.find("id: el, index: 2\r\n");  // no language of its own: the settings' one
  ASSERT_NE(s0, std::string::npos);
  ASSERT_NE(s1, std::string::npos);
  ASSERT_NE(s2, std::string::npos);
  EXPECT_TRUE(s0 < s1 && s1 < s2);
  EXPECT_EQ(idx.find("forced subs: ON", s1 + 30), std::string::npos);
  EXPECT_TRUE(fs::exists(base + ".palette.yuv"));
  EXPECT_TRUE(fs::exists(base + ".Quilldeck_Help.txt"));

  // Every index line points at the start of a unit of its own stream with its own time.
  const auto units = UnitStarts(Read(base + ".sub"));
  ASSERT_EQ(units.size(), 6u);
  const size_t ends[] = {s1, s2, idx.size()};
  const size_t starts[] = {s0, s1, s2};
  const std::vector<std::vector<uint32_t>> expected_pts = {
      {90000, 450000, 810000}, {270000, 630000}, {90000}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    std::istringstream section(idx.substr(starts[n], ends[n] - starts[n]));
    std::vector<uint32_t> pts;
    for (std::string line; std::getline(section, line);) {
      if (!line.starts_with("timestamp: ")) continue;
      const size_t position = std::stoul(line.substr(line.find("filepos: ") + 9), nullptr, 16);
      ASSERT_TRUE(units.count(position));
      EXPECT_EQ(units.at(position).SubStream, 0x20 + n);
      pts.push_back(units.at(position).Pts);
    }
    EXPECT_EQ(pts, expected_pts[n]);
  }
  // Across streams the units follow each other by time; a tie goes to the stream given first.
  std::vector<std::pair<uint32_t, int>> order;
  for (const auto& [position, unit] : units) order.push_back({unit.Pts, unit.SubStream});
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // The forced stream's units, and only they, carry the forced command. Every cue lasts a second but
  // the third stream's (two), the one listed out of order too: durations follow the time order.
  for (const auto& [position, unit] : units) {
    EXPECT_EQ(unit.Forced, unit.SubStream == 0x21) << position;
    EXPECT_EQ(unit.StopDelay, unit.SubStream == 0x22 ? DisplayDelay(2000) : DisplayDelay(1000)) << position;
  }
}

TEST_F(MergedPairTest, AStreamWithoutALanguageTakesTheOneItsScriptNames) {
  // The settings say German: Latin text keeps it, Greek text is Greek, a given language wins.
  settings_.SelectLanguage(LanguageIndex("de"));
  const std::vector<StreamSource> sources = {
      {Srt("latin.srt", {{1, 2}}), -1, false},
      {Greek("greek.srt", {{2, 3}}), -1, false},
      {Greek("given.srt", {{3, 4}}), LanguageIndex("en"), false},
  };
  const std::string base = (dir_ / "scripts").string();
  WriteMergedPair(settings_, sources, base, feedback_, renderer_);
  const std::string idx = Read(base + ".idx");
  for (const char* section : {"id: de, index: 0\r\n", "id: el, index: 1\r\n", "id: en, index: 2\r\n"})
    EXPECT_NE(idx.find(section), std::string::npos) << section;
}

TEST_F(MergedPairTest, RefusesTooManyStreamsAndOutputsOverInputs) {
  const std::string one = Srt("one.srt", {{1, 2}});
  std::vector<StreamSource> many(kMaxSubPictureStreams + 1, StreamSource{one, -1, false});
  EXPECT_THROW(WriteMergedPair(settings_, many, (dir_ / "many").string(), feedback_, renderer_), InputError);
  EXPECT_FALSE(fs::exists(dir_ / "many.idx"));
  many.resize(kMaxSubPictureStreams);
  EXPECT_NO_THROW(WriteMergedPair(settings_, many, (dir_ / "many").string(), feedback_, renderer_));

  // A frame-based subtitle named like the pair's .sub is never overwritten.
  const std::string frames = (dir_ / "film.sub").string();
  std::ofstream(frames, std::ios::binary) << "{25}{50}Hello\n";
  const std::vector<StreamSource> over = {{frames, -1, false}};
  EXPECT_THROW(WriteMergedPair(settings_, over, (dir_ / "film").string(), feedback_, renderer_), InputError);
  EXPECT_EQ(Read(frames), "{25}{50}Hello\n");

  // A missing file names itself.
  const std::vector<StreamSource> missing = {{one, -1, false}, {(dir_ / "nope.srt").string(), -1, false}};
  try {
    WriteMergedPair(settings_, missing, (dir_ / "x").string(), feedback_, renderer_);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("nope.srt"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.idx"));

  // A file that is no subtitle stops the run before anything is written.
  const std::string garbage = (dir_ / "garbage.srt").string();
  std::ofstream(garbage, std::ios::binary) << "not a subtitle\n";
  const std::vector<StreamSource> bad = {{one, -1, false}, {garbage, -1, false}};
  EXPECT_THROW(WriteMergedPair(settings_, bad, (dir_ / "y").string(), feedback_, renderer_), InputError);
  EXPECT_FALSE(fs::exists(dir_ / "y.idx"));
  EXPECT_FALSE(fs::exists(dir_ / "y.sub"));
}

// A unit that nine packs cannot carry stops the merge there, as it stops a single pair: the pair left
// behind lists, in each stream's section, the units written before it, whose packs are all in the .sub;
// no help file.
TEST_F(MergedPairTest, AUnitTooLargeLeavesThePairOfTheUnitsBeforeIt) {
  const auto write = [this](const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  };
  // Rows of narrow letters with outline pass the width check, but every stroke costs run codes on each
  // of the band's rows.
  const std::vector<StreamSource> sources = {
      {write("a.en.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:05,000 --> 00:00:06,000\nHo\n"),
       -1, false},
      {write("a.el.srt",
             "1\n00:00:03,000 --> 00:00:04,000\nYo\n\n2\n00:00:07,000 --> 00:00:08,000\n"
             "lllllllllll\nlllllllllll\n"),
       -1, false},
  };
  settings_.FontSize = 200;
  settings_.SetOffset(200);
  settings_.SetOffsetOr(-14);
  const std::string base = (dir_ / "cut").string();
  try {
    WriteMergedPair(settings_, sources, base, feedback_, renderer_);
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("a.el.srt, line 2 cannot be stored"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(base + ".Quilldeck_Help.txt"));
  const std::string idx = Read(base + ".idx");
  const size_t second = idx.find("id: el, index: 1\r\n");
  ASSERT_NE(second, std::string::npos);
  const auto units = UnitStarts(Read(base + ".sub"));
  ASSERT_EQ(units.size(), 3u);
  std::vector<std::pair<int, uint32_t>> listed;
  for (size_t at = idx.find("timestamp: "); at != std::string::npos; at = idx.find("timestamp: ", at + 1)) {
    const size_t position = std::stoul(idx.substr(idx.find("filepos: ", at) + 9, 9), nullptr, 16);
    ASSERT_TRUE(units.count(position)) << position;
    EXPECT_EQ(units.at(position).SubStream, at < second ? 0x20 : 0x21);
    listed.push_back({units.at(position).SubStream, units.at(position).Pts});
  }
  EXPECT_EQ(listed, (std::vector<std::pair<int, uint32_t>>{{0x20, 90000}, {0x20, 450000}, {0x21, 270000}}));
}

}  // namespace
}  // namespace quilldeck
