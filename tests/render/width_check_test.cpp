/*
 * Exercises the row width check from the bare pixel limit up to a whole subtitle. Text is measured
 * with an engine shared between tests, and the outcome is read from three places: the returned
 * result, the JobFlags that the check updates, and a feedback object that stores each message in
 * order. Cases therefore start with new flags and an empty record, except where a re-check
 * deliberately continues from an earlier load. Expected messages are built locally and compared
 * whole, so a change of wording, spelling or line ending fails here.
 */
#include "render/width_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_test_support.h"

namespace quilldeck {
namespace {

using test::SharedEngine;

// Records what the check tells the user, in order.
class RecordingFeedback : public UserFeedback {
 public:
  // The "message:" prefix becomes part of the stored event, so expected values must carry it too.
  void ShowMessage(std::string_view text) override { events.push_back("message:" + std::string(text)); }
  std::vector<std::string> events;
};

const std::string kFits = "Crete Hellas";
// Far wider than 700 pixels in Arial 20.
const std::string kTooWide(80, 'W');

const std::string kLoadEnding =
    "is too long. Please correct the SRT and reload it. You can just use a smaler font size.";
const std::string kRecheckEnding = "is too long. Please use a smaler font size.";
const std::string kAccepted = "message:Subtitle Style Modified/Loaded Successfully";

// An empty row still gets its own CR LF: with text1 empty, the quoted part is a blank line
// followed by text2.
std::string TooLong(const std::string& text1, const std::string& text2, const std::string& ending) {
  return "message:The string \r\n" + text1 + "\r\n" + text2 + "\r\n" + ending;
}

TEST(RowsFit, LimitIs699Pixels) {
  struct Case {
    int w1, w2;
    // The rows are judged separately and not by their sum: 699 and 699 fit, although together they
    // make 1398.
    bool fits;
  } const cases[] = {{699, 0}, {0, 699}, {699, 699}, {0, 0}};
  for (const Case& c : cases) EXPECT_TRUE(RowsFit(c.w1, c.w2)) << c.w1 << "," << c.w2;
  const Case wide[] = {{700, 0}, {0, 700}, {700, 700}, {5000, 10}};
  for (const Case& c : wide) EXPECT_FALSE(RowsFit(c.w1, c.w2)) << c.w1 << "," << c.w2;
}

TEST(TooLongMessage, QuotesBothRowsAndEndsByWhereTheRowWasFound) {
  const struct {
    TooLongWhen when;
    std::string ending;
  } cases[] = {
      {TooLongWhen::kAfterLoad, kLoadEnding},
      {TooLongWhen::kAfterChange, kRecheckEnding},
      {TooLongWhen::kPreview, "is too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    // TooLongMessage returns the bare text, so the prefix that RecordingFeedback would add is put
    // in front before comparing.
    EXPECT_EQ("message:" + TooLongMessage("one", "", c.when), TooLong("one", "", c.ending));
  }
}

TEST(CheckLineWidth, MessagesDependOnWhetherTheSubtitleIsReady) {
  const ConversionSettings settings = test::RenderSettings();
  // Stops here if the engine measures nothing: a width of 0 would count as fitting, and the
  // too-wide cases below would fail for a misleading reason.
  ASSERT_GT(SharedEngine().Measure(kTooWide).Width, 0);
  struct Case {
    const char* name;
    bool ready;
    std::string text1, text2;
    bool passes;
    std::vector<std::string> events;
  } const cases[] = {
      {"fits", false, kFits, "", true, {}},
      {"first row too wide after a load",
       false,
       kTooWide,
       kFits,
       false,
       {TooLong(kTooWide, kFits, kLoadEnding)}},
      {"second row alone too wide, empty first row quoted",
       false,
       "",
       kTooWide,
       false,
       {TooLong("", kTooWide, kLoadEnding)}},
      {"re-check keeps the list", true, kFits, kTooWide, false, {TooLong(kFits, kTooWide, kRecheckEnding)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobFlags flags;
    flags.SubtitleReady = c.ready;
    // Starts as the opposite of the expected result, so a check that forgets to write the flag
    // fails in passing and failing cases alike.
    flags.WidthCheckPassed = !c.passes;
    RecordingFeedback feedback;
    CheckLineWidth(SharedEngine(), settings, flags, feedback, c.text1, c.text2);
    EXPECT_EQ(flags.WidthCheckPassed, c.passes);
    // The check of one pair of rows reads SubtitleReady to choose the message ending but must
    // leave it as it was.
    EXPECT_EQ(flags.SubtitleReady, c.ready);
    EXPECT_EQ(feedback.events, c.events);
  }
}

TSubtitle SubtitleOf(const std::vector<std::pair<std::string, std::string>>& rows) {
  TSubtitle subtitle;
  int ms = 0;
  for (const auto& [text1, text2] : rows) {
    // Each line lasts one second with a second's gap after it: 0-1000, 2000-3000, 4000-5000. The
    // times never overlap.
    subtitle.AddLine(ms, ms + 1000, text1, text2, "");
    ms += 2000;
  }
  return subtitle;
}

TEST(CheckSubtitleWidths, ReportsOnlyTheFirstOffendingLine) {
  const ConversionSettings settings = test::RenderSettings();
  // Lines two and three are both too wide, one in its second row and one in its first, so a check
  // that went on after the first hit would record two messages.
  const TSubtitle subtitle = SubtitleOf({{kFits, ""}, {"ok", kTooWide}, {kTooWide, "later"}});
  JobFlags flags;
  RecordingFeedback feedback;
  EXPECT_EQ(CheckSubtitleWidths(SharedEngine(), settings, subtitle, flags, feedback),
            WidthCheckResult::kRefusedAfterLoad);
  EXPECT_EQ(feedback.events, (std::vector<std::string>{TooLong("ok", kTooWide, kLoadEnding)}));
  EXPECT_FALSE(flags.WidthCheckPassed);
  EXPECT_FALSE(flags.SubtitleReady);

  // A failing re-check leaves SubtitleReady set.
  flags.SubtitleReady = true;
  feedback.events.clear();
  // Same subtitle and same flags object as above; SubtitleReady alone moves the result from
  // kRefusedAfterLoad to kRefusedAfterChange.
  EXPECT_EQ(CheckSubtitleWidths(SharedEngine(), settings, subtitle, flags, feedback),
            WidthCheckResult::kRefusedAfterChange);
  EXPECT_EQ(feedback.events, (std::vector<std::string>{TooLong("ok", kTooWide, kRecheckEnding)}));
  EXPECT_TRUE(flags.SubtitleReady);
}

TEST(CheckSubtitleWidths, SuccessAcceptsTheFile) {
  const ConversionSettings settings = test::RenderSettings();
  const TSubtitle subtitle = SubtitleOf({{kFits, "second"}, {"x", ""}});
  for (bool command_line : {false, true}) {
    SCOPED_TRACE(command_line ? "command line" : "window");
    JobFlags flags;
    flags.CommandLineMode = command_line;
    RecordingFeedback feedback;
    EXPECT_EQ(CheckSubtitleWidths(SharedEngine(), settings, subtitle, flags, feedback),
              WidthCheckResult::kAccepted);
    std::vector<std::string> want;
    // Success is announced in window mode only; on the command line the record must stay empty,
    // while both flags are set either way.
    if (!command_line) want.push_back(kAccepted);
    EXPECT_EQ(feedback.events, want);
    EXPECT_TRUE(flags.WidthCheckPassed);
    EXPECT_TRUE(flags.SubtitleReady);
  }
}

// With no line to measure, the check neither passes nor fails: both flags keep their initial false
// and nothing is shown.
TEST(CheckSubtitleWidths, EmptySubtitleChangesNothing) {
  const ConversionSettings settings = test::RenderSettings();
  JobFlags flags;
  RecordingFeedback feedback;
  EXPECT_EQ(CheckSubtitleWidths(SharedEngine(), settings, TSubtitle{}, flags, feedback),
            WidthCheckResult::kNothingChecked);
  EXPECT_TRUE(feedback.events.empty());
  EXPECT_FALSE(flags.WidthCheckPassed);
  EXPECT_FALSE(flags.SubtitleReady);
}

}  // namespace
}  // namespace quilldeck
