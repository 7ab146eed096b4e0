// BDN XML for authoring tools and other encoders: a folder with BDN.xml, which lists every event with its
// in and out timecodes at the film's frame rate, and one PNG with alpha per event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bluray/pgs_palette.h"
#include "bluray/pgs_stream_writer.h"

namespace quilldeck::bluray {

// "HH:MM:SS:FF" at the nominal rate of `rate` (24 for 23.976, 30 for 29.97, 60 for 59.94), counting the
// frames of the real rate; 29.97 and 59.94 drop frame numbers as their timecode does (2 or 4 at each
// minute but every tenth).
std::string Timecode(int64_t ms, FrameRate rate);
bool IsDropFrame(FrameRate rate);
const char* FrameRateText(FrameRate rate);

class BdnWriter {
 public:
  // The PNGs are named `name_stem`_0001.png and so on; nothing is written before the first event.
  BdnWriter(std::string folder, std::string title, std::string language_code, VideoFormat format);

  // Writes the event's PNG: one picture of the area its objects cover.
  void AddEvent(const QuantizedPicture& picture, int64_t start_ms, int64_t end_ms, bool forced);
  // Writes BDN.xml (by rename, so a reader never sees half of it).
  void Finish();

  static constexpr const char* kIndexName = "BDN.xml";

 private:
  struct Event {
    std::string InTc, OutTc, File;
    bool Forced;
    int X, Y, Width, Height;
  };
  std::string folder_;
  std::string title_;
  std::string language_;
  VideoFormat format_;
  std::vector<Event> events_;
};

}  // namespace quilldeck::bluray
