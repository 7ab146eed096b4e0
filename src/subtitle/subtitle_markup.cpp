#include "subtitle/subtitle_markup.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "job/conversion_settings.h"
#include "job/text_helpers.h"

namespace quilldeck {
namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// An entity longer than this ("&#x10FFFF;" is the longest we read) is not one.
constexpr size_t kMaxEntityLength = 10;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// The four style bits in the order of the counters below.
constexpr std::array<int, 4> kStyleBits = {kStyleBold, kStyleItalic, kStyleUnderline, kStyleStrikeOut};
enum StyleSlot { kBold, kItalic, kUnderline, kStrike, kNoSlot };

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

constexpr int kBoldWeight = 700;

// Digits as a number; -1 for more digits than any override takes.
int SmallNumber(std::string_view digits) {
  if (digits.size() > 4) return -1;
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// What a tag name means; kNoSlot with `known` for tags that are dropped without a style.
struct TagMeaning {
  bool known = false;
  StyleSlot slot = kNoSlot;
  bool row_break = false;
};

TagMeaning MeaningOf(std::string_view name) {
  struct Entry {
    std::string_view name;
    TagMeaning meaning;
  };
  static constexpr std::array<Entry, 17> kTags = {{
      {"i", {true, kItalic}},
      {"em", {true, kItalic}},
      {"b", {true, kBold}},
      {"strong", {true, kBold}},
      {"u", {true, kUnderline}},
      {"s", {true, kStrike}},
      {"strike", {true, kStrike}},
      {"del", {true, kStrike}},
      {"font", {true, kNoSlot}},
      {"v", {true, kNoSlot}},
      {"c", {true, kNoSlot}},
      {"lang", {true, kNoSlot}},
      {"ruby", {true, kNoSlot}},
      {"rt", {true, kNoSlot}},
      {"span", {true, kNoSlot}},
      {"br", {true, kNoSlot, true}},
      {"p", {true, kNoSlot}},
  }};
  for (const Entry& entry : kTags) {
    if (entry.name == name) return entry.meaning;
  }
  return {};
}

class MarkupParser {
 public:
  MarkupParser(MarkupDialect dialect, size_t rows) : dialect_(dialect) { block_.Rows.reserve(rows); }

  void Row(std::string_view row) {
    if (IsPlain(row)) {
      // Most rows hold no markup at all: one span, without the byte-by-byte walk.
      size_t from = 0, to = row.size();
      while (from < to && IsBlank(row[from])) ++from;
      while (to > from && IsBlank(row[to - 1])) --to;
      if (from < to) {
        TTextSpan& span = block_.Rows.emplace_back().emplace_back();
        span.Text = row.substr(from, to - from);
        span.Style = Style();
      }
      row_style_ = 0;
      return;
    }
    size_t i = 0;
    if (dialect_ == MarkupDialect::kFrame) i = FrameCodes(row);
    while (i < row.size()) {
      const char c = row[i];
      size_t used = 0;
      if (c == '<') {
        used = Tag(row.substr(i));
      } else if (c == '&') {
        used = Entity(row.substr(i));
      } else if (dialect_ != MarkupDialect::kWebVtt && c == '{') {
        used = OverrideBlock(row.substr(i));
      } else if (dialect_ != MarkupDialect::kWebVtt && c == '\\') {
        used = Escape(row.substr(i));
      } else {
        // Plain text up to the next byte that may start markup.
        size_t end = i + 1;
        while (end < row.size() && !MayStartMarkup(row[end])) ++end;
        Emit(row.substr(i, end - i));
        i = end;
        continue;
      }
      if (used == 0) {
        Emit(row.substr(i, 1));
        used = 1;
      }
      i += used;
    }
    EndRow();
    row_style_ = 0;
  }

  TTextBlock Finish() { return std::move(block_); }

 private:
  bool IsPlain(std::string_view row) const {
    if (dialect_ == MarkupDialect::kFrame && !row.empty() && row[0] == '/') return false;
    return std::ranges::none_of(row, [this](char c) { return MayStartMarkup(c); });
  }

  bool MayStartMarkup(char c) const {
    return c == '<' || c == '&' || (dialect_ != MarkupDialect::kWebVtt && (c == '{' || c == '\\'));
  }

  int Style() const {
    int style = row_style_ | block_style_;
    for (size_t k = 0; k < kStyleBits.size(); ++k) {
      if (open_[k] > 0) style |= kStyleBits[k];
    }
    return style;
  }

  void Emit(std::string_view text) {
    if (text.empty()) return;
    const int style = Style();
    if (row_.empty() || row_.back().Style != style) row_.push_back({std::string(), style});
    row_.back().Text += text;
  }

  // Ends the current row: blanks at its two ends go, and a row with nothing left is dropped.
  void EndRow() {
    while (!row_.empty()) {
      std::string& text = row_.front().Text;
      size_t lead = 0;
      while (lead < text.size() && IsBlank(text[lead])) ++lead;
      text.erase(0, lead);
      if (!text.empty()) break;
      row_.erase(row_.begin());
    }
    while (!row_.empty()) {
      std::string& text = row_.back().Text;
      while (!text.empty() && IsBlank(text.back())) text.pop_back();
      if (!text.empty()) break;
      row_.pop_back();
    }
    if (!row_.empty()) block_.Rows.push_back(std::move(row_));
    row_.clear();
  }

  // "<i>", "</B>", "<font color=..>", "<v Anna>", "<c.yellow>", "<00:01.500>": the length taken, or 0
  // when this "<" does not start a tag this reader knows (it is then text).
  size_t Tag(std::string_view text) {
    const size_t close = text.find('>', 1);
    if (close == std::string_view::npos) return 0;
    const std::string_view inside = text.substr(1, close - 1);
    if (inside.find('<') != std::string_view::npos) return 0;
    if (dialect_ == MarkupDialect::kWebVtt && !inside.empty() && IsDigit(inside[0])) {
      // A WebVTT cue timestamp inside the text (karaoke timing): nothing to draw.
      return inside.find_first_not_of("0123456789:.") == std::string_view::npos ? close + 1 : 0;
    }
    size_t k = 0;
    const bool closing = k < inside.size() && inside[k] == '/';
    if (closing) ++k;
    std::string name;
    while (k < inside.size() && IsAsciiLetter(inside[k])) name += Lower(inside[k++]);
    // After the name: nothing, attributes after a blank, a class after a dot, or "/" of "<br/>".
    if (k < inside.size() && !IsBlank(inside[k]) && inside[k] != '.' && inside[k] != '/') return 0;
    const TagMeaning meaning = MeaningOf(name);
    if (!meaning.known) return 0;
    if (meaning.row_break) {
      EndRow();
    } else if (meaning.slot != kNoSlot) {
      int& open = open_[meaning.slot];
      if (!closing) {
        ++open;
      } else if (open > 0) {
        --open;
      }
    }
    return close + 1;
  }

  // "&amp;", "&#233;", "&#x20AC;": the length taken, or 0 when this "&" is text.
  size_t Entity(std::string_view text) {
    const size_t semicolon = text.substr(0, kMaxEntityLength + 1).find(';');
    if (semicolon == std::string_view::npos) return 0;
    const std::string_view name = text.substr(1, semicolon - 1);
    struct Named {
      std::string_view name;
      std::string_view text;
    };
    static constexpr std::array<Named, 8> kNamed = {{{"amp", "&"},
                                                     {"lt", "<"},
                                                     {"gt", ">"},
                                                     {"quot", "\""},
                                                     {"apos", "'"},
                                                     {"nbsp", kNoBreakSpace},
                                                     {"lrm", "\xE2\x80\x8E"},
                                                     {"rlm", "\xE2\x80\x8F"}}};
    for (const Named& named : kNamed) {
      if (named.name == name) {
        Emit(named.text);
        return semicolon + 1;
      }
    }
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    char32_t cp = 0;
    for (const char c : digits) {
      int value;
      if (IsDigit(c)) {
        value = c - '0';
      } else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f') {
        value = Lower(c) - 'a' + 10;
      } else {
        return 0;
      }
      cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(value);
      if (cp > kMaxCodePoint) return 0;
    }
    std::string utf8;
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
      utf8 = kReplacement;
    } else {
      AppendUtf8(utf8, cp);
    }
    Emit(utf8);
    return semicolon + 1;
  }

  // "{\an8\i1\pos(10,20)}": placement and styles are taken, every other command dropped. A brace that
  // does not open such a block is text.
  size_t OverrideBlock(std::string_view text) {
    if (text.size() >= 2 && text[1] != '\\') return BraceTag(text);
    if (text.size() < 2) return 0;
    const size_t close = text.find('}');
    if (close == std::string_view::npos) return 0;
    std::string_view inside = text.substr(1, close - 1);
    while (!inside.empty()) {
      inside.remove_prefix(1);  // the backslash
      const size_t next = inside.find('\\');
      Override(inside.substr(0, next));
      inside = next == std::string_view::npos ? std::string_view() : inside.substr(next);
    }
    return close + 1;
  }

  // "{b}", "{/i}": the four style tags some SRT writers put in braces; any other brace is text.
  size_t BraceTag(std::string_view text) {
    const bool closing = text.size() > 1 && text[1] == '/';
    const size_t letter = closing ? 2 : 1;
    if (text.size() < letter + 2 || text[letter + 1] != '}') return 0;
    static constexpr std::array<std::pair<char, StyleSlot>, 4> kLetters = {
        {{'b', kBold}, {'i', kItalic}, {'u', kUnderline}, {'s', kStrike}}};
    for (const auto& [name, slot] : kLetters) {
      if (Lower(text[letter]) != name) continue;
      int& open = open_[slot];
      if (!closing) {
        ++open;
      } else if (open > 0) {
        --open;
      }
      return letter + 2;
    }
    return 0;
  }

  void Override(std::string_view command) {
    if (command.starts_with("an") && command.size() == 3 && command[2] >= '1' && command[2] <= '9') {
      // The first placement of a cue holds, as in ASS.
      if (block_.Alignment == 0) block_.Alignment = command[2] - '0';
      return;
    }
    if (command.size() >= 2 && command[0] == 'a' && AllDigits(command.substr(1))) {
      // The older SSA numbering: 1-3 bottom, 5-7 top, 9-11 middle.
      static constexpr std::array<int, 12> kLegacy = {0, 1, 2, 3, 0, 7, 8, 9, 0, 4, 5, 6};
      const int value = SmallNumber(command.substr(1));
      if (block_.Alignment == 0 && value > 0 && value < static_cast<int>(kLegacy.size()))
        block_.Alignment = kLegacy[static_cast<size_t>(value)];
      return;
    }
    if (command == "r" || (command.size() > 1 && command[0] == 'r' && !AllDigits(command.substr(1)))) {
      open_ = {};
      return;
    }
    static constexpr std::array<std::pair<char, StyleSlot>, 4> kSwitches = {
        {{'b', kBold}, {'i', kItalic}, {'u', kUnderline}, {'s', kStrike}}};
    for (const auto& [letter, slot] : kSwitches) {
      if (command.size() >= 2 && command[0] == letter && AllDigits(command.substr(1))) {
        // \b also takes a weight: 700 and more is bold.
        const int value = SmallNumber(command.substr(1));
        open_[slot] = value == 1 || (letter == 'b' && value >= kBoldWeight) ? 1 : 0;
        return;
      }
    }
  }

  // "\N" (and "\n") break the row, "\h" is a hard space; a backslash before anything else is text.
  size_t Escape(std::string_view text) {
    if (text.size() < 2) return 0;
    if (text[1] == 'N' || text[1] == 'n') {
      EndRow();
      return 2;
    }
    if (text[1] == 'h') {
      Emit(kNoBreakSpace);
      return 2;
    }
    return 0;
  }

  // The frame form's control codes at the front of a row: "{y:i}" styles this row, "{Y:b}" every row
  // of the cue; colour, font, size and position codes are dropped. A "/" then makes the row italic.
  size_t FrameCodes(std::string_view row) {
    size_t i = 0;
    while (row.size() - i >= 4 && row[i] == '{' && IsAsciiLetter(row[i + 1]) && row[i + 2] == ':') {
      const size_t close = row.find('}', i);
      if (close == std::string_view::npos) break;
      const char code = row[i + 1];
      if (code == 'y' || code == 'Y') {
        int bits = 0;
        for (const char letter : row.substr(i + 3, close - i - 3)) {
          switch (Lower(letter)) {
            case 'b':
              bits |= kStyleBold;
              break;
            case 'i':
              bits |= kStyleItalic;
              break;
            case 'u':
              bits |= kStyleUnderline;
              break;
            case 's':
              bits |= kStyleStrikeOut;
              break;
            default:
              break;
          }
        }
        (code == 'y' ? row_style_ : block_style_) |= bits;
      }
      i = close + 1;
    }
    if (i < row.size() && row[i] == '/') {
      row_style_ |= kStyleItalic;
      ++i;
    }
    return i;
  }

  MarkupDialect dialect_;
  std::array<int, 4> open_{};  // open tags per style slot; an ASS switch sets 1 or 0
  int row_style_ = 0;          // frame codes of the current row
  int block_style_ = 0;        // frame codes for every row of the cue
  TTextBlock block_;
  TStyledRow row_;
};

}  // namespace

TTextBlock ParseMarkup(std::span<const std::string_view> rows, MarkupDialect dialect) {
  MarkupParser parser(dialect, rows.size());
  for (const std::string_view row : rows) parser.Row(row);
  return parser.Finish();
}

std::string PlainText(const TStyledRow& row) {
  if (row.size() == 1) return row.front().Text;
  std::string text;
  for (const TTextSpan& span : row) text += span.Text;
  return text;
}

}  // namespace quilldeck
