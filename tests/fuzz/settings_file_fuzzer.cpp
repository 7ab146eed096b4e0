// Loads arbitrary bytes as the settings file. Whatever the file holds, loading must raise nothing and
// leave every setting inside its range; saving what was loaded and loading that again must give the
// same settings, both into a new file and over the fuzzed file itself (which keeps its foreign keys).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "job/conversion_settings.h"
#include "job/errors.h"
#include "job/settings_file.h"

namespace {

using quilldeck::ConversionSettings;

void CheckRanges(const ConversionSettings& s) {
  quilldeck::fuzz::CheckSettingRanges(s);
  // The paths are stored between double quotes, so a quote inside one could not come back.
  QD_FUZZ_CHECK(s.ImagePALPath.find('"') == std::string::npos);
  QD_FUZZ_CHECK(s.ImageNTSCPath.find('"') == std::string::npos);
}

void CheckSame(const ConversionSettings& a, const ConversionSettings& b) {
  QD_FUZZ_CHECK(a.Fps == b.Fps);
  QD_FUZZ_CHECK(a.Language == b.Language);
  QD_FUZZ_CHECK(a.Offset == b.Offset);
  QD_FUZZ_CHECK(a.OffsetOr == b.OffsetOr);
  QD_FUZZ_CHECK(a.FontName == b.FontName);
  QD_FUZZ_CHECK(a.FontStyle == b.FontStyle);
  QD_FUZZ_CHECK(a.FontSize == b.FontSize);
  QD_FUZZ_CHECK(a.FontCharset == b.FontCharset);
  QD_FUZZ_CHECK(a.ColorAntialias.ItemIndex == b.ColorAntialias.ItemIndex);
  QD_FUZZ_CHECK(a.ColorOutline.ItemIndex == b.ColorOutline.ItemIndex);
  QD_FUZZ_CHECK(a.ColorText.ItemIndex == b.ColorText.ItemIndex);
  QD_FUZZ_CHECK(a.Align == b.Align);
  QD_FUZZ_CHECK(a.OutlineWidth == b.OutlineWidth);
  QD_FUZZ_CHECK(a.Method == b.Method);
  QD_FUZZ_CHECK(a.ImagePALPath == b.ImagePALPath);
  QD_FUZZ_CHECK(a.ImageNTSCPath == b.ImageNTSCPath);
}

// Saves `loaded` to `path` (which may already hold a file) and loads it back into fresh settings.
void CheckRoundTrip(const ConversionSettings& loaded, const std::filesystem::path& path) {
  try {
    quilldeck::SaveSettings(loaded, path.string());
  } catch (const quilldeck::FileError&) {
    quilldeck::fuzz::Fail("saving into the scratch folder failed");
  }
  ConversionSettings again;
  quilldeck::LoadSettings(again, path.string());
  CheckSame(loaded, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = quilldeck::fuzz::Scratch();
  const auto input = dir / "input.ini";
  quilldeck::fuzz::WriteBytes(input, std::span(data, size));

  ConversionSettings loaded;
  quilldeck::LoadSettings(loaded, input.string());
  CheckRanges(loaded);

  const auto fresh = dir / "fresh.ini";
  std::filesystem::remove(fresh);
  CheckRoundTrip(loaded, fresh);
  // Over the fuzzed file: its other sections and keys stay, ours must still win.
  CheckRoundTrip(loaded, input);
  return 0;
}
