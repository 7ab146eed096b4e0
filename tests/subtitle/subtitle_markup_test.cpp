// Markup in cue text becomes styled rows and a placement, never text on the picture.
#include "subtitle/subtitle_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "subtitle_fixture.h"

namespace quilldeck {
namespace {

constexpr int B = kStyleBold, I = kStyleItalic, U = kStyleUnderline, S = kStyleStrikeOut;

std::string Describe(const TTextBlock& block) {
  std::string out = "an" + std::to_string(block.Alignment);
  for (const TStyledRow& row : block.Rows) {
    out += " |";
    for (const TTextSpan& span : row) out += " [" + span.Text + "]" + std::to_string(span.Style);
  }
  return out;
}

TTextBlock Parse(const std::vector<std::string_view>& rows, MarkupDialect dialect = MarkupDialect::kSrt) {
  return ParseMarkup(rows, dialect);
}

TEST(SubtitleMarkupTest, TagsBecomeStyles) {
  struct Case {
    std::vector<std::string_view> rows;
    std::vector<TStyledRow> expected;
  };
  const Case cases[] = {
      {{"plain"}, {{{"plain", 0}}}},
      {{"<i>word</i>"}, {{{"word", I}}}},
      {{"<I>up</i> and <B>bold</B>"}, {{{"up", I}, {" and ", 0}, {"bold", B}}}},
      // Nested, and a closing tag of the outer style first.
      {{"<b>a<i>b</b>c</i>d"}, {{{"a", B}, {"b", B | I}, {"c", I}, {"d", 0}}}},
      // Unclosed: the style runs on into the next row.
      {{"<i>first", "second"}, {{{"first", I}}, {{"second", I}}}},
      {{"<u>u</u><s>s</s><strike>k</strike>"}, {{{"u", U}, {"sk", S}}}},
      // Font tags, voices and classes are dropped; their text stays.
      {{"<font color=\"#ffff00\" face=Arial>yellow</font>"}, {{{"yellow", 0}}}},
      // A closing tag without its opening one, and a double opening.
      {{"</i>x<i><i>y</i>z</i>w"}, {{{"x", 0}, {"yz", I}, {"w", 0}}}},
      // Stray angle brackets and things that only look like tags are text.
      {{"a < b > c"}, {{{"a < b > c", 0}}}},
      {{"<3 you"}, {{{"<3 you", 0}}}},
      {{"<Music> plays <i"}, {{{"<Music> plays <i", 0}}}},
      // Row breaks inside a row.
      {{"one<br/>two\\Nthree"}, {{{"one", 0}}, {{"two", 0}}, {{"three", 0}}}},
      // Rows left empty, and blanks at the ends, go.
      {{"  <i></i>  ", " text  "}, {{{"text", 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rows.front()));
    const TTextBlock block = Parse(c.rows);
    EXPECT_EQ(block.Rows, c.expected) << Describe(block);
    EXPECT_EQ(block.Alignment, 0);
  }
}

TEST(SubtitleMarkupTest, EntitiesAreResolved) {
  struct Case {
    std::string_view row;
    std::string_view text;
  };
  const Case cases[] = {
      {"Tom &amp; Jerry &lt;3 &gt;", "Tom & Jerry <3 >"},
      {"a&nbsp;b",
       "a\xC2\xA0"
       "b"},
      {"&#233;t&#xE9; &#X20AC;", "été €"},
      {"&quot;q&quot; &apos;", "\"q\" '"},
      // Not entities: left as text.
      {"fish & chips; &unknown; &#xZZ; &#;", "fish & chips; &unknown; &#xZZ; &#;"},
      {"&#0; &#xD800;", "\xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&#99999999;", "&#99999999;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row));
    const TTextBlock block = Parse({c.row});
    ASSERT_EQ(block.Rows.size(), 1u);
    EXPECT_EQ(PlainText(block.Rows[0]), c.text);
  }
}

TEST(SubtitleMarkupTest, AssOverrideBlocksPlaceAndStyle) {
  struct Case {
    std::vector<std::string_view> rows;
    int alignment;
    std::vector<TStyledRow> expected;
  };
  const Case cases[] = {
      {{"{\\an8}Top"}, 8, {{{"Top", 0}}}},
      {{"{\\an8}", "Top row alone"}, 8, {{{"Top row alone", 0}}}},
      {{"{\\pos(10,20)\\an7\\fs20}x{\\an1}y"}, 7, {{{"xy", 0}}}},
      {{"{\\a6}old numbering"}, 8, {{{"old numbering", 0}}}},
      {{"{\\i1}it{\\i0} up {\\b700}bold{\\b400} {\\u1\\s1}us{\\r}plain"},
       0,
       {{{"it", I}, {" up ", 0}, {"bold", B}, {" ", 0}, {"us", U | S}, {"plain", 0}}}},
      // \bord and \shad are not bold or strike-out; \t(..) animations are dropped whole.
      {{"{\\bord2\\shad1\\t(\\i1)}x"}, 0, {{{"x", 0}}}},
      // Braces that do not open an override block are text.
      {{"{Music} {\\an8"}, 0, {{{"{Music} {\\an8", 0}}}},
      // Some SRT writers put the HTML style tags in braces.
      {{"{b}bold{/b} {i}it{/I} {u}{s}us{/s}{/u}"},
       0,
       {{{"bold", B}, {" ", 0}, {"it", I}, {" ", 0}, {"us", U | S}}}},
      {{"{B}over", "two rows{/b} and{/b} on"}, 0, {{{"over", B}}, {{"two rows", B}, {" and on", 0}}}},
      {{"{a} {bb} {/x} {b"}, 0, {{{"{a} {bb} {/x} {b", 0}}}},
      {{"a\\hb"},
       0,
       {{{"a\xC2\xA0"
          "b",
          0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rows.front()));
    const TTextBlock block = Parse(c.rows);
    EXPECT_EQ(block.Alignment, c.alignment);
    EXPECT_EQ(block.Rows, c.expected) << Describe(block);
  }
}

TEST(SubtitleMarkupTest, DialectsReadTheirOwnMarkup) {
  struct Case {
    std::string name;
    std::vector<std::string_view> rows;
    MarkupDialect dialect;
    std::vector<TStyledRow> expected;
  };
  const Case cases[] = {
      {"frame codes", {"{y:i}one", "two"}, MarkupDialect::kFrame, {{{"one", I}}, {{"two", 0}}}},
      {"frame codes for all rows",
       {"{Y:b}{c:$0000FF}one", "two"},
       MarkupDialect::kFrame,
       {{{"one", B}}, {{"two", B}}}},
      {"frame slash", {"/lean", "{y:u}/both"}, MarkupDialect::kFrame, {{{"lean", I}}, {{"both", U | I}}}},
      {"frame codes only at the front", {"a {y:i}b"}, MarkupDialect::kFrame, {{{"a {y:i}b", 0}}}},
      {"srt keeps frame codes as text", {"{y:i}x"}, MarkupDialect::kSrt, {{{"{y:i}x", 0}}}},
      {"webvtt voice and class",
       {"<v Anna>Hi <c.loud>there</c></v>", "<i>it</i> <00:01.500>later"},
       MarkupDialect::kWebVtt,
       {{{"Hi there", 0}}, {{"it", I}, {" later", 0}}}},
      {"webvtt braces are text", {"{\\an8}x"}, MarkupDialect::kWebVtt, {{{"{\\an8}x", 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTextBlock block = Parse(c.rows, c.dialect);
    EXPECT_EQ(block.Rows, c.expected) << Describe(block);
  }
}

}  // namespace
}  // namespace quilldeck
