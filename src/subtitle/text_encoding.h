// Turning a subtitle file's bytes into UTF-8: a byte-order mark decides first, then valid UTF-8 is taken
// as it is, and anything else goes to ICU's charset detector, with the subtitle's language as a hint.
#pragma once

#include <string>
#include <string_view>

namespace quilldeck {

struct DecodedText {
  std::string Utf8;       // the whole file as UTF-8, without a byte-order mark
  std::string Encoding;   // the encoding used, as ICU names it ("UTF-8", "UTF-16LE", "windows-1251")
  bool Detected = false;  // the encoding was guessed from the bytes (no mark, not UTF-8, no override)
};

// Decodes `bytes`. A non-empty `encoding` overrides everything else (a byte-order mark is dropped);
// `language` is a two-letter code ("ru", "zh", "" when unknown) that breaks near ties of the detector and
// picks the usual code page when the detector has nothing better. Bytes that do not fit the encoding
// become U+FFFD. Throws InputError when `encoding` is not a name ICU knows. `owner`, when given, is the
// string that holds `bytes` and that the caller gives up: text already in UTF-8 is taken from it without a
// copy.
DecodedText DecodeSubtitleBytes(std::string_view bytes, std::string_view encoding, std::string_view language,
                                std::string* owner = nullptr);

// True when ICU has a converter for `encoding`.
bool IsKnownEncoding(std::string_view encoding);

}  // namespace quilldeck
