// The character tests, the trimming and the case folding every reader and the row wrapper share.
#pragma once

#include <string>
#include <string_view>

namespace quilldeck {

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A space or a tab.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// `text` without the blanks at either end.
constexpr std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

constexpr bool IsBlankLine(std::string_view line) {
  return Trim(line).empty();
}

// ASCII upper case; other bytes unchanged.
inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace quilldeck
