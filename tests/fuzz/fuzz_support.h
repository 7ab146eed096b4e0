// Helpers shared by the fuzz entries: a scratch folder per process and a reader of fuzz bytes.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "job/conversion_settings.h"

namespace quilldeck::fuzz {

// A fault the entry found: a trap gives libFuzzer a crash with a stack and keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  __builtin_trap();
}

#define QD_FUZZ_CHECK(condition)                           \
  do {                                                     \
    if (!(condition)) ::quilldeck::fuzz::Fail(#condition); \
  } while (false)

// Every setting within its range: list indices chosen or -1, the overlap even, the charset a byte.
inline void CheckSettingRanges(const ConversionSettings& s) {
  const auto in_list = [](int index, size_t size) { return index >= -1 && index < static_cast<int>(size); };
  QD_FUZZ_CHECK(in_list(s.Fps, FpsList().size()));
  QD_FUZZ_CHECK(in_list(s.Language, LanguageList().size()));
  QD_FUZZ_CHECK(in_list(s.Align, AlignList().size()));
  QD_FUZZ_CHECK(in_list(s.OutlineWidth, OutlineWidthList().size()));
  QD_FUZZ_CHECK(s.Offset >= ConversionSettings::kOffsetMin && s.Offset <= ConversionSettings::kOffsetMax);
  QD_FUZZ_CHECK(s.OffsetOr >= ConversionSettings::kOffsetOrMin &&
                s.OffsetOr <= ConversionSettings::kOffsetOrMax);
  QD_FUZZ_CHECK(s.OffsetOr % 2 == 0);
  QD_FUZZ_CHECK(s.FontCharset >= 0 && s.FontCharset <= 255);
  QD_FUZZ_CHECK(s.Method >= kMethodPc && s.Method <= kMethodPcDvdSafe);
  for (const ColorBox* box : {&s.ColorText, &s.ColorOutline, &s.ColorAntialias}) {
    QD_FUZZ_CHECK(in_list(box->ItemIndex, box->Items().size()));
  }
}

// One folder per fuzzing process, removed when the process ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilldeck_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

inline const std::filesystem::path& Scratch() {
  static const ScratchDir scratch;
  return scratch.path();
}

inline void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// Takes numbers from the front of the input; once the input runs out every number is its lowest value.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const uint8_t b = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return b;
  }
  // A number in [low, high], spread over one or two bytes depending on the span's width.
  int Int(int low, int high) {
    const unsigned span = static_cast<unsigned>(high - low) + 1;
    unsigned raw = Byte();
    if (span > 256) raw = (raw << 8) | Byte();
    return low + static_cast<int>(raw % span);
  }
  // The rest of the input.
  std::string_view Rest() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace quilldeck::fuzz
