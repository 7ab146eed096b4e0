// Writes a presentation graphics stream picture by picture. Each picture is its own epoch: one display set
// that starts the epoch and shows it (PCS, WDS, PDS, ODS..., END), and one that clears the screen (PCS
// without objects, WDS, END) at the cue's end, or none when the next picture comes first and replaces it.
// Time stamps follow the decoder model (pgs_decoder_model.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bluray/bluray_picture.h"
#include "bluray/pgs_decoder_model.h"
#include "bluray/pgs_format.h"
#include "bluray/pgs_palette.h"

namespace quilldeck::bluray {

struct VideoFormat {
  int Width = 1920;
  int Height = 1080;
  FrameRate Rate = FrameRate::k23_976;
};

// Milliseconds to 90 kHz ticks.
constexpr int64_t TicksFromMs(int64_t ms) {
  return ms * (kClockHz / 1000);
}

class PgsStreamWriter {
 public:
  // Segments are appended to `out`; the caller may write its bytes away and clear it between pictures.
  PgsStreamWriter(VideoFormat format, std::vector<uint8_t>& out);

  // Shows `picture` from `start` to `end` (ticks); pictures come in order of their start. The objects
  // must lie in the frame and not overlap; one smaller than 8 x 8 pixels is padded with clear pixels.
  // Throws InputError, leaving the stream as it was, for a picture a player could not hold (object size,
  // decoded or coded buffer of an epoch) or times beyond the 32-bit clock. Returns how many ticks
  // after `start` the picture shows (0 unless the previous picture left the decoder too little time).
  int64_t AddPicture(const QuantizedPicture& picture, int64_t start, int64_t end, bool forced);

  // Writes the last clearing set.
  void Finish();

 private:
  // Shows the objects coded in coded_, in the windows of windows_.
  void WriteShowSet(const QuantizedPicture& picture, int64_t pts, int64_t dts, const SetTiming& timing,
                    bool forced);
  void WriteClearSet(int64_t at);
  void WriteComposition(int64_t pts, int64_t dts, uint8_t state, const std::vector<Area>& objects,
                        bool forced);
  void WriteWindows(int64_t pts, int64_t dts);
  void WritePalette(int64_t pts, int64_t dts, const Palette& palette);
  void WriteObject(int64_t pts, int64_t dts, uint16_t id, const Area& object,
                   const std::vector<uint8_t>& coded);
  void WriteEnd(int64_t pts, int64_t dts);
  size_t BeginSegment(uint8_t type, int64_t pts, int64_t dts);
  void EndSegment(size_t start);
  void Put8(uint8_t v) { out_.push_back(v); }
  void Put16(uint32_t v);
  void Put24(uint32_t v);

  VideoFormat format_;
  std::vector<uint8_t>& out_;
  uint16_t composition_number_ = 0;
  std::vector<Area> windows_;  // of the picture on screen, one for each of its objects
  std::array<std::vector<uint8_t>, kMaxCompositionObjects> coded_;  // the coded rows of its objects
  bool showing_ = false;
  int64_t shown_end_ = 0;   // when the picture on screen should be cleared
  int64_t busy_until_ = 0;  // the last PTS written: the next set starts decoding no earlier
};

}  // namespace quilldeck::bluray
