// A picture of the main window for the documentation: the program started with QUILLDECK_SCREENSHOT set
// to a PNG path loads the subtitle named by QUILLDECK_SCREENSHOT_SUBTITLE (if any) with the Defaults
// settings, shows row QUILLDECK_SCREENSHOT_ROW (counted from 1, default 1) on the preview, saves the
// window's picture and ends. QUILLDECK_SCREENSHOT_WINDOW=about or colors takes the about box or the colour
// options dialog instead. The settings file is neither read nor written.
#pragma once

#include <QString>

namespace quilldeck::ui {

// The path QUILLDECK_SCREENSHOT names; empty when the variable is not set.
QString ScreenshotRequest();

// Runs the screenshot and returns the exit code: 0 when the PNG was written.
int RunScreenshot(const QString& png_path);

}  // namespace quilldeck::ui
