// Helpers the VobSub tests share: bytes from hexadecimal text and pictures built by hand.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/line_picture.h"

namespace quilldeck::test {

// "00 34 | 00 16" -> {0x00, 0x34, 0x00, 0x16}; blanks and '|' separate nothing but the reader's eye.
inline std::vector<uint8_t> HexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  int pending = -1;
  for (char ch : text) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) continue;
    const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::toupper(ch) - 'A' + 10;
    if (pending < 0) {
      pending = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
      pending = -1;
    }
  }
  return bytes;
}

inline std::string HexText(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

// A 720-wide frame of pure blue, as the renderer leaves it before drawing.
inline TLinePicture BluePicture(int height, int band_top, int band_height) {
  TLinePicture picture;
  picture.Resize(720, height);
  for (Pixel& p : picture.Pixels) p = PixelFromColor(kKeyBlue);
  picture.BandTop = band_top;
  picture.BandHeight = band_height;
  return picture;
}

inline void FillRow(TLinePicture& picture, int y, int x_from, int x_to, Color color) {
  for (int x = x_from; x <= x_to; ++x) picture.Row(y)[x] = PixelFromColor(color);
}

}  // namespace quilldeck::test
