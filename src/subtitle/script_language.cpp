/*
 * Names a text's language by counting its letters per script and looking for one script with a
 * clear majority. Each code point is looked up in a sorted block table, and letters of scripts
 * that name no language still raise the total, so they can outvote the others. Both entry points
 * fill one counter and then ask it for the result.
 */
#include "subtitle/script_language.h"

#include <array>
#include <cstdint>

#include "job/utf8.h"

namespace quilldeck {
namespace {

// kNotLetter must stay last: its value is the size of the counter array, so each letter script
// before it has a slot.
enum Script { kGreek, kHebrew, kThai, kHangul, kKana, kGeorgian, kArmenian, kHan, kOtherLetter, kNotLetter };

struct Range {
  uint32_t first, last;
  Script script;
};
// Blocks by first code point; the letters of each script, and the other blocks whose code points are
// letters of some other script. What lies in none of them (digits, punctuation, symbols) is no letter.
constexpr std::array<Range, 25> kRanges = {{
    {0x0041, 0x005A, kOtherLetter}, {0x0061, 0x007A, kOtherLetter}, {0x00C0, 0x024F, kOtherLetter},
    {0x0370, 0x03FF, kGreek},       {0x0400, 0x052F, kOtherLetter}, {0x0531, 0x058F, kArmenian},
    {0x0590, 0x05FF, kHebrew},      {0x0600, 0x08FF, kOtherLetter}, {0x0900, 0x0DFF, kOtherLetter},
    {0x0E00, 0x0E7F, kThai},        {0x0E80, 0x109F, kOtherLetter}, {0x10A0, 0x10FF, kGeorgian},
    {0x1100, 0x11FF, kHangul},      {0x1C90, 0x1CBF, kGeorgian},    {0x1E00, 0x1EFF, kOtherLetter},
    {0x1F00, 0x1FFF, kGreek},       {0x2D00, 0x2D2F, kGeorgian},    {0x3040, 0x30FF, kKana},
    {0x3130, 0x318F, kHangul},      {0x31F0, 0x31FF, kKana},        {0x3400, 0x4DBF, kHan},
    {0x4E00, 0x9FFF, kHan},         {0xAC00, 0xD7AF, kHangul},      {0xFB1D, 0xFB4F, kHebrew},
    {0xFF66, 0xFF9F, kKana},
}};

Script ScriptOf(uint32_t cp) {
  for (const Range& range : kRanges) {
    // Stopping early relies on the table being in ascending order without overlaps. 0x005B lies
    // past the first block and before 0x0061, so it is no letter.
    if (cp < range.first) break;
    if (cp <= range.last) return range.script;
  }
  return kNotLetter;
}

class LetterCount {
 public:
  void Add(std::string_view utf8) {
    for (size_t at = 0; at < utf8.size();) {
      const Script script = ScriptOf(NextCodePoint(utf8, at));
      // Skipping here keeps digits and punctuation out of the total, and kNotLetter would index
      // one past the end of the counters.
      if (script == kNotLetter) continue;
      ++counts_[script];
      ++letters_;
    }
  }

  ScriptLanguage Language() const {
    struct Named {
      Script script;
      std::string_view code, name;
    };
    static constexpr std::array<Named, 7> kNamed = {{{kGreek, "el", "Greek"},
                                                     {kHebrew, "he", "Hebrew"},
                                                     {kThai, "th", "Thai"},
                                                     {kHangul, "ko", "Korean Hangul"},
                                                     {kKana, "ja", "Japanese kana"},
                                                     {kGeorgian, "ka", "Georgian"},
                                                     {kArmenian, "hy", "Armenian"}}};
    for (const Named& named : kNamed) {
      int64_t count = counts_[named.script];
      // This test comes before Chinese characters are added, so a text of those alone names no
      // language. With 6 of them, 3 kana and 2 Latin letters, kana counts 9 of 11 and gives "ja".
      if (count == 0) continue;
      // Chinese characters are written with kana in Japanese and with Hangul in older Korean.
      if (named.script == kKana || named.script == kHangul) count += counts_[kHan];
      // Exactly half is not enough. The views returned point at string literals, so they outlive
      // this object.
      if (count * 2 > letters_) return {named.code, named.name};
    }
    return {};
  }

 private:
  std::array<int64_t, kNotLetter> counts_{};
  int64_t letters_ = 0;
};

}  // namespace

ScriptLanguage LanguageFromScript(std::string_view utf8) {
  LetterCount count;
  count.Add(utf8);
  return count.Language();
}

ScriptLanguage LanguageFromScript(const TSubtitle& subtitle) {
  // One counter spans all lines, so the majority is that of the whole subtitle, not of single
  // rows.
  LetterCount count;
  for (int i = 1; i <= subtitle.Count(); ++i) {
    for (const TTextBlock& block : subtitle.GetLine(i).Blocks) {
      for (const TStyledRow& row : block.Rows) {
        for (const TTextSpan& span : row) count.Add(span.Text);
      }
    }
  }
  return count.Language();
}

}  // namespace quilldeck
