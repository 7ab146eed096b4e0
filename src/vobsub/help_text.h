// The help text written beside the pair after a complete run.
#pragma once

#include <span>
#include <string>

#include "vobsub/palette.h"

namespace quilldeck {

std::string IfoDownloadUrl();
std::string MuxToolUrl();

// CR LF between lines, none after the last.
std::string HelpText(const DrawingColors& colors, const std::string& idx_name, const std::string& sub_name,
                     const std::string& help_name);
// The same for a file whose palette has these entries (up to sixteen).
std::string HelpText(std::span<const Color> entries, const std::string& idx_name, const std::string& sub_name,
                     const std::string& help_name);

}  // namespace quilldeck
