// The encoding of a subtitle file found from its bytes: marks, UTF-8, and legacy code pages through the
// detector with the language as a hint.
#include "subtitle/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "job/errors.h"

namespace quilldeck {
namespace {

// Code points as UTF-16 or UTF-32 bytes in either order, with the byte-order mark first.
std::string Encode(std::u32string_view text, int unit_bytes, bool big_endian) {
  std::string out;
  auto put = [&](uint32_t unit) {
    for (int k = 0; k < unit_bytes; ++k) {
      const int shift = 8 * (big_endian ? unit_bytes - 1 - k : k);
      out += static_cast<char>((unit >> shift) & 0xFF);
    }
  };
  put(0xFEFF);
  for (const char32_t cp : text) {
    if (unit_bytes == 2 && cp > 0xFFFF) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

constexpr std::u32string_view kWide = U"1\n00:00:01,000 --> 00:00:02,000\nJe présente 你好 \U0001F600\n";
constexpr std::string_view kWideUtf8 =
    "1\n00:00:01,000 --> 00:00:02,000\nJe pr\xC3\xA9sente \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80\n";

TEST(TextEncodingTest, ByteOrderMarksDecideTheEncoding) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string encoding;
  };
  const Case cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF" + std::string(kWideUtf8), "UTF-8"},
      {"UTF-16 LE", Encode(kWide, 2, false), "UTF-16LE"},
      {"UTF-16 BE", Encode(kWide, 2, true), "UTF-16BE"},
      {"UTF-32 LE", Encode(kWide, 4, false), "UTF-32LE"},
      {"UTF-32 BE", Encode(kWide, 4, true), "UTF-32BE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded = DecodeSubtitleBytes(c.bytes, "", "el");
    EXPECT_EQ(decoded.Encoding, c.encoding);
    EXPECT_EQ(decoded.Utf8, kWideUtf8);
    EXPECT_FALSE(decoded.Detected);
  }
}

TEST(TextEncodingTest, Utf16WithoutMarkIsRecognisedByItsZeroBytes) {
  std::string bytes = Encode(U"1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n", 2, false);
  bytes.erase(0, 2);
  EXPECT_EQ(DecodeSubtitleBytes(bytes, "", "").Encoding, "UTF-16LE");
  EXPECT_EQ(DecodeSubtitleBytes(bytes, "", "").Utf8, "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n");
}

TEST(TextEncodingTest, ValidUtf8WithoutMarkIsKeptAsItIs) {
  const DecodedText decoded = DecodeSubtitleBytes(kWideUtf8, "", "ru");
  EXPECT_EQ(decoded.Encoding, "UTF-8");
  EXPECT_EQ(decoded.Utf8, kWideUtf8);
}

// Legacy code pages, each a short subtitle's worth of text; the detector must not turn the letters into
// boxes. The language is the conversion's, and the default language (Greek) must not mislead it.
TEST(TextEncodingTest, LegacyCodePagesAreDetected) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string language;
    std::string encoding;
    std::string text;
  };
  const std::string timing = "1\r\n00:00:01,000 --> 00:00:04,000\r\n";
  const Case cases[] = {
      {"cp1251 Russian",
       timing +
           "\xCF\xF0\xE8\xE2\xE5\xF2! \xCA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE "
           "\xED\xE5\xE1\xEE\xEB\xFC\xF8"
           "\xEE\xE9 \xF2\xE5\xF1\xF2 \xE4\xEB\xFF \xEF\xF0\xEE\xE2\xE5\xF0\xEA\xE8 \xEA\xEE\xE4\xE8\xF0\xEE"
           "\xE2\xEA\xE8.\r\n\xCC\xFB \xE2\xF1\xF2\xF0\xE5\xF2\xE8\xEC\xF1\xFF \xE7\xE0\xE2\xF2\xF0\xE0 \xF3"
           "\xF2\xF0\xEE\xEC \xED\xE0 \xE2\xEE\xEA\xE7\xE0\xEB\xE5.\r\n",
       "el", "windows-1251", "Привет! Как дела?"},
      {"cp1252 French",
       timing + "Je pr\xE9sente les nouvelles \xE0 l'\xE9quipe.\r\nC'\xE9tait d\xE9j\xE0 tr\xE8s r\xE9ussi, "
                "n'est-ce "
                "pas ?\r\n",
       "fr", "windows-1252", "Je présente les nouvelles à l'équipe."},
      {"cp1252 French, Greek hint",
       timing + "Je pr\xE9sente les nouvelles \xE0 l'\xE9quipe.\r\nC'\xE9tait d\xE9j\xE0 tr\xE8s r\xE9ussi, "
                "n'est-ce "
                "pas ?\r\n",
       "el", "", "Je présente les nouvelles à l'équipe."},
      {"cp1250 Czech",
       timing + "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
                "belsk\xE9 \xF3"
                "dy.\r\nDobr\xFD "
                "den, jak se m\xE1te? D\xECkuji, velmi dob\xF8"
                "e.\r\n",
       "cs", "windows-1250", "Příliš žluťoučký kůň úpěl ďábelské ódy."},
      {"GBK Chinese",
       timing + "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xA1\xA3\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xB2\xE2\xCA"
                "\xD4\xA1"
                "\xA3\r\n\xCE\xD2\xC3\xC7\xC3\xF7\xCC\xEC\xD4\xE7\xC9\xCF\xD4\xDA\xB3\xB5\xD5\xBE\xBC\xFB\xC3"
                "\xE6\xA1"
                "\xA3\r\n",
       "zh", "", "你好，世界。这是一个测试。"},
      {"Big5 Chinese",
       timing + "\xA7"
                "A\xA6n\xA1"
                "A\xA5@\xAC\xC9\xA1"
                "C\xB3o\xACO\xA4@\xAD\xD3\xB4\xFA\xB8\xD5\xA1"
                "C\r\n\xA7\xDA"
                "\xAD\xCC\xA9\xFA\xA4\xD1\xA6\xAD\xA4W\xA6"
                "b\xA8\xAE\xAF\xB8\xA8\xA3\xAD\xB1\xA1"
                "C\r\n",
       "zh", "Big5", "你好，世界。這是一個測試。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded = DecodeSubtitleBytes(c.bytes, "", c.language);
    EXPECT_TRUE(decoded.Detected);
    if (!c.encoding.empty()) EXPECT_EQ(decoded.Encoding, c.encoding);
    EXPECT_NE(decoded.Utf8.find(c.text), std::string::npos) << decoded.Encoding << ": " << decoded.Utf8;
    EXPECT_EQ(decoded.Utf8.find("\xEF\xBF\xBD"), std::string::npos);
  }
}

// ISO-2022 files are 7-bit and so valid UTF-8 as well: their escape sequences must win, or the
// sequences end up as text. An escape that switches no character set, or one inside text with bytes
// from 80 on, leaves the file UTF-8.
TEST(TextEncodingTest, Iso2022FormsAreKnownByTheirEscapes) {
  struct Case {
    std::string name;
    std::string row;
    std::string encoding;
    std::string text;
  };
  const Case cases[] = {
      {"Japanese", "\x1B$B$3$s$K$A$O!\"@$3&!#\x1B(B", "ISO-2022-JP", "こんにちは、世界。"},
      {"Japanese, half-width katakana", "\x1B(I123\x1B(B ok", "ISO-2022-JP", "ｱｲｳ ok"},
      {"Japanese with Latin-1", "\x1B$B$3$s$K$A$O\x1B(B Gr\x1B.A\x1BN|\x1BN_e", "ISO-2022-JP-2",
       "こんにちは Grüße"},
      {"Korean", "\x1B$)C\x0E>H3gGO<<?d\x0F", "ISO-2022-KR", "안녕하세요"},
      {"Chinese",
       "\x1B$)A\x0E"
       "Dc:C#,J@=g\x0F",
       "ISO-2022-CN", "你好，世界"},
      {"a terminal colour escape", "\x1B[1mbold\x1B[0m", "UTF-8", "\x1B[1mbold"},
      {"UTF-8 text around an escape", "\x1B$B caf\xC3\xA9", "UTF-8", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded =
        DecodeSubtitleBytes("1\r\n00:00:01,000 --> 00:00:04,000\r\n" + c.row + "\r\n", "", "");
    EXPECT_EQ(decoded.Encoding, c.encoding);
    EXPECT_NE(decoded.Utf8.find(c.text), std::string::npos) << decoded.Utf8;
    EXPECT_NE(decoded.Utf8.find("00:00:01,000 --> 00:00:04,000"), std::string::npos);
  }
}

TEST(TextEncodingTest, NamedEncodingOverridesDetection) {
  // Valid UTF-8 bytes read as cp1251 on request: each byte is one Cyrillic letter.
  const DecodedText decoded = DecodeSubtitleBytes("\xC3\xA9", "windows-1251", "");
  EXPECT_EQ(decoded.Encoding, "windows-1251");
  EXPECT_EQ(decoded.Utf8, "Г©");
  // The mark of the named encoding is not part of the text.
  EXPECT_EQ(DecodeSubtitleBytes(Encode(U"Ab", 2, false), "UTF-16LE", "").Utf8, "Ab");
}

TEST(TextEncodingTest, UnknownEncodingNameIsAnError) {
  EXPECT_FALSE(IsKnownEncoding("no-such-code-page"));
  EXPECT_TRUE(IsKnownEncoding("cp1251"));
  try {
    DecodeSubtitleBytes("abc", "no-such-code-page", "");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-code-page"), std::string::npos);
  }
}

}  // namespace
}  // namespace quilldeck
