// A subtitle to Blu-ray: every line drawn at the frame's size with smooth edges (render/hd_renderer),
// quantised into its palette and written as one presentation graphics stream (NAME.sup) or as BDN XML
// with a PNG per event (a folder).
#pragma once

#include <string>
#include <string_view>

#include "bluray/pgs_stream_writer.h"
#include "job/conversion_settings.h"
#include "job/user_feedback.h"
#include "render/renderer.h"
#include "subtitle/subtitle.h"

namespace quilldeck::bluray {

enum class BlurayFormat { kSup, kBdn };

struct BlurayJob {
  BlurayFormat Format = BlurayFormat::kSup;
  VideoFormat Video;
  bool Forced = false;
  std::string Output;    // NAME.sup, or the BDN folder
  std::string Title;     // BDN: the name of the pictures and of the title
  std::string Language;  // BDN: the language code
};

// The frame of a resolution (1080, 720, 576 or 480 lines); throws InputError for any other.
VideoFormat VideoFormatFor(int lines, FrameRate rate);
// The frame-rate code of an --fps text (23.976, 24, 25, 29.97, 30, 50, 59.94); throws InputError.
FrameRate FrameRateFromText(std::string_view text);

// Draws and writes every line of `subtitle`; cues that share the screen are drawn together. A line that
// cannot be drawn or stored throws InputError naming it; the output is then not left behind half
// written (the .sup is replaced only once complete). Returns how many lines were written.
int WriteBluray(const TSubtitle& subtitle, const ConversionSettings& settings, const BlurayJob& job,
                Renderer& renderer, UserFeedback& feedback);

// Draws an SSA/ASS script (UTF-8) with libass at the frame's size and writes it: the timeline cut at every
// event's start and end, each stretch drawn as it looks at its middle, neighbours that look the same as one
// picture. A picture that cannot be stored throws InputError naming `name` and its time. Returns how many
// pictures were written.
int WriteBlurayScript(std::string_view script, std::string_view name, const ConversionSettings& settings,
                      const BlurayJob& job, UserFeedback& feedback);

}  // namespace quilldeck::bluray
