#include "job/settings_file.h"

#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

#include "job/decimal_numbers.h"
#include "job/errors.h"
#include "job/file_io.h"

namespace quilldeck {
namespace {

constexpr const char* kSection = "Settings";

// The keys, in the order a new file holds them.
constexpr const char* kFps = "Fps";
constexpr const char* kLanguage = "Language";
constexpr const char* kOffset = "Offset";
constexpr const char* kOffsetOr = "OffsetOr";
constexpr const char* kFontName = "FontName";
constexpr const char* kFontStyle = "FontStyle";
constexpr const char* kFontSize = "FontSize";
constexpr const char* kFontCharset = "FontCharset";
constexpr const char* kColorAntialias = "ColorAntialias";
constexpr const char* kColorOutline = "ColorOutline";
constexpr const char* kColorText = "ColorText";
constexpr const char* kAlign = "Align";
constexpr const char* kOutlineWidth = "OutlineWidth";
constexpr const char* kMethod = "Method";
constexpr const char* kImagePalPath = "ImagePALPath";
constexpr const char* kImageNtscPath = "ImageNTSCPath";
// Options for DVD authors, 0 or 1.
constexpr const char* kForcedSubtitles = "ForcedSubtitles";
constexpr const char* kAnamorphic = "Anamorphic16x9";
constexpr const char* kPaletteFile = "DvdauthorPaletteFile";
// Written once they leave their defaults, so that a file of the sixteen keys above stays as it was.
constexpr const char* kReadRealWorldFiles = "ReadRealWorldFiles";
constexpr const char* kEncoding = "Encoding";
constexpr const char* kWrapLongRows = "WrapLongRows";
// The output format (0 VobSub, 1 SUP, 2 BDN XML) and the Blu-ray frame's lines.
constexpr const char* kOutputFormat = "OutputFormat";
constexpr const char* kResolution = "Resolution";
// 0 while the language is the one a first start gave, not one the user chose (see LanguageHint);
// written only then, so that a file without the key reads as it always did.
constexpr const char* kLanguageChosen = "LanguageChosen";

// What a key that is missing gives. They are the values of an empty file, not the Defaults button's.
constexpr int kMissingIndex = 0;
constexpr int kMissingNumber = 0;
// Outside the outline list, so the outline keeps its starting entry.
constexpr int kMissingOutlineWidth = 3;
constexpr const char* kMissingFontName = "0";
constexpr const char* kMissingMethod = "0";
// SimpleIni's here-document: a value written as "<<<END_OF_TEXT", its lines, then "END_OF_TEXT".
constexpr const char* kHereDocumentMark = "<<<";
constexpr const char* kHereDocumentEnd = "END_OF_TEXT";

// A value as the file can hold it and give it back unchanged. Values read from a file and values set
// both pass through this, so what is read is also what a save writes back.
// - Line breaks are LF alone: SimpleIni keeps the CR of a CR LF line in some multi-line values (one
//   whose closing tag never comes) but not in the here-document that a save writes.
// - A one-line value does not begin with "<<<", which would read as the start of a here-document and
//   take the keys after it in: its first '<' go until it does not.
// - No line of a multi-line value reads as the here-document's closing tag (whitespace after it and
//   letter case aside), which would end the value there and turn its remaining lines into keys: such
//   a line gets a leading space.
std::string Storable(std::string value) {
  std::string::size_type at = 0;
  while ((at = value.find('\r', at)) != std::string::npos) {
    if (at + 1 < value.size() && value[at + 1] == '\n') {
      value.erase(at, 1);
    } else {
      value[at++] = '\n';
    }
  }
  if (value.find('\n') == std::string::npos) {
    while (value.starts_with(kHereDocumentMark)) value.erase(0, 1);
    return value;
  }
  std::string kept;
  for (std::string::size_type start = 0; start <= value.size();) {
    const auto end = std::min(value.find('\n', start), value.size());
    std::string_view line(value.data() + start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    const bool closes = std::ranges::equal(line, std::string_view(kHereDocumentEnd), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    if (closes) kept += ' ';
    kept.append(value, start, end - start);
    if (end < value.size()) kept += '\n';
    start = end + 1;
  }
  return kept;
}

// Case-insensitive for section and key names. Multi-line values are on so that a value holding a line
// break is written in SimpleIni's here-document form instead of breaking into keys of its own.
class SettingsIni {
 public:
  SettingsIni() : ini_(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/false, /*a_bMultiLine=*/true) {
    ini_.SetSpaces(false);
  }

  // Every value of the file, in every section, is made storable as it comes in: so a value reads the
  // same after a save, and one of another program's keys, written back as it stands, cannot take our
  // section into a here-document.
  void Load(const std::string& text) {
    ini_.LoadData(text);
    CSimpleIniA::TNamesDepend sections;
    ini_.GetAllSections(sections);
    for (const auto& section : sections) {
      CSimpleIniA::TNamesDepend keys;
      ini_.GetAllKeys(section.pItem, keys);
      for (const auto& key : keys) {
        const char* value = ini_.GetValue(section.pItem, key.pItem, nullptr);
        if (value == nullptr) continue;
        if (std::string storable = Storable(value); storable != value) {
          ini_.SetValue(section.pItem, key.pItem, storable.c_str());
        }
      }
    }
  }

  int Int(const char* key, int missing) const {
    const char* value = ini_.GetValue(kSection, key, nullptr);
    if (value == nullptr) return missing;
    return TryParseInt32(value).value_or(missing);
  }
  std::string Text(const char* key, const char* missing) const {
    return ini_.GetValue(kSection, key, missing);
  }
  bool Has(const char* key) const { return ini_.GetValue(kSection, key, nullptr) != nullptr; }

  void Set(const char* key, const std::string& value) {
    ini_.SetValue(kSection, key, Storable(value).c_str());
  }
  void Set(const char* key, int value) { Set(key, IntToText(value)); }
  // An option that is off is written only where the file already has its key, so a file of the
  // original keys stays as it was until the option is first used.
  void SetOption(const char* key, bool on) {
    if (on || ini_.GetValue(kSection, key, nullptr) != nullptr) Set(key, on ? 1 : 0);
  }

  std::string Save() const {
    std::string text;
    // A file that came with a UTF-8 signature keeps it.
    ini_.Save(text, /*a_bAddSignature=*/ini_.IsUnicode());
    return text;
  }

 private:
  CSimpleIniA ini_;
};

std::string WithoutDoubleQuotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

void LoadSettings(ConversionSettings& settings, const std::string& path) {
  SettingsIni ini;
  FileContents file = ReadWholeFile(path);
  if (file.error == ENOENT) {
    // No file yet: a first start, which gets the Defaults button's values rather than the empty
    // file's (a font named "0" at size 0).
    settings.ResetForFirstStart();
    return;
  }
  // A file that cannot be read gives the start of an empty file: the window must still come up.
  if (file.error == 0) ini.Load(file.text);

  settings.SelectFps(ini.Int(kFps, kMissingIndex));
  settings.SelectLanguage(ini.Int(kLanguage, kMissingIndex));
  settings.SetOffset(ini.Int(kOffset, kMissingNumber));
  settings.SetOffsetOr(ini.Int(kOffsetOr, kMissingNumber));
  settings.FontName = ini.Text(kFontName, kMissingFontName);
  settings.FontStyle = ini.Int(kFontStyle, kMissingNumber);
  settings.FontSize = ini.Int(kFontSize, kMissingNumber);
  settings.SetFontCharset(ini.Int(kFontCharset, kMissingNumber));
  settings.SelectColorAntialias(ini.Int(kColorAntialias, kMissingIndex));
  settings.SelectColorOutline(ini.Int(kColorOutline, kMissingIndex));
  settings.SelectColorText(ini.Int(kColorText, kMissingIndex));
  settings.SelectAlign(ini.Int(kAlign, kMissingIndex));
  settings.SelectOutlineWidth(ini.Int(kOutlineWidth, kMissingOutlineWidth));
  settings.SetMethodFromText(ini.Text(kMethod, kMissingMethod), /*any_other_is_safe=*/false);
  settings.ImagePALPath = WithoutDoubleQuotes(ini.Text(kImagePalPath, ""));
  settings.ImageNTSCPath = WithoutDoubleQuotes(ini.Text(kImageNtscPath, ""));
  settings.Forced = ini.Int(kForcedSubtitles, 0) != 0;
  settings.Anamorphic = ini.Int(kAnamorphic, 0) != 0;
  settings.PaletteFile = ini.Int(kPaletteFile, 0) != 0;
  settings.TolerantReader = ini.Int(kReadRealWorldFiles, 0) != 0;
  settings.Encoding = ini.Text(kEncoding, "");
  settings.WrapRows = ini.Int(kWrapLongRows, 0) != 0;
  settings.LanguageHint = ini.Int(kLanguageChosen, 1) != 0;
  // A value the window does not offer leaves the setting as it was.
  if (const int format = ini.Int(kOutputFormat, kOutputVobSub);
      format >= kOutputVobSub && format <= kOutputBdn)
    settings.OutputFormat = format;
  if (const int lines = ini.Int(kResolution, kDefaultResolution);
      std::find(kResolutionList.begin(), kResolutionList.end(), lines) != kResolutionList.end())
    settings.Resolution = lines;
}

void SaveSettings(const ConversionSettings& settings, const std::string& path) {
  SettingsIni ini;
  // The other sections and keys go back into the file, so an existing file that cannot be read must
  // stop the save rather than be replaced by our keys alone.
  FileContents old_file = ReadWholeFile(path);
  if (old_file.error == 0) {
    ini.Load(old_file.text);
  } else if (old_file.error != ENOENT) {
    throw FileErrorFromErrno(path, old_file.error);
  }

  ini.Set(kFps, settings.Fps);
  ini.Set(kLanguage, settings.Language);
  ini.Set(kOffset, settings.Offset);
  ini.Set(kOffsetOr, settings.OffsetOr);
  ini.Set(kFontName, settings.FontName);
  ini.Set(kFontStyle, settings.FontStyle);
  ini.Set(kFontSize, settings.FontSize);
  ini.Set(kFontCharset, settings.FontCharset);
  ini.Set(kColorAntialias, settings.ColorAntialias.ItemIndex);
  ini.Set(kColorOutline, settings.ColorOutline.ItemIndex);
  ini.Set(kColorText, settings.ColorText.ItemIndex);
  ini.Set(kAlign, settings.Align);
  ini.Set(kOutlineWidth, settings.OutlineWidth);
  ini.Set(kMethod, settings.MethodText());
  ini.Set(kImagePalPath, Quoted(settings.ImagePALPath));
  ini.Set(kImageNtscPath, Quoted(settings.ImageNTSCPath));
  ini.SetOption(kForcedSubtitles, settings.Forced);
  ini.SetOption(kAnamorphic, settings.Anamorphic);
  ini.SetOption(kPaletteFile, settings.PaletteFile);
  if (settings.TolerantReader || ini.Has(kReadRealWorldFiles))
    ini.Set(kReadRealWorldFiles, settings.TolerantReader ? 1 : 0);
  if (!settings.Encoding.empty() || ini.Has(kEncoding)) ini.Set(kEncoding, settings.Encoding);
  ini.SetOption(kWrapLongRows, settings.WrapRows);
  if (!settings.LanguageHint || ini.Has(kLanguageChosen))
    ini.Set(kLanguageChosen, settings.LanguageHint ? 1 : 0);
  if (settings.OutputFormat != kOutputVobSub || ini.Has(kOutputFormat))
    ini.Set(kOutputFormat, settings.OutputFormat);
  if (settings.Resolution != kDefaultResolution || ini.Has(kResolution))
    ini.Set(kResolution, settings.Resolution);

  ReplaceFileContents(path, ini.Save());
}

}  // namespace quilldeck
