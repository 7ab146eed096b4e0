#include "subtitle/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include "job/errors.h"
#include "job/utf8.h"

namespace quilldeck {
namespace {

struct ByteOrderMark {
  std::string_view bytes;
  std::string_view encoding;
};
// UTF-32 LE before UTF-16 LE: its mark begins with the other's.
constexpr std::array<ByteOrderMark, 5> kByteOrderMarks = {{
    {{"\xEF\xBB\xBF", 3}, "UTF-8"},
    {{"\xFF\xFE\x00\x00", 4}, "UTF-32LE"},
    {{"\x00\x00\xFE\xFF", 4}, "UTF-32BE"},
    {{"\xFF\xFE", 2}, "UTF-16LE"},
    {{"\xFE\xFF", 2}, "UTF-16BE"},
}};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t kUtf16Probe = 1024;

// The detector sees enough of a film in its first 64 KiB; more only costs time.
constexpr size_t kDetectorSample = 64 * 1024;
// A match of the hinted language wins over a better one only when it is this close (confidence 0..100).
constexpr int32_t kHintMargin = 15;
// Below this the detector is guessing; the language's usual code page is the better bet.
constexpr int32_t kWeakConfidence = 20;

// The code page most files of a language were written in before UTF-8.
struct LanguageCodePage {
  std::string_view language;
  std::string_view encoding;
};
constexpr std::array<LanguageCodePage, 27> kLanguageCodePages = {{
    {"bg", "windows-1251"}, {"be", "windows-1251"}, {"mk", "windows-1251"}, {"ru", "windows-1251"},
    {"sr", "windows-1251"}, {"uk", "windows-1251"}, {"cs", "windows-1250"}, {"hr", "windows-1250"},
    {"hu", "windows-1250"}, {"pl", "windows-1250"}, {"ro", "windows-1250"}, {"sk", "windows-1250"},
    {"sl", "windows-1250"}, {"el", "windows-1253"}, {"tr", "windows-1254"}, {"he", "windows-1255"},
    {"ar", "windows-1256"}, {"fa", "windows-1256"}, {"et", "windows-1257"}, {"lt", "windows-1257"},
    {"lv", "windows-1257"}, {"vi", "windows-1258"}, {"th", "windows-874"},  {"zh", "GBK"},
    {"ja", "Shift_JIS"},    {"ko", "windows-949"},  {"", "windows-1252"},
}};

std::string_view UsualCodePage(std::string_view language) {
  for (const LanguageCodePage& entry : kLanguageCodePages) {
    if (entry.language == language) return entry.encoding;
  }
  return kLanguageCodePages.back().encoding;
}

// The detector names the ISO form where the Windows code page is a superset that files really use.
std::string_view WidenedCodePage(std::string_view name) {
  if (name == "ISO-8859-1") return "windows-1252";
  if (name == "EUC-KR") return "windows-949";
  return name;
}

struct DetectorCloser {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// A detector's answer that can be a subtitle file's encoding: not a UTF form (a file in one has a mark
// or is valid UTF-8 and never gets here), not the EBCDIC pages it reports with a direction ("IBM424_rtl"),
// and one a converter exists for.
bool IsUsableDetection(std::string_view name) {
  return !name.starts_with("UTF-") && !name.starts_with("IBM42") && IsKnownEncoding(name);
}

std::string Detect(std::string_view bytes, std::string_view language) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return std::string(UsualCodePage(language));
  const std::string_view sample = bytes.substr(0, kDetectorSample);
  ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  if (U_FAILURE(status)) return std::string(UsualCodePage(language));
  // The matches come best first; the first usable one wins unless a match of the hinted language is
  // nearly as good.
  const char* chosen = nullptr;
  int32_t best = 0;
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode match_status = U_ZERO_ERROR;
    const char* name = ucsdet_getName(matches[i], &match_status);
    const int32_t confidence = ucsdet_getConfidence(matches[i], &match_status);
    if (U_FAILURE(match_status) || name == nullptr || !IsUsableDetection(name)) continue;
    if (chosen == nullptr) {
      chosen = name;
      best = confidence;
      if (language.empty()) break;
    }
    if (confidence + kHintMargin < best) break;
    const char* match_language = ucsdet_getLanguage(matches[i], &match_status);
    if (U_SUCCESS(match_status) && match_language != nullptr && language == match_language) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr || (best < kWeakConfidence && !language.empty()))
    return std::string(UsualCodePage(language));
  return std::string(WidenedCodePage(chosen));
}

std::string ConvertToUtf8(std::string_view bytes, const std::string& encoding) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, ConverterCloser> from(ucnv_open(encoding.c_str(), &status));
  if (U_FAILURE(status)) throw InputError("\"" + encoding + "\" is not a known encoding");
  const std::unique_ptr<UConverter, ConverterCloser> to(ucnv_open("UTF-8", &status));
  if (U_FAILURE(status)) throw InputError("the UTF-8 converter is missing");
  // Three bytes of UTF-8 per input byte hold the text of every common encoding; a converter that needs
  // more gets more.
  std::string out;
  for (size_t capacity = bytes.size() * 3 + 4;; capacity *= 2) {
    out.resize(capacity);
    char* target = out.data();
    const char* source = bytes.data();
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(from.get());
    ucnv_resetFromUnicode(to.get());
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) throw InputError("the text cannot be read as " + encoding);
    out.resize(static_cast<size_t>(target - out.data()));
    break;
  }
  // A mark the caller's encoding did not expect comes out as U+FEFF at the front.
  if (out.starts_with(kUtf8Bom)) out.erase(0, kUtf8Bom.size());
  return out;
}

// UTF-16 without a mark shows as zero bytes in every other place of mostly-Latin text (digits, arrows
// and blanks make up much of any subtitle file); "" when the bytes do not look like it.
std::string_view Utf16WithoutMark(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kUtf16Probe);
  if (head.size() < 4) return {};
  size_t even_zeros = 0;
  size_t odd_zeros = 0;
  for (size_t i = 0; i < head.size(); ++i) (i % 2 == 0 ? even_zeros : odd_zeros) += head[i] == '\0' ? 1 : 0;
  const size_t half = head.size() / 2;
  if (odd_zeros * 10 >= half * 6 && even_zeros * 10 < half) return "UTF-16LE";
  if (even_zeros * 10 >= half * 6 && odd_zeros * 10 < half) return "UTF-16BE";
  return {};
}

// ISO-2022 text is 7-bit, so it is valid UTF-8 too; its escape sequences, which switch between
// character sets, name it. The first set of sequences found wins, most specific first; "" when the
// bytes hold none or are not 7-bit.
std::string_view Iso2022Form(std::string_view bytes) {
  if (bytes.find('\x1B') == std::string_view::npos) return {};
  if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return {};
  struct Form {
    std::string_view encoding;
    std::array<std::string_view, 6> escapes;
  };
  static constexpr std::array<Form, 5> kForms = {{
      // Korean: KS C 5601 announced once, then shifted in and out.
      {"ISO-2022-KR", {"\x1B$)C"}},
      // Chinese: CNS 11643 planes 3-7 need the extended form.
      {"ISO-2022-CN-EXT", {"\x1B$+I", "\x1B$+J", "\x1B$+K", "\x1B$+L", "\x1B$+M", "\x1B$)E"}},
      {"ISO-2022-CN", {"\x1B$)A", "\x1B$)G", "\x1B$*H"}},
      // Japanese with JIS X 0212, Chinese or Korean sets, or the upper halves of ISO 8859-1 and -7.
      {"ISO-2022-JP-2", {"\x1B$(D", "\x1B$A", "\x1B$(C", "\x1B.A", "\x1B.F"}},
      {"ISO-2022-JP", {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(I"}},
  }};
  for (const Form& form : kForms) {
    for (const std::string_view escape : form.escapes) {
      if (!escape.empty() && bytes.find(escape) != std::string_view::npos) return form.encoding;
    }
  }
  return {};
}

}  // namespace

bool IsKnownEncoding(std::string_view encoding) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, ConverterCloser> converter(
      ucnv_open(std::string(encoding).c_str(), &status));
  return U_SUCCESS(status);
}

DecodedText DecodeSubtitleBytes(std::string_view bytes, std::string_view encoding, std::string_view language,
                                std::string* owner) {
  DecodedText result;
  if (!encoding.empty()) {
    // A byte-order mark of the named encoding comes out as U+FEFF and is dropped there.
    result.Encoding = encoding;
    result.Utf8 = ConvertToUtf8(bytes, result.Encoding);
    return result;
  }
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (!bytes.starts_with(mark.bytes)) continue;
    result.Encoding = mark.encoding;
    bytes.remove_prefix(mark.bytes.size());
    // UTF-8 after its mark is used as it is, but still made valid for every later consumer.
    result.Utf8 =
        mark.encoding == "UTF-8" ? NormalizeUtf8(std::string(bytes)) : ConvertToUtf8(bytes, result.Encoding);
    return result;
  }
  if (const std::string_view utf16 = Utf16WithoutMark(bytes); !utf16.empty()) {
    result.Encoding = utf16;
    result.Detected = true;
    result.Utf8 = ConvertToUtf8(bytes, result.Encoding);
    return result;
  }
  if (const std::string_view iso2022 = Iso2022Form(bytes); !iso2022.empty()) {
    result.Encoding = iso2022;
    result.Detected = true;
    result.Utf8 = ConvertToUtf8(bytes, result.Encoding);
    return result;
  }
  if (IsValidUtf8(bytes)) {
    result.Encoding = "UTF-8";
    if (owner != nullptr && owner->data() == bytes.data() && owner->size() == bytes.size()) {
      result.Utf8 = std::move(*owner);
    } else {
      result.Utf8 = bytes;
    }
    return result;
  }
  result.Encoding = Detect(bytes, language);
  result.Detected = true;
  result.Utf8 = ConvertToUtf8(bytes, result.Encoding);
  return result;
}

}  // namespace quilldeck
