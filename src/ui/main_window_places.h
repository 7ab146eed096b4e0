// The main window's fixed places and sizes: the panel, the list, the preview and the status line.
#pragma once

namespace quilldeck::ui::main_window {

inline constexpr int kClientWidth = 780;
// The smallest height the window takes; on a screen with room it is as tall as the panel, a whole PAL
// frame and the status line (ClientHeightForScreen).
inline constexpr int kClientHeight = 630;

// The preview fills the room beside the panel; a frame that does not fit is scaled down, never cut.
inline constexpr int kPalFrameHeight = 576;
inline constexpr int kPreviewMargin = 4;
// Two lines: the file read, then any warnings.
inline constexpr int kStatusHeight = 34;
// Room left on the screen for the window's title bar and frame.
inline constexpr int kWindowFrameAllowance = 40;

// The settings panel and the places that change with the groups shown or hidden.
inline constexpr int kPanelHeightFull = 166;
inline constexpr int kPanelHeightCompact = 50;
inline constexpr int kButtonsTopFull = 124;
inline constexpr int kButtonsTopCompact = 4;
inline constexpr int kListTopFull = 76;
inline constexpr int kListHeightFull = 76;
inline constexpr int kListTopCompact = 4;
inline constexpr int kListHeightCompact = 34;
// Where the list sits before the first toggle or Defaults click.
inline constexpr int kListTopAtStart = 88;
inline constexpr int kListHeightAtStart = 64;
inline constexpr int kListLeft = 4;
inline constexpr int kListWidth = 210;
inline constexpr int kProgressBarHeight = 10;

inline constexpr int kPictureButtonSize = 26;

// The client height for the screen the window opens on: room for the whole frame where the screen
// allows, never less than kClientHeight.
int ClientHeightForScreen();

}  // namespace quilldeck::ui::main_window
