/*
 * Converts a script in two passes over its pictures. All of them are rendered first, because the
 * shared palette depends on every picture and the writer takes that palette when it is created.
 * Each picture is then reduced to four colours and added to the pair, and Finish and WriteHelp
 * close the run. A script without pictures still goes through both and returns 0.
 */
#include "vobsub/ass_conversion.h"

#include <vector>

#include "render/ass_renderer.h"
#include "vobsub/ass_colors.h"
#include "vobsub/convertible_check.h"
#include "vobsub/index_file.h"
#include "vobsub/ps_packer.h"

namespace quilldeck {

int WriteAssPair(const ConversionSettings& settings, std::string_view script, std::string_view name,
                 const PairNames& names, UserFeedback& feedback) {
  AssFrame frame;
  frame.Height = settings.IsPal() ? 576 : 480;
  frame.Wide = settings.Anamorphic;
  frame.DefaultFont = settings.FontName;
  AssRenderer renderer(script, name, frame);
  const std::string effects = AnimatedEffectsWarning(name, renderer.AnimatedEffects());
  if (!effects.empty()) feedback.ShowMessage(effects);

  const std::vector<AssPicture> pictures = renderer.RenderAll();
  const std::vector<Color> palette = AssPalette(pictures);

  VobSubWriter pair(names, IndexHeaderCommon(settings, palette), {{settings.LanguageCode(), settings.Forced}},
                    palette);
  // One frame serves every picture; ToDvdPicture resizes and refills it each time.
  TLinePicture drawn;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const AssPicture& picture = pictures[i];
    feedback.SetProgress(static_cast<int>(i), static_cast<int>(pictures.size()) - 1);
    const DvdPictureColors colors = ToDvdPicture(picture, palette, frame.Height, drawn);
    const auto start_ms = static_cast<double>(picture.StartMs);
    const double duration_ms = ClampDisplayMs(static_cast<double>(picture.EndMs - picture.StartMs));
    try {
      pair.Add(drawn, start_ms, duration_ms, kAssValueKeys, 0, colors.Unit);
    } catch (const UnitTooLargeError& e) {
      // Names the picture by its start time, the twelve characters from offset 11 of the timestamp
      // line; the throw leaves before Finish.
      throw InputError(std::string(name) + ": the picture at " + TimestampLine(start_ms, 0).substr(11, 12) +
                       " cannot be stored: " + e.what());
    }
  }
  pair.Finish();
  pair.WriteHelp(settings.PaletteFile);
  return static_cast<int>(pictures.size());
}

}  // namespace quilldeck
