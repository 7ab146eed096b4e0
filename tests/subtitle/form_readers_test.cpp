// The tolerant reader's other forms on small files of the kinds people have: MPL2 (a Polish one in
// cp1250), SubViewer 1 and 2, SAMI with two languages (a Korean one in UTF-16) and TTML/DFXP with styles
// and regions. Each case shows the times and rows a reviewer would read off the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/conversion_settings.h"
#include "subtitle/subtitle_markup.h"
#include "subtitle/tolerant_reader.h"

namespace quilldeck {
namespace {

// The name "film" is what the expected warnings start with, as in "film:2: ...". An empty language
// means that none is asked for.
ReadResult Read(std::string_view text, std::string_view language = "") {
  ReadOptions options;
  options.Language = std::string(language);
  return ReadSubtitleBytes(text, "film", options);
}

// A row with its styles as tags: "Hello <i>world</i>".
std::string Row(const TStyledRow& row) {
  // The order here fixes the nesting: each later tag wraps the earlier ones, so a span that is
  // bold and italic comes out as "<i><b>louder</b></i>". Reordering the table changes the expected
  // strings.
  static constexpr std::pair<int, std::string_view> kTags[] = {
      {kStyleBold, "b"}, {kStyleItalic, "i"}, {kStyleUnderline, "u"}, {kStyleStrikeOut, "s"}};
  std::string out;
  for (const TTextSpan& span : row) {
    std::string text = span.Text;
    for (const auto& [bit, tag] : kTags) {
      // Tags are written per span and neighbours are not joined, so the way a reader cuts a row
      // into spans shows in the result.
      if (span.Style & bit) text = "<" + std::string(tag) + ">" + text + "</" + std::string(tag) + ">";
    }
    out += text;
  }
  return out;
}

// "start-end:row|row" per cue, "@8" after the end for a block placed at the top.
std::string Cues(const ReadResult& result) {
  std::string out;
  for (const TSubtitleLine& line : result.Lines) {
    if (!out.empty()) out += " / ";
    out += std::to_string(line.StartMs) + "-" + std::to_string(line.EndMs);
    const std::vector<TTextBlock>& blocks = line.Blocks;
    // at() throws if a cue has no block, which fails the test and makes the plain indexing below
    // valid. Blocks after the first are not shown. Alignment 0 adds no mark.
    if (blocks.at(0).Alignment != 0) out += "@" + std::to_string(blocks[0].Alignment);
    out += ":";
    for (size_t r = 0; r < blocks[0].Rows.size(); ++r) out += (r ? "|" : "") + Row(blocks[0].Rows[r]);
  }
  return out;
}

// Each warning ends in a newline, so a clean read gives an empty string, which is the default that
// Case expects.
std::string Warnings(const ReadResult& result) {
  std::string out;
  for (const std::string& w : result.Warnings) out += w + "\n";
  return out;
}

// The views point at string literals or other constants, which outlive the case.
struct Case {
  std::string name;
  std::string_view text;
  SubtitleForm form;
  std::string_view cues;
  std::string_view warnings = "";
};

// Expects an empty Refusal as well, so a file that the reader turns down cannot be checked through
// here.
void Check(const Case& c, std::string_view language = "") {
  SCOPED_TRACE(c.name);
  const ReadResult result = Read(c.text, language);
  EXPECT_EQ(result.Form, c.form);
  EXPECT_EQ(result.Refusal, "");
  EXPECT_EQ(Cues(result), c.cues);
  EXPECT_EQ(Warnings(result), c.warnings);
}

// One unit is 100 ms: [10][25] becomes 1000-2500 and [1234][1250] becomes 123400-125000. A leading
// "/" makes its own row italic and leaves the row before it plain. Blank lines pass without a
// warning, whereas a damaged line is dropped with its line number and reading goes on.
TEST(FormReadersTest, Mpl2TimesAreTenthsOfASecond) {
  const Case cases[] = {
      {"rows and italics", "[10][25]Hello|/there\n[1234][1250]{y:b}Bold\n", SubtitleForm::kMpl2,
       "1000-2500:Hello|<i>there</i> / 123400-125000:<b>Bold</b>"},
      {"blank lines and CR LF", "\r\n[0][5] One \r\n\r\n[6][9]Two\r\n", SubtitleForm::kMpl2,
       "0-500:One / 600-900:Two"},
      {"damaged lines are named", "[10][20]A\n[30][]B\njunk\n[50][40]C\n", SubtitleForm::kMpl2, "1000-2000:A",
       "film:2: a subtitle without an end time; skipped\n"
       "film:3: not an MPL2 line such as [10][25]text; skipped\n"
       "film:4: the subtitle ends before it starts; skipped\n"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FormReadersTest, Mpl2InCp1250IsDecoded) {
  // "Zażółć gęślą jaźń" and a second cue in windows-1250, as Polish files were written.
  const std::string_view bytes =
      "[0][30]Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1|/Pan m\xF3wi\n"
      "[40][70]Dzi\xEAkuj\xEA bardzo, to ju\xBF wszystko\n";
  // Read with Polish as the language. The result is UTF-8, so the single byte BF must come out as
  // C5 BC, and the "/" before the second row must still be taken as italics.
  const ReadResult result = Read(bytes, "pl");
  EXPECT_EQ(result.Encoding, "windows-1250");
  EXPECT_EQ(Cues(result),
            "0-3000:Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84|<i>Pan "
            "m\xC3\xB3wi</i> / 4000-7000:Dzi\xC4\x99kuj\xC4\x99 bardzo, to ju\xC5\xBC wszystko");
}

// The two digits after the point are hundredths of a second: 00:00:04.50 is 4500 ms and
// 00:01:00.10 is 60100 ms. Commas inside the text must not split it, and [br] counts in either
// case. In the script form, a lone time mark ends the text before it: [00:00:13] closes the cue
// begun at 10 seconds, and as no text follows it, the next cue starts at 15.
TEST(FormReadersTest, SubViewerFormsAreRead) {
  const Case cases[] = {
      {"version 2 with its header",
       "[INFORMATION]\n[TITLE]Film\n[AUTHOR]Someone\n[END INFORMATION]\n[SUBTITLE]\n"
       "[COLF]&HFFFFFF,[STYLE]no,[SIZE]18,[FONT]Arial\n"
       "00:00:01.00,00:00:04.50\nOh, no.[br]The eggs are <i>hatching</i>!\n\n"
       "00:01:00.10,00:01:02.20\nNo,[BR]never mind.\n",
       SubtitleForm::kSubViewer,
       "1000-4500:Oh, no.|The eggs are <i>hatching</i>! / 60100-62200:No,|never mind."},
      {"version 1, rows on lines and no header",
       "00:00:01.00,00:00:02.00\nOne\nTwo\n\n00:00:03.00,00:00:04.00\nThree\n", SubtitleForm::kSubViewer,
       "1000-2000:One|Two / 3000-4000:Three"},
      {"the script of time marks",
       "**** START SCRIPT ****\n[00:00:10]\nFirst|row two\n[00:00:13]\n\n[00:00:15]\nSecond\n[00:00:18]\n"
       "[00:00:20]\nLast\n",
       SubtitleForm::kSubViewer, "10000-13000:First|row two / 15000-18000:Second",
       "film:9: the last subtitle has no end mark; skipped\n"},
      {"a header left open", "[INFORMATION]\n[TITLE]Film\n00:00:01.00,00:00:02.00\nA\n",
       SubtitleForm::kSubViewer, "",
       "film:1: an [INFORMATION] header without [END INFORMATION]; nothing read\n"},
  };
  for (const Case& c : cases) {
    // Empty cues stand for a file that is refused. Check would demand an empty Refusal, so these
    // cases are compared here instead; the refusal only has to be present, its wording is left
    // open.
    if (c.cues.empty()) {
      SCOPED_TRACE(c.name);
      const ReadResult result = Read(c.text);
      EXPECT_EQ(Warnings(result), c.warnings);
      EXPECT_NE(result.Refusal, "");
      continue;
    }
    Check(c);
  }
}

// Two languages, tags left open, attributes without quotes and "&nbsp;" clearing the screen: SAMI as
// it is written.
constexpr std::string_view kSami =
    "<SAMI>\n"
    "<HEAD>\n<TITLE>Film</TITLE>\n"
    "<STYLE TYPE=\"text/css\">\n<!--\nP { margin-left: 8pt; font-size: 20pt; }\n"
    ".ENCC { Name: English; lang: en-US; SAMIType: CC; }\n"
    ".FRCC { Name: French; lang: fr-FR; SAMIType: CC; }\n-->\n</STYLE>\n"
    "</HEAD>\n<BODY>\n"
    "<SYNC Start=1000><P Class=ENCC>Hello<br>my <i>friend</i>\n"
    "<P Class=FRCC>Bonjour<br>mon <i>ami</i>\n"
    "<SYNC Start=3500><P Class=ENCC>&nbsp;\n"
    "<SYNC Start=4000><P Class=FRCC>&nbsp;\n"
    "<SYNC Start=5000><P Class=ENCC><b>Bye</b>\n"
    "              now\n"
    "<P Class=FRCC>Salut\n"
    "<SYNC Start=7000><P Class=ENCC>&nbsp;<P Class=FRCC>&nbsp;\n"
    "</BODY>\n</SAMI>\n";

// Each language is cleared by its own "&nbsp;", so cues with the same start may end apart: English
// stops at 3500, but French runs on to 4000, past a SYNC that holds no French paragraph. The line
// break and indent inside "Bye now" shrink to one space. Asking for Korean, which the file lacks,
// gives the same cues as asking for nothing.
TEST(FormReadersTest, SamiReadsTheLanguageAskedForElseTheFirst) {
  Check({"no language asked: the first class", kSami, SubtitleForm::kSami,
         "1000-3500:Hello|my <i>friend</i> / 5000-7000:<b>Bye</b> now"});
  Check({"French asked", kSami, SubtitleForm::kSami, "1000-4000:Bonjour|mon <i>ami</i> / 5000-7000:Salut"},
        "fr");
  Check({"a language the file lacks", kSami, SubtitleForm::kSami,
         "1000-3500:Hello|my <i>friend</i> / 5000-7000:<b>Bye</b> now"},
        "ko");
  // The SYNC with the unreadable Start is left out altogether and does not end the cue before it,
  // so "Two & more" runs from 2000 to the next good mark at 5000. "Four" has no later mark to
  // supply its end and is dropped with a warning. A bare "&" stays as text.
  Check({"no classes, a text that runs to the next mark, and the last without an end",
         "<SAMI><BODY>\n<SYNC Start=0><P>One\n<SYNC Start=2000><P>Two & more\n<SYNC Start=x><P>Three\n"
         "<SYNC Start=5000><P>Four</BODY></SAMI>",
         SubtitleForm::kSami, "0-2000:One / 2000-5000:Two & more",
         "film:4: a SYNC without a readable Start time; subtitle skipped\n"
         "film:5: the last subtitle has no SYNC after it to end it; skipped\n"});
}

// UTF-16 LE with its byte-order mark, from UTF-8 text of the Basic Multilingual Plane.
std::string Utf16(std::string_view utf8) {
  // These two bytes are U+FEFF with the low byte first, which marks the text as little-endian.
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    size_t n = 1;
    // The three-byte lead is tested first because it would also satisfy the C0 test below. For
    // example, EC 95 88 gives C000 + 540 + 8 = C548, the first Korean syllable in the test. The
    // input must end on a whole character, since the following bytes are read by index without a
    // length check.
    if (c >= 0xE0) {
      cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      n = 3;
    } else if (c >= 0xC0) {
      cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      n = 2;
    }
    // Low byte, then high byte, to agree with the mark: C548 is written as 48 C5. One 16-bit unit
    // per character is enough only below U+10000.
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    i += n;
  }
  return out;
}

TEST(FormReadersTest, KoreanSamiInUtf16IsRead) {
  const std::string bytes = Utf16(
      "<SAMI>\r\n<HEAD><STYLE TYPE=\"text/css\"><!--\r\n.KRCC { Name: Korean; lang: ko-KR; "
      "}\r\n--></STYLE></HEAD>\r\n"
      "<BODY>\r\n<SYNC Start=1200><P Class=KRCC>안녕하세요<br>반갑습니다\r\n"
      "<SYNC Start=3300><P Class=KRCC>&nbsp;\r\n</BODY></SAMI>\r\n");
  const ReadResult result = Read(bytes, "ko");
  // The encoding is checked apart from the cues, so a failure shows whether the detection or the
  // SAMI parsing went wrong.
  EXPECT_EQ(result.Encoding, "UTF-16LE");
  EXPECT_EQ(Cues(result), "1200-3300:안녕하세요|반갑습니다");
}

// The "strong" style refers to "it" and so adds bold to italic. The body's bottom region leaves
// the alignment at 0, while the paragraph's own top region gives 8. A dur counts from begin: 4s
// plus 1500ms ends at 5500. In the DFXP case, the div's 10 s is added to its paragraphs:
// 00:00:01:12 at 25 frames is 1000 + 12 * 40 = 1480, hence 11480, and 30000000 ticks at 10000000 a
// second are 3 s, hence 13000.
TEST(FormReadersTest, TtmlTimesStylesAndRegions) {
  const Case cases[] = {
      {"styles, regions, clock and offset times",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" "
       "xml:lang=\"en\">\n"
       " <head>\n  <styling>\n   <style xml:id=\"it\" tts:fontStyle=\"italic\"/>\n"
       "   <style xml:id=\"strong\" style=\"it\" tts:fontWeight=\"bold\"/>\n  </styling>\n"
       "  <layout>\n   <region xml:id=\"top\" tts:origin=\"10% 5%\" tts:extent=\"80% 20%\"/>\n"
       "   <region xml:id=\"bottom\" tts:origin=\"10% 75%\" tts:extent=\"80% 20%\"/>\n  </layout>\n </head>\n"
       " <body region=\"bottom\">\n  <div>\n"
       "   <p begin=\"00:00:01.000\" end=\"00:00:03.500\">Hello<br/>\n     <span style=\"it\">dear</span> "
       "world</p>\n"
       "   <p begin=\"4s\" dur=\"1500ms\" region=\"top\">A sign</p>\n"
       "   <p begin=\"6.5s\" end=\"7s\"><span tts:fontWeight=\"bold\">Loud</span> and <span "
       "style=\"strong\">louder</span></p>\n"
       "  </div>\n </body>\n</tt>\n",
       SubtitleForm::kTtml,
       "1000-3500:Hello|<i>dear</i> world / 4000-5500@8:A sign / 6500-7000:<b>Loud</b> and "
       "<i><b>louder</b></i>"},
      {"DFXP with frames, ticks and a time container",
       "<tt xmlns=\"http://www.w3.org/2006/04/ttaf1\" "
       "xmlns:ttp=\"http://www.w3.org/2006/04/ttaf1#parameter\" "
       "ttp:frameRate=\"25\" ttp:tickRate=\"10000000\">\n<body><div begin=\"10s\">\n"
       "<p begin=\"00:00:01:12\" end=\"00:00:02:00\">Frames</p>\n"
       "<p begin=\"30000000t\" end=\"40000000t\">Ticks</p>\n"
       "<p begin=\"5s\">No end</p>\n<p begin=\"1x\" end=\"2s\">Bad</p>\n</div></body></tt>\n",
       SubtitleForm::kTtml, "11480-12000:Frames / 13000-14000:Ticks",
       "film:5: a <p> without begin and end (or dur); subtitle skipped\n"
       "film:6: an unreadable time in \"1x\" .. \"2s\"; subtitle skipped\n"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FormReadersTest, ReadableExtensionsNameEveryForm) {
  const auto extensions = ReadableSubtitleExtensions();
  // Extensions are listed without a dot. Only the presence of these is required, so adding further
  // ones does not break the test.
  for (const std::string_view wanted : {"srt", "vtt", "txt", "sub", "ass", "smi", "ttml", "dfxp"}) {
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), wanted), extensions.end()) << wanted;
  }
}

}  // namespace
}  // namespace quilldeck
