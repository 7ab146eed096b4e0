// The VobSub encoder: placed pictures in, a pair out. Each picture becomes one sub-picture unit, its
// program-stream packs go to NAME.sub and its time stamp line to its stream's section of NAME.idx; a
// complete run ends with the help file (and, when asked, the palette file) beside the pair.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/conversion_settings.h"
#include "job/file_io.h"
#include "render/line_layers.h"
#include "render/line_picture.h"
#include "vobsub/palette.h"
#include "vobsub/spu_encoder.h"

namespace quilldeck {

// The files a pair is written as.
struct PairNames {
  std::string Idx, Sub, Help, Palette;
};
// NAME.idx, NAME.sub, NAME.Quilldeck_Help.txt and NAME.palette.yuv for `base` NAME.
PairNames PairNamesOf(const std::string& base);

// One stream of the pair: a section of the index, and the sub-stream 0x20 + its number in the .sub.
struct VobSubStream {
  std::string LanguageCode;
  // The section says "forced subs: ON" and every unit starts with the forced start-display command.
  bool Forced = false;
};

class VobSubWriter {
 public:
  // Creates NAME.idx and NAME.sub (FileError when one cannot be). `index_head` is the index up to the
  // first stream's section (IndexHeaderCommon); `streams` has one stream at least; `palette` holds the
  // entries that the help file lists and the palette file holds.
  VobSubWriter(PairNames names, std::string_view index_head, std::vector<VobSubStream> streams,
               std::span<const Color> palette);
  // Left unfinished by an error: the units added so far are written with their index lines, as far as
  // the files take them, and both files closed without a word (the error that ended the run is the one
  // to tell). No help file.
  ~VobSubWriter();
  VobSubWriter(const VobSubWriter&) = delete;
  VobSubWriter& operator=(const VobSubWriter&) = delete;

  // Codes the picture as a unit of `stream` shown from `start_ms` for `duration_ms` (already within what
  // a unit holds); `colors` give its pixel values, `unit_colors` the palette entries and contrasts they
  // show as. Units go out in the order they are added. UnitTooLargeError, with nothing of the unit
  // written, when nine packs cannot carry it.
  void Add(const TLinePicture& picture, double start_ms, double duration_ms, const DrawingColors& colors,
           int stream = 0, const UnitColors& unit_colors = kFixedUnitColors);
  // The same unit coded straight from layer masks (nothing shows the picture).
  void Add(const TLineLayers& layers, double start_ms, double duration_ms, const DrawingColors& colors,
           int stream = 0);

  // Writes what is gathered and the index, and closes the pair: the end of a complete run and of an
  // aborted one alike.
  void Finish();
  // After Finish, for a complete run: the help file, and the palette file when `palette_file`. Returns
  // the help text.
  std::string WriteHelp(bool palette_file);

 private:
  void AddUnit(double start_ms, int stream);
  void Close();

  PairNames names_;
  std::vector<VobSubStream> streams_;
  // Each stream's section of the index: the first one's went out with the head; the others, time stamp
  // lines included, wait here until Finish.
  std::vector<std::string> sections_;
  std::vector<Color> palette_;
  OutputFile idx_;
  OutputFile sub_;
  bool closed_ = false;
  SubPictureEncoder encoder_;
  // Reused from unit to unit so that a run allocates nothing per subtitle once warmed up.
  std::vector<uint8_t> unit_;
  std::vector<uint8_t> packs_;
  int64_t packs_written_ = 0;
};

}  // namespace quilldeck
