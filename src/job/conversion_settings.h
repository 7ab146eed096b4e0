// The one record of everything a conversion depends on besides the subtitle text, with its fixed lists.
// A setting chosen from a list is held as the entry's index counted from 0; -1 means no entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quilldeck {

// A 24-bit colour: red in the lowest byte, green in the next, blue in the third (hex BBGGRR).
using Color = uint32_t;

constexpr Color MakeColor(uint8_t red, uint8_t green, uint8_t blue) {
  return Color(red) | (Color(green) << 8) | (Color(blue) << 16);
}
constexpr uint8_t RedOf(Color c) {
  return c & 0xFF;
}
constexpr uint8_t GreenOf(Color c) {
  return (c >> 8) & 0xFF;
}
constexpr uint8_t BlueOf(Color c) {
  return (c >> 16) & 0xFF;
}

// Pure blue: the background of every rendered picture and the transparent palette entry.
inline constexpr Color kKeyBlue = MakeColor(0, 0, 255);

// Font style bits, as summed in the settings file, the command line and the batch line.
enum FontStyleBits : int {
  kStyleBold = 1,
  kStyleItalic = 2,
  kStyleUnderline = 4,
  kStyleStrikeOut = 8,
};

// Colour methods: which palettes the output carries.
enum ColorMethod : int {
  kMethodNone = -1,  // no option selected: the index file gets no palette section
  kMethodPc = 0,
  kMethodDvd = 1,
  kMethodPcDvd = 2,
  kMethodPcDvdSafe = 3,
};

// The fixed lists.
std::span<const std::string_view> FpsList();       // 5 entries, "25.000" is index 2
std::span<const std::string_view> LanguageList();  // 136 entries, "en ENGLISH" 29, "el GREEK" 41
// The three-letter (ISO 639-2 terminology) code of LanguageList()[index], "ell" for "el GREEK"; empty for
// a language without one.
std::string_view LanguageTerminologyCode(int index);
std::span<const std::string_view> AlignList();         // "center", "left", "right"
std::span<const std::string_view> OutlineWidthList();  // "2", "3", "4"
std::span<const Color> StandardColorList();            // 15 colours
std::span<const Color> SafeColorList();                // 7 colours
std::span<const std::string_view> MethodCaptions();    // the four captions of the colour options dialog

// One of the three colour lists of the main window: which list it holds and which entry is chosen.
// The list a box holds changes only when the box is refilled (FillColorBox), not when Method changes.
struct ColorBox {
  bool Safe = false;
  int ItemIndex = -1;

  std::span<const Color> Items() const { return Safe ? SafeColorList() : StandardColorList(); }
  // The chosen colour; a box with no entry chosen reads as black (0).
  Color Selected() const;
};

// The window's output formats, in the order of its list.
enum OutputFormatIndex : int { kOutputVobSub = 0, kOutputSup = 1, kOutputBdn = 2 };
inline constexpr int kDefaultResolution = 1080;
// The Blu-ray frame heights the window offers, in the order of its list.
inline constexpr std::array<int, 4> kResolutionList = {1080, 720, 576, 480};

struct ConversionSettings {
  // Field ranges.
  static constexpr int kOffsetMin = -20, kOffsetMax = 520;
  static constexpr int kOffsetOrMin = -14, kOffsetOrMax = 10;
  // The Defaults button's values (ResetToDefaults); `convert` starts from them as well.
  static constexpr int kDefaultFps = 2, kDefaultLanguage = 41;
  static constexpr std::string_view kDefaultFontName = "Arial";
  static constexpr int kDefaultFontSize = 20, kDefaultFontCharset = 1;
  static constexpr int kDefaultAlign = 0, kDefaultOffset = 30, kDefaultOffsetOr = -4;
  static constexpr int kDefaultOutlineWidth = 1;  // "3"; a first start has "4" (OutlineWidth below)
  static constexpr int kDefaultMethod = kMethodPcDvd;

  std::string SubtitleFileName;
  int Fps = -1;       // index in FpsList()
  int Language = -1;  // index in LanguageList()
  std::string FontName{kDefaultFontName};
  int FontStyle = 0;                // sum of FontStyleBits
  int FontSize = kDefaultFontSize;  // points
  int FontCharset = kDefaultFontCharset;
  int Align = kDefaultAlign;  // index in AlignList()
  int Offset = kDefaultOffset;
  int OffsetOr = kDefaultOffsetOr;
  // Index in OutlineWidthList(): "4", the starting value of a run without a settings file's entry (a
  // stored OutlineWidth=3, outside the list, keeps it too), where the Defaults button chooses "3".
  int OutlineWidth = 2;
  ColorBox ColorText{false, 2};
  ColorBox ColorOutline{false, 0};
  ColorBox ColorAntialias{false, 1};
  int Method = kDefaultMethod;
  std::string ImagePALPath;
  std::string ImageNTSCPath;
  // For DVD authors; all off in the window and the batch line unless chosen. Forced: every unit starts
  // with the forced-display command and the index marks the stream. Anamorphic: text drawn 3/4 as wide,
  // to look right once a player stretches a 16:9 frame. PaletteFile: NAME.palette.yuv for dvdauthor.
  bool Forced = false;
  bool Anamorphic = false;
  bool PaletteFile = false;
  // Reading: the tolerant reader (any encoding, WebVTT, loose timing lines) instead of the exact SRT and
  // frame-based readers, and the encoding it reads files in ("" finds it from the bytes).
  bool TolerantReader = false;
  std::string Encoding;
  // With the tolerant reader, a skipped or changed cue fails the load (a command-line choice, not stored).
  bool StrictReading = false;
  // Rows too wide for the frame are broken into balanced rows instead of refused. Off in the window and
  // the 15-parameter run (their drawing stays as it was), on in `convert`.
  bool WrapRows = false;
  // The language is a hint for finding a file's encoding only when someone chose it: a language the
  // window merely starts with would steer a short Cyrillic file to a Western code page.
  bool LanguageHint = true;
  // The window's output: the VobSub pair, a Blu-ray SUP stream or BDN XML, and the Blu-ray frame's lines
  // (1080, 720, 576 or 480). Stored only once chosen, so a settings file without them writes VobSub.
  int OutputFormat = kOutputVobSub;
  int Resolution = kDefaultResolution;

  // Choosing a list entry: 0..size-1 chooses it, -1 chooses none, anything else is ignored.
  // Returns true when the field changed.
  bool SelectFps(int index);
  bool SelectLanguage(int index);
  bool SelectAlign(int index);
  bool SelectOutlineWidth(int index);
  bool SelectColorText(int index) { return SelectColor(ColorText, index); }
  bool SelectColorOutline(int index) { return SelectColor(ColorOutline, index); }
  bool SelectColorAntialias(int index) { return SelectColor(ColorAntialias, index); }
  static bool SelectColor(ColorBox& box, int index);

  // Offset and overlap from a number: brought into range; the overlap is then made even by going one
  // up (-13 -> -12, 9 -> 10), as the preview's slider handler does on every change. Returns true when
  // the value changed.
  bool SetOffset(int value);
  bool SetOffsetOr(int value);

  // FontCharset from any number keeps its lowest 8 bits (257 -> 1).
  void SetFontCharset(int64_t value) { FontCharset = static_cast<int>(static_cast<uint64_t>(value) & 0xFF); }

  // The method from its text: "0", "1", "2" give methods 0 to 2; with `any_other_is_safe` every other
  // text gives 3 (the command line), else it leaves the method alone (the settings file).
  void SetMethodFromText(std::string_view text, bool any_other_is_safe);
  std::string MethodText() const;  // "0".."3", "" when none

  // Entry texts; "" when no entry is chosen.
  std::string_view FpsText() const;
  std::string_view LanguageText() const;
  std::string LanguageCode() const;  // first two characters of the language entry
  std::string_view AlignText() const;
  int OutlineWidthPixels() const;  // 2, 3 or 4; 0 when no entry is chosen
  bool IsPal() const { return FpsText() == "25.000"; }

  // Empties the box, fills it with the safe or the standard list and chooses `index` (as SelectColor).
  static void FillColorBox(ColorBox& box, int index, bool safe);
  // Antialias entry 1, outline entry 0, text entry 2, each from the safe list exactly when Method is 3.
  void RefreshColorBoxes();
  // Refills the three lists for Method keeping the colours chosen: a box whose list stays the same
  // keeps its entry, a box whose list changes chooses the entry nearest to the colour it showed.
  void RefillColorBoxesKeepingColors();

  // The Defaults button's reset, in its order, then the options for DVD authors, reading and wrapping
  // off. SubtitleFileName is kept. The caller redraws the preview background where it has one.
  void ResetToDefaults();
  // A first start without a settings file: the Defaults, with the tolerant reader and wrapping on (what
  // a new user's files need) and no language hint until a language is chosen.
  void ResetForFirstStart();
};

}  // namespace quilldeck
