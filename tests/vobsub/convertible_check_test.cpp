#include "vobsub/convertible_check.h"

#include <gtest/gtest.h>

#include <string>

#include "job/errors.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {
namespace {

TSubtitleLine Line(int32_t start, int32_t end, std::string text1, int source_line = 0) {
  TSubtitleLine line = PlainLine(start, end, {std::move(text1)});
  line.SourceLine = source_line;
  return line;
}

// The message the check gives for `line` as the subtitle's first; "" when it accepts it.
std::string Refusal(const TSubtitleLine& line) {
  try {
    CheckConvertibleLine(line, 1);
    return "";
  } catch (const InputError& e) {
    return e.what();
  }
}

TEST(ConvertibleCheck, TimesTheIndexCanHold) {
  const struct {
    int32_t start;
    int32_t end;
    const char* refusal;  // "" accepted
  } cases[] = {
      {0, 1000, ""},
      {359999999, 359999999, ""},  // 99:59:59:999
      {-1, 1000, "subtitle 1: the start time -00:00:00:001 is negative"},
      {-3600000, 1000, "subtitle 1: the start time -01:00:00:000 is negative"},
      {360000000, 360001000, "subtitle 1: the start time 100:00:00:000 is 100 hours or later"},
      {1000, -5, "subtitle 1: the end time"},
      {1000, 360000000, "subtitle 1: the end time 100:00:00:000 is 100 hours or later"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    const std::string refusal = Refusal(Line(c.start, c.end, "x"));
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_TRUE(refusal.starts_with(c.refusal)) << refusal;
    }
  }
}

TEST(ConvertibleCheck, RowsBeyondAnyFrameAreRefusedQuotingTheirStart) {
  const std::string e_acute = "\xC3\xA9";
  std::string accented;
  for (size_t i = 0; i < kMaxRowCharacters; ++i) accented += e_acute;
  EXPECT_EQ(Refusal(Line(0, 1, std::string(kMaxRowCharacters, 'a'))), "");
  // Characters are counted, not bytes: 4000 two-byte letters still fit the limit.
  EXPECT_EQ(Refusal(Line(0, 1, accented)), "");

  const std::string too_long = Refusal(Line(0, 1, accented + e_acute));
  EXPECT_TRUE(too_long.starts_with("subtitle 1: a row of 4001 characters")) << too_long;
  // The quote is the row's first 40 characters, cut between characters, and no more.
  std::string quote;
  for (int i = 0; i < 40; ++i) quote += e_acute;
  EXPECT_NE(too_long.find("\"" + quote + "...\""), std::string::npos) << too_long;
  EXPECT_LT(too_long.size(), 250u);

  // The styled rows of the tolerant reader count as whole rows, and the file's line is named.
  TSubtitleLine styled = Line(0, 1, "short", 12);
  styled.Blocks.push_back(
      TTextBlock{{TStyledRow{TTextSpan{std::string(3000, 'b'), 0}, TTextSpan{std::string(3000, 'c'), 2}}}});
  EXPECT_TRUE(Refusal(styled).starts_with("line 12: a row of 6000 characters")) << Refusal(styled);
}

TEST(ConvertibleCheck, NoLinesAtAllIsRefused) {
  EXPECT_THROW(CheckConvertible(TSubtitle()), InputError);
}

// The longest display time a unit can hold is its largest tick count, never a wrapped one.
TEST(ConvertibleCheck, DisplayTimesStayInTheUnitsRange) {
  const struct {
    double wanted_ms;
    uint16_t ticks;
  } cases[] = {
      {-50, 0},
      {-1e12, 0},
      {0, 0},
      {2000, 175},
      {kMaxDisplayMs - 1, 65534},
      {kMaxDisplayMs, 65535},
      {745654, 65535},
      {745655, 65535},
      {1190000, 65535},
      {1e15, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted_ms);
    EXPECT_EQ(DisplayDelay(ClampDisplayMs(c.wanted_ms)), c.ticks);
  }
}

}  // namespace
}  // namespace quilldeck
