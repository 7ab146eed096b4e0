/*
 * Writes pictures as timed display sets of a presentation graphics stream. AddPicture checks and
 * codes the objects, works out when decoding must begin, clears the previous picture if it ends
 * earlier, and writes a new epoch; Finish clears the last one. Pictures go in by rising start
 * time, because busy_until_ carries the end of the last set forward and a set is not decoded
 * before it. The Write methods each emit one segment, framed by BeginSegment and EndSegment, and
 * windows_ and coded_ hand the current objects to them.
 */
#include "bluray/pgs_stream_writer.h"

#include <algorithm>
#include <string>

#include "bluray/pgs_run_coder.h"
#include "job/errors.h"

namespace quilldeck::bluray {

namespace {

// The 32-bit time stamps reach 13 hours 15 minutes.
constexpr int64_t kMaxTimestamp = 0xFFFFFFFFLL;

// An object grown to the smallest size the format allows, with clear pixels, kept in the frame.
IndexedObject PaddedObject(const IndexedObject& object, const VideoFormat& format) {
  // The object must lie inside the frame. Near the right or bottom edge the grown object moves
  // back and the pixels shift within it: 3 pixels wide at X 1917 of 1920 becomes 8 wide at 1912,
  // with the pixels at dx = 5. The inner max keeps the clamp's bounds in order for a frame smaller
  // than the object.
  IndexedObject out;
  out.Width = std::max(object.Width, kMinObjectSide);
  out.Height = std::max(object.Height, kMinObjectSide);
  out.X = std::clamp(object.X, 0, std::max(0, format.Width - out.Width));
  out.Y = std::clamp(object.Y, 0, std::max(0, format.Height - out.Height));
  out.Pixels.assign(static_cast<size_t>(out.Width) * out.Height, kTransparentEntry);
  const int dx = object.X - out.X;
  const int dy = object.Y - out.Y;
  for (int y = 0; y < object.Height; ++y)
    std::copy_n(object.Pixels.begin() + static_cast<ptrdiff_t>(y) * object.Width, object.Width,
                out.Pixels.begin() + static_cast<ptrdiff_t>(y + dy) * out.Width + dx);
  return out;
}

std::string SizeText(const IndexedObject& o) {
  return std::to_string(o.Width) + " x " + std::to_string(o.Height);
}

}  // namespace

PgsStreamWriter::PgsStreamWriter(VideoFormat format, std::vector<uint8_t>& out)
    : format_(format), out_(out) {}

// Returns how many clock ticks after `start` the picture appears, 0 when it is on time. The checks
// come before the first write, so a refused picture adds nothing to the stream and leaves the
// previous picture's state as it was; only coded_ has been overwritten.
int64_t PgsStreamWriter::AddPicture(const QuantizedPicture& picture, int64_t start, int64_t end,
                                    bool forced) {
  if (picture.Objects.empty() || static_cast<int>(picture.Objects.size()) > kMaxCompositionObjects)
    throw Error("a Blu-ray picture holds one or two objects");
  if (start < 0 || end <= start || end > kMaxTimestamp)
    throw InputError("times outside what a Blu-ray stream can hold (0 to 13:15:00, end after start)");

  std::vector<Area> windows;
  IndexedObject padded;
  int64_t decoded_bytes = 0;
  int64_t coded_bytes = 0;
  for (const auto& given : picture.Objects) {
    if (given.Pixels.size() != static_cast<size_t>(given.Width) * static_cast<size_t>(given.Height) ||
        given.Width <= 0 || given.Height <= 0)
      throw Error("Blu-ray object without matching pixels");
    // Has to precede the padding, which relies on the object being inside the frame.
    if (given.X < 0 || given.Y < 0 || given.X + given.Width > format_.Width ||
        given.Y + given.Height > format_.Height)
      throw InputError("the picture (" + SizeText(given) + " at " + std::to_string(given.X) + ", " +
                       std::to_string(given.Y) + ") reaches outside the " + std::to_string(format_.Width) +
                       " x " + std::to_string(format_.Height) + " frame");
    if (given.Width > kMaxObjectSide || given.Height > kMaxObjectSide)
      throw InputError("the picture (" + SizeText(given) + ") is larger than a Blu-ray object can be (" +
                       std::to_string(kMaxObjectSide) + " x " + std::to_string(kMaxObjectSide) + ")");
    const bool small = given.Width < kMinObjectSide || given.Height < kMinObjectSide;
    // Both arms are lvalues, so the reference binds without copying the pixels. `padded` is
    // declared outside the loop and is reused by the next small object.
    const IndexedObject& object = small ? padded = PaddedObject(given, format_) : given;
    const Area area{object.X, object.Y, object.Width, object.Height};
    // Tested on the grown areas, since padding can make neighbours collide: objects 4 wide at X 0
    // and X 5 grow to cover 0 to 7 and 5 to 12.
    for (const auto& w : windows)
      if (w.Overlaps(area)) throw Error("the two blocks of a Blu-ray picture overlap");
    // The area is pushed at the end of the pass, so windows.size() is still this object's index, 0
    // or 1. Clearing the buffer keeps its capacity for the next picture.
    std::vector<uint8_t>& rows = coded_[windows.size()];
    rows.clear();
    EncodeObject(object, rows);
    const int64_t data_length = kObjectSizeFieldBytes + static_cast<int64_t>(rows.size());
    decoded_bytes += area.Pixels();
    coded_bytes += data_length;
    if (data_length > kMaxObjectDataLength)
      throw InputError("the picture codes to " + std::to_string(data_length) +
                       " bytes, more than a Blu-ray object holds");
    windows.push_back(area);
  }
  if (decoded_bytes > kDecodedObjectBufferBytes)
    throw InputError("the picture needs " + std::to_string(decoded_bytes) +
                     " bytes of a player's object buffer, which holds " +
                     std::to_string(kDecodedObjectBufferBytes));
  if (coded_bytes > kCodedDataBufferBytes)
    throw InputError("the picture codes to " + std::to_string(coded_bytes) +
                     " bytes, more than a player's coded data buffer holds (" +
                     std::to_string(kCodedDataBufferBytes) + ")");

  const SetTiming timing = TimeDisplaySet(format_.Width, format_.Height, true, windows, true);
  if (std::max(start - timing.Duration, busy_until_) + timing.Duration > kMaxTimestamp)
    throw InputError("times outside what a Blu-ray stream can hold (0 to 13:15:00)");
  // Clear the picture on screen at its end, unless this one replaces it first. An epoch start wipes the
  // plane when its decoding begins, so the clear comes no later than that.
  if (showing_ && shown_end_ < start) {
    // With a decoding time of 5000 ticks and a picture ending at 90000, a next start of 180000
    // leaves the clear at 90000, while a next start of 92000 pulls it forward to 87000. If the
    // decoder is still busy then, no clear is written and the epoch start does the wiping.
    const int64_t clear_at = std::min(shown_end_, start - timing.Duration);
    if (clear_at > busy_until_) WriteClearSet(clear_at);
  }
  // Read busy_until_ only now, as the clear set may have moved it. Busy until 90000, a start of
  // 93000 that needs 5000 ticks begins decoding at 90000 instead of 88000, appears at 95000 and
  // returns 2000.
  const int64_t dts = std::max(start - timing.Duration, busy_until_);
  const int64_t pts = dts + timing.Duration;
  // Set after the clear set, which still has to name the previous picture's windows.
  windows_ = windows;
  WriteShowSet(picture, pts, dts, timing, forced);
  showing_ = true;
  // A late picture may appear after its own end; it then stays for at least one tick, so its end
  // remains after its start.
  shown_end_ = std::max(end, pts + 1);
  busy_until_ = pts;
  return pts - start;
}

// Call after the last picture, or nothing takes it off the screen. A second call writes nothing.
void PgsStreamWriter::Finish() {
  if (showing_) WriteClearSet(shown_end_);
  showing_ = false;
}

// Expects windows_ and coded_ to describe this picture, index by index. The windows are stamped
// earlier than the composition by the time it takes to transfer them all.
void PgsStreamWriter::WriteShowSet(const QuantizedPicture& picture, int64_t pts, int64_t dts,
                                   const SetTiming& timing, bool forced) {
  WriteComposition(pts, dts, kCompositionEpochStart, windows_, forced);
  int64_t drawing = 0;
  for (const auto& w : windows_) drawing += TransferTicks(w.Pixels());
  WriteWindows(pts - drawing, dts);
  WritePalette(dts, dts, picture.Colors);
  // The objects decode one after another, each starting where the one before ended. With dts 1000
  // and decoded offsets 300 and 500, object 0 runs from 1000 to 1300, object 1 from 1300 to 1500,
  // and the end segment is stamped 1500.
  int64_t object_dts = dts;
  for (size_t i = 0; i < windows_.size(); ++i) {
    const int64_t object_pts = dts + timing.ObjectDecoded[i];
    WriteObject(object_pts, object_dts, static_cast<uint16_t>(i), windows_[i], coded_[i]);
    object_dts = object_pts;
  }
  WriteEnd(object_dts, object_dts);
}

// Repeats the windows with a composition of no objects, so it needs neither palette nor object
// data. If the decoder is busy the clear slips: wanted at 90000 with a duration of 400 and busy
// until 89800, it is shown at 90200.
void PgsStreamWriter::WriteClearSet(int64_t at) {
  const SetTiming timing = TimeDisplaySet(format_.Width, format_.Height, false, windows_, false);
  const int64_t dts = std::max(at - timing.Duration, busy_until_);
  const int64_t pts = std::max(at, dts + timing.Duration);
  WriteComposition(pts, dts, kCompositionNormal, {}, false);
  WriteWindows(pts, dts);
  WriteEnd(dts, dts);
  showing_ = false;
  busy_until_ = pts;
}

// Object i is placed in window i; these ids must match the order in which WriteWindows and
// WriteShowSet number them. An empty list shows nothing.
void PgsStreamWriter::WriteComposition(int64_t pts, int64_t dts, uint8_t state,
                                       const std::vector<Area>& objects, bool forced) {
  const size_t seg = BeginSegment(kSegmentComposition, pts, dts);
  Put16(static_cast<uint32_t>(format_.Width));                          // video width
  Put16(static_cast<uint32_t>(format_.Height));                         // video height
  Put8(static_cast<uint8_t>(static_cast<uint8_t>(format_.Rate) << 4));  // frame rate
  // Show and clear sets draw from the same counter, and Put16 stores its low 16 bits.
  Put16(composition_number_++);                                         // composition number
  Put8(state);                                                          // composition state
  Put8(kPaletteUpdateNone);                                             // palette update flag
  Put8(0);                                                              // palette id
  Put8(static_cast<uint8_t>(objects.size()));                           // number of composition objects
  for (size_t i = 0; i < objects.size(); ++i) {
    Put16(static_cast<uint32_t>(i));             // object id
    Put8(static_cast<uint8_t>(i));               // window id
    Put8(forced ? kObjectForced : 0);            // cropped and forced flags
    Put16(static_cast<uint32_t>(objects[i].X));  // horizontal position
    Put16(static_cast<uint32_t>(objects[i].Y));  // vertical position
  }
  EndSegment(seg);
}

void PgsStreamWriter::WriteWindows(int64_t pts, int64_t dts) {
  const size_t seg = BeginSegment(kSegmentWindow, pts, dts);
  Put8(static_cast<uint8_t>(windows_.size()));  // number of windows
  for (size_t i = 0; i < windows_.size(); ++i) {
    Put8(static_cast<uint8_t>(i));                     // window id
    Put16(static_cast<uint32_t>(windows_[i].X));       // horizontal position
    Put16(static_cast<uint32_t>(windows_[i].Y));       // vertical position
    Put16(static_cast<uint32_t>(windows_[i].Width));   // width
    Put16(static_cast<uint32_t>(windows_[i].Height));  // height
  }
  EndSegment(seg);
}

// An entry takes five bytes, so even 256 of them make 1282 bytes with the two ids and fit one
// segment.
void PgsStreamWriter::WritePalette(int64_t pts, int64_t dts, const Palette& palette) {
  const size_t seg = BeginSegment(kSegmentPalette, pts, dts);
  Put8(0);  // palette id
  Put8(0);  // palette version: each epoch has one palette
  auto entry = [&](int index) {
    const PaletteEntry& e = palette.Entries[index];
    Put8(static_cast<uint8_t>(index));
    Put8(e.Y);
    Put8(e.Cr);
    Put8(e.Cb);
    Put8(e.Alpha);
  };
  for (int i = 0; i < palette.Count; ++i) entry(i);
  // Count leaves this entry out, so it is written separately; the clear pixels and the padding
  // name it.
  entry(kTransparentEntry);
  EndSegment(seg);
}

void PgsStreamWriter::WriteObject(int64_t pts, int64_t dts, uint16_t id, const Area& object,
                                  const std::vector<uint8_t>& coded) {
  // The object data (width, height, rows) in as many segments as needed; the first also carries the
  // data length, and the sequence flags mark the first and the last.
  const size_t total = kObjectSizeFieldBytes + coded.size();
  // Counts object data including the four size bytes, which are not in `coded`; hence the offsets
  // of 4 below. For 100000 bytes the first segment has room for 65528, that is 65524 coded bytes,
  // and the second takes the other 34472 from offset 65524.
  size_t done = 0;
  bool first = true;
  while (first || done < total) {
    const size_t room = kMaxSegmentPayload - kObjectHeaderBytes - (first ? kObjectDataLengthBytes : 0);
    const size_t n = std::min(room, total - done);
    const bool last = done + n == total;
    const size_t seg = BeginSegment(kSegmentObject, pts, dts);
    Put16(id);                                                                              // object id
    Put8(0);                                                                                // object version
    // An object that fits one segment carries both flags.
    Put8(static_cast<uint8_t>((first ? kSequenceFirst : 0) | (last ? kSequenceLast : 0)));  // sequence
    size_t from = 0;
    size_t count = n;
    if (first) {
      Put24(static_cast<uint32_t>(total));          // object data length
      Put16(static_cast<uint32_t>(object.Width));   // width
      Put16(static_cast<uint32_t>(object.Height));  // height
      count -= kObjectSizeFieldBytes;
    } else {
      from = done - kObjectSizeFieldBytes;
    }
    out_.insert(out_.end(), coded.begin() + static_cast<ptrdiff_t>(from),
                coded.begin() + static_cast<ptrdiff_t>(from + count));
    EndSegment(seg);
    done += n;
    first = false;
  }
}

void PgsStreamWriter::WriteEnd(int64_t pts, int64_t dts) {
  EndSegment(BeginSegment(kSegmentEnd, pts, dts));
}

// Returns an offset, not a pointer, because out_ may reallocate as the payload is added.
size_t PgsStreamWriter::BeginSegment(uint8_t type, int64_t pts, int64_t dts) {
  const size_t start = out_.size();
  Put8(kMagic[0]);
  Put8(kMagic[1]);
  const auto stamp32 = [&](int64_t t) {
    Put16(static_cast<uint32_t>(t >> 16) & 0xFFFF);
    Put16(static_cast<uint32_t>(t) & 0xFFFF);
  };
  stamp32(pts);  // presentation time stamp
  stamp32(dts);  // decoding time stamp
  Put8(type);    // segment type
  Put16(0);      // segment size, patched by EndSegment
  return start;
}

// The size is everything from the header to the end of out_, so segments cannot be nested. Its two
// bytes sit at 11 and 12, after magic, time stamps and type; the payload must not exceed 65535
// bytes.
void PgsStreamWriter::EndSegment(size_t start) {
  const size_t size = out_.size() - start - kSegmentHeaderBytes;
  out_[start + 11] = static_cast<uint8_t>(size >> 8);
  out_[start + 12] = static_cast<uint8_t>(size & 0xFF);
}

// High byte first; bits above the low 16 are dropped.
void PgsStreamWriter::Put16(uint32_t v) {
  out_.push_back(static_cast<uint8_t>(v >> 8));
  out_.push_back(static_cast<uint8_t>(v));
}

// High byte first as well: 100000 is written as 01 86 A0.
void PgsStreamWriter::Put24(uint32_t v) {
  out_.push_back(static_cast<uint8_t>(v >> 16));
  Put16(v & 0xFFFF);
}

}  // namespace quilldeck::bluray
