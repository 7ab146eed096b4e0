// The settings file that carries the interactive settings from one run to the next: an INI file with
// one section "Settings" of sixteen keys, in the working directory unless a path is given.
#pragma once

#include <string>

#include "job/conversion_settings.h"

namespace quilldeck {

inline constexpr const char* kSettingsFileName = "QuilldeckSettings.ini";

// Reads the file into `settings`. Every key that is missing or not a whole number takes its own default
// (which is not the Defaults button's value: a missing FontName gives "0"); an unreadable file gives
// every key its default and raises nothing. No file at all is a first start: ResetForFirstStart. The colour
// indices are applied to the boxes as they stand; the caller refills them afterwards and redraws the preview
// background.
void LoadSettings(ConversionSettings& settings, const std::string& path = kSettingsFileName);

// Writes the sixteen keys, keeping every other section and key the file holds. The new text replaces
// the old file in one rename, so a failed write leaves the previous file whole. Throws FileError when
// the file cannot be read back for its other contents or cannot be written.
void SaveSettings(const ConversionSettings& settings, const std::string& path = kSettingsFileName);

}  // namespace quilldeck
