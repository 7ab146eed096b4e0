// A loaded subtitle written for Blu-ray beside itself: quilldeck-cli convert --format sup|bdn and the
// window's Generate both come here.
#pragma once

#include <string>
#include <string_view>

#include "bluray/bluray_run.h"

namespace quilldeck::bluray {

// Writes `subtitle` (which passed the width check) as `output_base`.sup or the folder `output_base`.bdn,
// forced when the settings are. `output_base` is the output's name without its ending. Returns the
// output's name. Throws InputError naming a line that cannot be stored or an output that would overwrite
// the subtitle file.
std::string WriteBlurayOutput(const TSubtitle& subtitle, const ConversionSettings& settings,
                              BlurayFormat format, const VideoFormat& video, const std::string& output_base,
                              Renderer& renderer, UserFeedback& feedback);

// The same for an SSA/ASS script (UTF-8), drawn by libass at the frame's size.
std::string WriteBlurayScriptOutput(std::string_view script, const ConversionSettings& settings,
                                    BlurayFormat format, const VideoFormat& video,
                                    const std::string& output_base, UserFeedback& feedback);

}  // namespace quilldeck::bluray
