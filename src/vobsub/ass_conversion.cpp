#include "vobsub/ass_conversion.h"

#include <vector>

#include "job/file_io.h"
#include "render/ass_renderer.h"
#include "vobsub/ass_colors.h"
#include "vobsub/convertible_check.h"
#include "vobsub/help_text.h"
#include "vobsub/index_file.h"
#include "vobsub/ps_packer.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {

int WriteAssPair(const ConversionSettings& settings, std::string_view script, std::string_view name,
                 const AssOutputNames& names, UserFeedback& feedback) {
  AssFrame frame;
  frame.Height = settings.IsPal() ? 576 : 480;
  frame.Wide = settings.Anamorphic;
  frame.DefaultFont = settings.FontName;
  AssRenderer renderer(script, name, frame);
  const std::string effects = AnimatedEffectsWarning(name, renderer.AnimatedEffects());
  if (!effects.empty()) feedback.ShowMessage(effects);

  const std::vector<AssPicture> pictures = renderer.RenderAll();
  const std::vector<Color> palette = AssPalette(pictures);

  OutputFile idx(names.Idx);
  idx.Write(IndexHeader(settings, palette));
  OutputFile sub(names.Sub);
  TLinePicture drawn;
  std::vector<uint8_t> unit;
  std::vector<uint8_t> packs;
  int64_t packs_written = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const AssPicture& picture = pictures[i];
    feedback.SetProgress(static_cast<int>(i), static_cast<int>(pictures.size()) - 1);
    const DvdPictureColors colors = ToDvdPicture(picture, palette, frame.Height, drawn);
    const auto start_ms = static_cast<double>(picture.StartMs);
    const double duration_ms = ClampDisplayMs(static_cast<double>(picture.EndMs - picture.StartMs));
    EncodeSubPicture(drawn, kAssValueKeys, duration_ms, unit, settings.Forced, colors.Unit);
    packs.clear();
    int count = 0;
    try {
      count = PackSubPictureUnit(unit, start_ms, packs);
    } catch (const UnitTooLargeError& e) {
      throw InputError(std::string(name) + ": the picture at " + TimestampLine(start_ms, 0).substr(11, 12) +
                       " cannot be stored: " + e.what());
    }
    idx.Write(TimestampLine(start_ms, packs_written * static_cast<int64_t>(kPackSize)));
    sub.Write(packs.data(), packs.size());
    packs_written += count;
  }
  idx.Close();
  sub.Close();
  OutputFile help(names.Help);
  help.Write(HelpText(palette, names.Idx, names.Sub, names.Help));
  help.Close();
  if (settings.PaletteFile) ReplaceFileContents(names.Palette, PaletteFileText(palette));
  return static_cast<int>(pictures.size());
}

}  // namespace quilldeck
