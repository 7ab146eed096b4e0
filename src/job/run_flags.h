// Flags that several steps read: the mode of the run and the readiness of the loaded subtitle.
#pragma once

namespace quilldeck {

struct JobFlags {
  // Started with the fifteen parameters: no file dialog, no success message, end after a good run.
  bool CommandLineMode = false;
  // A subtitle is loaded and all its lines passed the width check at least once since the load.
  bool SubtitleReady = false;
  // The most recent line width check found both rows narrow enough.
  bool WidthCheckPassed = false;
};

}  // namespace quilldeck
