#include "job/utf8.h"

namespace quilldeck {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr uint32_t kReplacement = 0xFFFD;

constexpr uint8_t kContinuationLow = 0x80;
constexpr uint8_t kContinuationHigh = 0xBF;

bool IsContinuation(uint8_t byte) {
  return byte >= kContinuationLow && byte <= kContinuationHigh;
}

// Length of the well-formed UTF-8 sequence at the front of `text` (not empty), or 0 when it is
// ill-formed; `bad_length` then receives the length of its maximal ill-formed part, at least 1.
size_t SequenceLength(std::string_view text, size_t& bad_length) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return 1;
  size_t trail = 0;
  // The bounds of the first trailing byte; they exclude overlong forms, surrogates and values above
  // U+10FFFF. Later trailing bytes take the whole continuation range.
  uint8_t first_low = kContinuationLow;
  uint8_t first_high = kContinuationHigh;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead == 0xE0) {
    trail = 2;
    first_low = 0xA0;
  } else if (lead == 0xED) {
    trail = 2;
    first_high = 0x9F;
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    trail = 2;
  } else if (lead == 0xF0) {
    trail = 3;
    first_low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    trail = 3;
  } else if (lead == 0xF4) {
    trail = 3;
    first_high = 0x8F;
  } else {
    bad_length = 1;
    return 0;
  }
  for (size_t k = 1; k <= trail; ++k) {
    if (k >= text.size()) {
      bad_length = k;
      return 0;
    }
    const auto byte = static_cast<uint8_t>(text[k]);
    const uint8_t low = k == 1 ? first_low : kContinuationLow;
    const uint8_t high = k == 1 ? first_high : kContinuationHigh;
    if (byte < low || byte > high) {
      bad_length = k;
      return 0;
    }
  }
  return trail + 1;
}

// The code point of a well-formed sequence of `length` bytes.
uint32_t CodePoint(std::string_view sequence, size_t length) {
  static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = static_cast<uint8_t>(sequence[0]) & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<uint8_t>(sequence[k]) & 0x3Fu);
  return cp;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t bad_length = 0;
    const size_t length = SequenceLength(text.substr(i), bad_length);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string NormalizeUtf8(std::string text) {
  if (IsValidUtf8(text)) return text;
  std::string out;
  out.reserve(text.size() + kReplacementCharacter.size());
  const std::string_view in(text);
  size_t i = 0;
  while (i < in.size()) {
    size_t bad_length = 0;
    const size_t length = SequenceLength(in.substr(i), bad_length);
    if (length == 0) {
      out.append(kReplacementCharacter);
      i += bad_length;
    } else {
      out.append(in.substr(i, length));
      i += length;
    }
  }
  return out;
}

void DecodeUtf8(std::string_view utf8, std::vector<uint32_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) out.push_back(NextCodePoint(utf8, i));
}

uint32_t NextCodePoint(std::string_view utf8, size_t& at) {
  const auto byte = static_cast<uint8_t>(utf8[at]);
  if (byte < 0x80) {
    ++at;
    return byte;
  }
  size_t bad_length = 0;
  const std::string_view rest = utf8.substr(at);
  const size_t length = SequenceLength(rest, bad_length);
  if (length == 0) {
    at += bad_length;
    return kReplacement;
  }
  at += length;
  return CodePoint(rest, length);
}

uint32_t PreviousCodePoint(std::string_view utf8, size_t& at) {
  // A sequence starts at most three bytes before its last one. The sequence (or ill-formed part) read
  // forward from the nearest byte there that is not a continuation ends at `at` when it is the one
  // before; anything else makes the last byte an ill-formed part of its own.
  size_t start = at - 1;
  while (start > 0 && at - start < 4 && IsContinuation(static_cast<uint8_t>(utf8[start]))) --start;
  size_t end = start;
  const uint32_t code_point = NextCodePoint(utf8.substr(0, at), end);
  if (end == at) {
    at = start;
    return code_point;
  }
  --at;
  return kReplacement;
}

}  // namespace quilldeck
