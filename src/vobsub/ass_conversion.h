// An SSA/ASS script converted as libass draws it: every stretch of time one picture in its own four of
// the file's sixteen colours, written as a VobSub pair with its help file.
#pragma once

#include <string>
#include <string_view>

#include "job/conversion_settings.h"
#include "job/user_feedback.h"
#include "vobsub/vobsub_writer.h"

namespace quilldeck {

// Draws the script (UTF-8 text of the file `name`) in the settings' frame and aspect and writes the
// pair; the palette file too when the settings ask for it. Effects that a still picture cannot show
// are told once through `feedback`. Returns the number of pictures written. Throws InputError for a
// script libass cannot read or a picture a unit cannot hold, FileError when an output fails.
int WriteAssPair(const ConversionSettings& settings, std::string_view script, std::string_view name,
                 const PairNames& names, UserFeedback& feedback);

}  // namespace quilldeck
