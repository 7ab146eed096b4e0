// The help text written beside the pair after a complete run.
#pragma once

#include <string>

#include "vobsub/palette.h"

namespace quilldeck {

std::string IfoDownloadUrl();
std::string MuxToolUrl();

// CR LF between lines, none after the last.
std::string HelpText(const DrawingColors& colors, const std::string& idx_name, const std::string& sub_name,
                     const std::string& help_name);

}  // namespace quilldeck
