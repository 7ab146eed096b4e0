/*
 * Holds the fixed lists and the rules by which settings change. The Select functions go through
 * ChooseEntry, which refuses an index outside the list, and the entry texts go through EntryText,
 * which reads such an index as empty. Each colour box remembers which list it holds, so a change
 * of Method reaches the boxes only through RefreshColorBoxes, which resets the choices, or
 * RefillColorBoxesKeepingColors, which carries them over. The two resets build on these same
 * functions.
 */
#include "job/conversion_settings.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <string>

namespace quilldeck {
namespace {

// The index is what the settings hold and the batch line carries, so inserting or reordering
// entries would change the meaning of lines already written. IsPal compares with the text
// "25.000", so that spelling matters too.
constexpr std::array<std::string_view, 5> kFps = {"23.976", "24.000", "25.000", "29.970", "30.000"};

// The language list as the output's language names it. Only the first two characters reach the index
// file; the irregular texts (the two tab characters among them) are kept as users have always seen them.
// clang-format off
constexpr std::array<std::string_view, 136> kLanguages = {
    "ab ABKHAZIAN", "om AFAN (OROMO)", "aa AFAR\tAA", "af AFRIKAANS", "sq ALBANIAN", "am AMHARIC",
    "ar ARABIC", "hy ARMENIAN", "as ASSAMESE", "ay AYMARA", "az AZERBAIJANI", "ba BASHKIR", "eu BASQUE",
    "bn BENGALI,BANGLA", "bz BHUTANI", "bh BIHARI", "bi BISLAMA", "br BRETON", "bg BULGARIAN",
    "my BURMESE", "be BYELORUSSIAN", "km CAMBODIAN", "ca CATALAN", "zh CHINESE", "co CORSICAN",
    "hr CROATIAN", "cs CZECH", "da DANISH", "nl DUTCH", "en ENGLISH", "eo ESPERANTO", "et ESTONIAN",
    "fo FAROESE", "fj FIJI", "fi FINNISH", "fr FRENCH", "fy FRISIAN", "mk FUROM", "gl GALICIAN",
    "ka GEORGIAN", "de GERMAN", "el GREEK", "kl GREENLANDIC", "gn GUARANI", "gu GUJARATI", "ha HAUSA",
    "he HEBREW (formely iw)", "hi HINDI", "hu HUNGARIAN", "is ICELANDIC", "id INDONESIAN (formely in)",
    "ia INTERLINGUA", "ie INTERLINGUE", "ik INUPIAK", "ga IRISH", "it ITALIAN", "ja JAPANESE",
    "jv JAVANESE", "kn KANNADA", "ks KASHMIRI", "kk KAZAKH", "rw KINYARWANDA", "ky KIRGHIZ", "rn KIRUNDI",
    "ko KOREAN", "ku KURDISH", "lo LAOTHIAN", "la LATIN", "lv LATVIAN,LETTISH", "ln LINGALA",
    "lt LITHUANIAN", "mg MALAGASY", "ms MS", "ml MALAYALAM", "mt MALTESE", "mi MAORI", "mr MARATHI",
    "mo MOLDAVIAN", "mn MONGOLIAN", "na NAURU", "ne NEPALI", "no NORWEGIAN", "oc OCCITAN", "or ORIYA",
    "ps PASHTO,PUSHTO", "fa PERSIAN (farsi)", "pl POLISH", "pt PORTUGUESE", "pa PUNJABI", "qu QUECHUA",
    "rm RHAETO-ROMANCE", "ro ROMANIAN", "ru RUSSIAN", "sm SAMOAN", "sg SANGO", "sa SANSKRIT", "gb SCOTS",
    "sr SERBIAN", "sh SERBO-CROATIAN", "st SESOTHO", "tn SETSWANA", "sn SHONA", "sd SINDHI",
    "si SINGHALESE", "ss SISWATI", "sk SLOVAK", "sl SLOVENIAN", "so SOMALI", "es SPANISH", "su SUNDANESE",
    "sw SWAHILI", "sv SWEDISH", "tl TAGALOG", "tg TAJIK", "ta TAMIL", "tt TATAR", "te TELUGU",
    "th THAI\tTH", "bo TIBETAN", "ti TIGRINYA", "to TONGA", "ts TSONGA", "tr TURKISH", "tk TURKMEN",
    "tw TWI", "uk UKRAINIAN", "ur URDU", "uz UZBEK", "vi VIETNAMESE", "vo VOLAPUK", "cy WELSH", "wo WOLOF",
    "xh XHOSA", "yi YIDDISH", "yo YORUBA", "zu ZULU"};
// clang-format on

constexpr std::array<std::string_view, 3> kAlign = {"center", "left", "right"};
// OutlineWidthPixels reads only the first character, so an entry must be a single digit.
constexpr std::array<std::string_view, 3> kOutline = {"2", "3", "4"};

// RefreshColorBoxes chooses entries 0, 1 and 2 by position: black, grey and white here, but dark
// green, grey and yellow in the safe list. Reordering either list changes the default colours.
constexpr std::array<Color, 15> kStandardColors = {
    MakeColor(0x00, 0x00, 0x00), MakeColor(0x80, 0x80, 0x80), MakeColor(0xFF, 0xFF, 0xFF),
    MakeColor(0x80, 0x00, 0x00), MakeColor(0x00, 0x80, 0x00), MakeColor(0x80, 0x80, 0x00),
    MakeColor(0x00, 0x00, 0x80), MakeColor(0x80, 0x00, 0x80), MakeColor(0x00, 0x80, 0x80),
    MakeColor(0xC0, 0xC0, 0xC0), MakeColor(0xFF, 0x00, 0x00), MakeColor(0x00, 0xFF, 0x00),
    MakeColor(0xFF, 0xFF, 0x00), MakeColor(0xFF, 0x00, 0xFF), MakeColor(0x00, 0xFF, 0xFF)};

// Colours that look much alike whether a player reads the palette as RGB or as Y Cr Cb.
constexpr std::array<Color, 7> kSafeColors = {MakeColor(0x00, 0x1E, 0x00), MakeColor(0x7F, 0x7F, 0x7F),
                                              MakeColor(0xFF, 0xE6, 0x14), MakeColor(0x50, 0x82, 0x1E),
                                              MakeColor(0xFF, 0xC8, 0xFF), MakeColor(0x1D, 0x50, 0x0F),
                                              MakeColor(0x00, 0x37, 0x00)};

// The order follows the method numbers 0 to 3.
constexpr std::array<std::string_view, 4> kMethodCaptions = {"PC ONLY", "DVD ONLY",
                                                             "PC + DVD By using two palettes (recommended)",
                                                             "PC + DVD By using a safe color palette"};

// Shared rule for choosing from a list. With 3 entries, -1 to 2 are accepted and 3 is ignored. A
// false result means that nothing changed, whether the index was refused or already chosen.
bool ChooseEntry(int& field, int index, size_t size) {
  // The size is cast to int because comparing -1 with an unsigned size would turn it into a huge
  // number and refuse it.
  if (index < -1 || index >= static_cast<int>(size)) return false;
  if (field == index) return false;
  field = index;
  return true;
}

std::string_view EntryText(std::span<const std::string_view> list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : std::string_view();
}

}  // namespace

std::span<const std::string_view> FpsList() {
  return kFps;
}
std::span<const std::string_view> LanguageList() {
  return kLanguages;
}

std::string_view LanguageTerminologyCode(int index) {
  if (index < 0 || static_cast<size_t>(index) >= kLanguages.size()) return {};
  // ICU needs a zero-terminated string, which a view into the list entry is not, so the two
  // letters are copied first. For "el GREEK" it is asked for "el" and answers "ell".
  const std::string code(kLanguages[static_cast<size_t>(index)].substr(0, 2));
  return uloc_getISO3Language(code.c_str());
}
std::span<const std::string_view> AlignList() {
  return kAlign;
}
std::span<const std::string_view> OutlineWidthList() {
  return kOutline;
}
std::span<const Color> StandardColorList() {
  return kStandardColors;
}
std::span<const Color> SafeColorList() {
  return kSafeColors;
}
std::span<const std::string_view> MethodCaptions() {
  return kMethodCaptions;
}

Color ColorBox::Selected() const {
  const auto items = Items();
  return ItemIndex >= 0 && ItemIndex < static_cast<int>(items.size()) ? items[ItemIndex] : Color{0};
}

bool ConversionSettings::SelectFps(int index) {
  return ChooseEntry(Fps, index, kFps.size());
}
bool ConversionSettings::SelectLanguage(int index) {
  return ChooseEntry(Language, index, kLanguages.size());
}
bool ConversionSettings::SelectAlign(int index) {
  return ChooseEntry(Align, index, kAlign.size());
}
bool ConversionSettings::SelectOutlineWidth(int index) {
  return ChooseEntry(OutlineWidth, index, kOutline.size());
}
// The limit is the size of the list the box holds at this moment, so Safe must be right before the
// call: index 10 is chosen in the standard list and ignored in the safe one.
bool ConversionSettings::SelectColor(ColorBox& box, int index) {
  return ChooseEntry(box.ItemIndex, index, box.Items().size());
}

bool ConversionSettings::SetOffset(int value) {
  // The comparison uses the clamped value, so asking for 600 when the offset is already 520
  // reports no change.
  const int v = std::clamp(value, kOffsetMin, kOffsetMax);
  if (v == Offset) return false;
  Offset = v;
  return true;
}

bool ConversionSettings::SetOffsetOr(int value) {
  // Clamping comes first, so the largest odd value left is 9, which goes up to 10 and stays in
  // range. The test below is against 0 because the remainder of a negative odd number is -1 in
  // C++: -13 % 2 is -1, and the value becomes -12.
  int v = std::clamp(value, kOffsetOrMin, kOffsetOrMax);
  // The overlap only takes even values; an odd one goes one up (the range ends are both even).
  if (v % 2 != 0) v += 1;
  if (v == OffsetOr) return false;
  OffsetOr = v;
  return true;
}

void ConversionSettings::SetMethodFromText(std::string_view text, bool any_other_is_safe) {
  // The texts are compared exactly, not as numbers: "02" is not method 2, and on the command line
  // it selects the safe palette.
  if (text == "0") {
    Method = kMethodPc;
  } else if (text == "1") {
    Method = kMethodDvd;
  } else if (text == "2") {
    Method = kMethodPcDvd;
  } else if (text == "3" || any_other_is_safe) {
    Method = kMethodPcDvdSafe;
  }
}

std::string ConversionSettings::MethodText() const {
  return Method >= 0 && Method <= 3 ? std::string(1, static_cast<char>('0' + Method)) : std::string();
}

std::string_view ConversionSettings::FpsText() const {
  return EntryText(kFps, Fps);
}
std::string_view ConversionSettings::LanguageText() const {
  return EntryText(kLanguages, Language);
}
std::string ConversionSettings::LanguageCode() const {
  // With no language chosen the text is empty, and substr from position 0 then gives an empty code
  // instead of throwing.
  return std::string(LanguageText().substr(0, 2));
}
std::string_view ConversionSettings::AlignText() const {
  return EntryText(kAlign, Align);
}
int ConversionSettings::OutlineWidthPixels() const {
  const auto text = EntryText(kOutline, OutlineWidth);
  return text.empty() ? 0 : text[0] - '0';
}

void ConversionSettings::FillColorBox(ColorBox& box, int index, bool safe) {
  box.Safe = safe;
  // Clearing the entry first matters when `index` lies outside the new list: SelectColor then
  // leaves the field alone, and an old index would point into a different list. Safe is set before
  // that because SelectColor measures the list through it.
  box.ItemIndex = -1;
  SelectColor(box, index);
}

void ConversionSettings::RefreshColorBoxes() {
  // Only method 3 uses the safe list. The colours chosen before are dropped, unlike in
  // RefillColorBoxesKeepingColors.
  const bool safe = Method == kMethodPcDvdSafe;
  FillColorBox(ColorAntialias, 1, safe);
  FillColorBox(ColorOutline, 0, safe);
  FillColorBox(ColorText, 2, safe);
}

// SubtitleFileName, StrictReading and LanguageHint are not touched here, so a caller that needs
// them changed does so itself, as ResetForFirstStart does with the hint.
void ConversionSettings::ResetToDefaults() {
  SelectFps(kDefaultFps);
  SelectLanguage(kDefaultLanguage);
  FontName = kDefaultFontName;
  FontSize = kDefaultFontSize;
  FontStyle = 0;
  FontCharset = kDefaultFontCharset;
  SetOffset(kDefaultOffset);
  SetOffsetOr(kDefaultOffsetOr);
  SelectAlign(kDefaultAlign);
  SelectOutlineWidth(kDefaultOutlineWidth);
  ImagePALPath.clear();
  ImageNTSCPath.clear();
  // The method must be set before the boxes are refreshed, because RefreshColorBoxes picks the
  // list from it.
  Method = kDefaultMethod;
  RefreshColorBoxes();
  Forced = false;
  Anamorphic = false;
  PaletteFile = false;
  TolerantReader = false;
  Encoding.clear();
  WrapRows = false;
  OutputFormat = kOutputVobSub;
  Resolution = kDefaultResolution;
}

void ConversionSettings::ResetForFirstStart() {
  // This has to come first, as it turns off the reader and wrapping options that are turned on
  // below.
  ResetToDefaults();
  TolerantReader = true;
  WrapRows = true;
  LanguageHint = false;
}

namespace {

// Squared distance in RGB, enough for finding the nearest colour without a root. The byte values
// widen to int, so differences may be negative, and the largest result, 3 * 255 * 255 = 195075,
// fits easily.
int SquaredDistance(Color a, Color b) {
  const int red = RedOf(a) - RedOf(b), green = GreenOf(a) - GreenOf(b), blue = BlueOf(a) - BlueOf(b);
  return red * red + green * green + blue * blue;
}

// Moves a box to the other list and chooses the entry nearest to the colour it showed. Standard
// white, entry 2, becomes safe entry 4 (FF C8 FF): its distance is 55 * 55 = 3025, against 49152
// for the grey. On a tie the earlier entry wins.
void KeepColor(ColorBox& box, bool safe) {
  // With the list unchanged the index stays as it is, including -1 for no entry.
  if (box.Safe == safe) return;
  // The colour must be read before Safe changes, since Selected looks the index up in the current
  // list. A box without an entry reads as black and so moves to the entry nearest to black.
  const Color shown = box.Selected();
  box.Safe = safe;
  const auto items = box.Items();
  const auto nearest = std::min_element(items.begin(), items.end(), [shown](Color a, Color b) {
    return SquaredDistance(a, shown) < SquaredDistance(b, shown);
  });
  box.ItemIndex = static_cast<int>(nearest - items.begin());
}

}  // namespace

void ConversionSettings::RefillColorBoxesKeepingColors() {
  // The lists differ only between method 3 and the others, so going from method 0 to 2 leaves all
  // three boxes as they are.
  const bool safe = Method == kMethodPcDvdSafe;
  KeepColor(ColorAntialias, safe);
  KeepColor(ColorOutline, safe);
  KeepColor(ColorText, safe);
}

}  // namespace quilldeck
