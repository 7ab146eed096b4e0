// quilldeck-cli convert --format sup|bdn: one loaded subtitle written for Blu-ray.
#pragma once

#include <string>

#include "bluray/bluray_run.h"
#include "vobsub/conversion_session.h"

namespace quilldeck {

// Writes the session's loaded subtitle (which passed the width check) as NAME.sup or the folder NAME.bdn
// beside it (or as OutputDir/OutputStem say), forced when the session's settings are. Returns the output's
// name. Throws InputError naming a line that cannot be stored or an output that would overwrite the input.
std::string WriteBlurayOutput(ConversionSession& session, bluray::BlurayFormat format,
                              const bluray::VideoFormat& video);

}  // namespace quilldeck
