// A small reader of presentation graphics streams for the tests and the fuzz entry, written from the
// format's description rather than from the writer: it splits a stream into display sets, joins and
// decodes the objects, and checks every rule a player relies on (segment sizes, sequence flags, object
// and window limits, buffers per epoch, and the decoder model's time stamps). A broken rule throws
// PgsFault naming it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bluray/pgs_decoder_model.h"
#include "bluray/pgs_format.h"
#include "bluray/pgs_palette.h"

namespace quilldeck::bluray::test {

// Reads a stream back in two passes. ReadPgs walks the segments in order, cuts each out by its
// declared size, and gathers them into one current set and one pending object; an object is
// expanded by detail::DecodeRows when its last segment arrives, and a set joins the result at its
// end segment. CheckDecoderModel then takes the finished list and tests what spans several
// segments or sets: placement, palette use, buffer totals and timing. It relies on facts the first
// pass has established, such as window ids that equal their index. Either pass stops at the first
// fault, so a caller gets no partial result.
struct PgsFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// X and Y are positions in the frame, not offsets within the window. WindowId serves as an index
// into the set's Windows, and ObjectId is matched against the objects of the same set.
struct ReadCompositionObject {
  int ObjectId = 0;
  int WindowId = 0;
  uint8_t Flags = 0;
  int X = 0;
  int Y = 0;
};

struct ReadObject {
  int Id = 0;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
  int64_t Pts = 0;
  int64_t Dts = 0;
  int Segments = 0;
  // Declared length of the joined data; it includes the four bytes of width and height ahead of
  // the rows.
  int64_t CodedBytes = 0;
};

// Pts and Dts come from the composition segment and EndPts from the end segment; objects keep
// their own stamps.
struct ReadSet {
  int64_t Pts = 0;
  int64_t Dts = 0;
  int Width = 0;
  int Height = 0;
  uint8_t RateByte = 0;
  int Number = 0;
  uint8_t State = 0;
  std::vector<ReadCompositionObject> Composition;
  std::vector<Area> Windows;
  // Holds just the entries sent in this set. Nothing carries over from the set before, because
  // each composition starts from an empty ReadSet.
  std::map<int, PaletteEntry> Palette;
  std::vector<ReadObject> Objects;
  int64_t EndPts = 0;
};

namespace detail {

// A cursor over borrowed bytes, which must outlive it. Reads check the remaining length first, so
// pos_ never passes the end and Left() cannot wrap below zero.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  size_t Left() const { return data_.size() - pos_; }
  // Big-endian, for n up to 4: the bytes 07 80 give 0x0780, or 1920. A failed read throws before
  // it moves the cursor.
  uint32_t Get(int n, const char* what) {
    if (Left() < static_cast<size_t>(n)) throw PgsFault(std::string("stream ends inside ") + what);
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | data_[pos_++];
    return v;
  }
  // The result is a view into the same bytes, not a copy.
  std::span<const uint8_t> Take(size_t n, const char* what) {
    if (Left() < n) throw PgsFault(std::string("stream ends inside ") + what);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Expands the run code row by row into one palette entry per pixel. For example 00 C0 40 FF has
// both flag bits set in C0, takes its length from 40 and gives 64 pixels of entry FF.
inline std::vector<uint8_t> DecodeRows(std::span<const uint8_t> code, int width, int height) {
  std::vector<uint8_t> pixels;
  // ReadPgs checks both sides before it calls this, so a damaged size field cannot ask for an
  // unbounded reservation.
  pixels.reserve(static_cast<size_t>(width) * height);
  size_t i = 0;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    for (;;) {
      if (i >= code.size()) throw PgsFault("object rows end early");
      const uint8_t b = code[i++];
      int length = 1;
      uint8_t entry = b;
      // Zero is the escape byte, so a single pixel of entry 0 cannot stand for itself and is
      // written as the run 00 01.
      if (b == 0) {
        if (i >= code.size()) throw PgsFault("object rows end inside a run");
        const uint8_t f = code[i++];
        if (f == 0) break;  // end of line
        // Six bits of length, or fourteen when bit 0x40 brings in another byte: 00 47 80 is 7 *
        // 256 + 128 = 1920 pixels. Without bit 0x80 no entry byte follows and the run is of entry
        // 0.
        length = f & 0x3F;
        if (f & 0x40) {
          if (i >= code.size()) throw PgsFault("object rows end inside a run");
          length = (length << 8) | code[i++];
        }
        entry = 0;
        if (f & 0x80) {
          if (i >= code.size()) throw PgsFault("object rows end inside a run");
          entry = code[i++];
        }
        // Catches codes such as 00 40 00 or 00 80 23; the plain 00 00 has already left the loop as
        // the end of the line.
        if (length == 0) throw PgsFault("run of no pixels");
      }
      x += length;
      // Tested before the insert, so a run can neither spill into the next row nor grow the pixels
      // past the object's size.
      if (x > width) throw PgsFault("row " + std::to_string(y) + " longer than the object");
      pixels.insert(pixels.end(), static_cast<size_t>(length), entry);
    }
    // Rows end only at their end-of-line code, so even a row that is already full needs its 00 00.
    if (x != width) throw PgsFault("row " + std::to_string(y) + " shorter than the object");
  }
  if (i != code.size()) throw PgsFault("bytes after the object's last row");
  return pixels;
}

}  // namespace detail

// Every display set of a stream, objects decoded; structural rules checked.
inline std::vector<ReadSet> ReadPgs(std::span<const uint8_t> stream) {
  detail::Bytes in(stream);
  std::vector<ReadSet> sets;
  ReadSet current;
  bool in_set = false;
  std::vector<uint8_t> object_data;
  // -1 means that no object is open. The sign is needed because a declared length of 0 still opens
  // one.
  int64_t object_length = -1;
  ReadObject pending;
  while (in.Left() > 0) {
    if (in.Get(1, "magic") != kMagic[0] || in.Get(1, "magic") != kMagic[1])
      throw PgsFault("segment without PG");
    const int64_t pts = in.Get(4, "PTS");
    const int64_t dts = in.Get(4, "DTS");
    const uint8_t type = static_cast<uint8_t>(in.Get(1, "type"));
    const uint32_t size = in.Get(2, "size");
    if (dts > pts) throw PgsFault("segment decoded after it is presented");
    // A reader of its own for the payload: a field that runs past the declared size throws instead
    // of eating into the next segment.
    detail::Bytes p(in.Take(size, "segment"));
    if (type != kSegmentComposition && !in_set) throw PgsFault("segment outside a display set");
    switch (type) {
      case kSegmentComposition: {
        if (in_set) throw PgsFault("composition inside a display set");
        in_set = true;
        // The last end segment moved the old set away, so the record is rebuilt whole rather than
        // field by field.
        current = ReadSet{};
        current.Pts = pts;
        current.Dts = dts;
        current.Width = static_cast<int>(p.Get(2, "PCS"));
        current.Height = static_cast<int>(p.Get(2, "PCS"));
        current.RateByte = static_cast<uint8_t>(p.Get(1, "PCS"));
        current.Number = static_cast<int>(p.Get(2, "PCS"));
        current.State = static_cast<uint8_t>(p.Get(1, "PCS"));
        if (p.Get(1, "PCS") != kPaletteUpdateNone) throw PgsFault("palette-only update");
        p.Get(1, "PCS");  // palette id
        const int n = static_cast<int>(p.Get(1, "PCS"));
        if (n > kMaxCompositionObjects) throw PgsFault("more than two composition objects");
        for (int i = 0; i < n; ++i) {
          ReadCompositionObject o;
          o.ObjectId = static_cast<int>(p.Get(2, "PCS object"));
          o.WindowId = static_cast<int>(p.Get(1, "PCS object"));
          o.Flags = static_cast<uint8_t>(p.Get(1, "PCS object"));
          o.X = static_cast<int>(p.Get(2, "PCS object"));
          o.Y = static_cast<int>(p.Get(2, "PCS object"));
          // Cropping adds eight bytes to the entry. Their values are dropped, and the placement
          // check later uses the object's full size.
          if (o.Flags & kObjectCropped) p.Take(8, "crop");
          current.Composition.push_back(o);
        }
        if (p.Left()) throw PgsFault("bytes after the composition");
        break;
      }
      case kSegmentWindow: {
        const int n = static_cast<int>(p.Get(1, "WDS"));
        if (n > kMaxWindows) throw PgsFault("more than two windows");
        for (int i = 0; i < n; ++i) {
          // Requiring id and position to agree is what lets a composition's WindowId index the
          // windows directly.
          if (static_cast<int>(p.Get(1, "WDS")) != i) throw PgsFault("window ids out of order");
          Area a;
          a.X = static_cast<int>(p.Get(2, "WDS"));
          a.Y = static_cast<int>(p.Get(2, "WDS"));
          a.Width = static_cast<int>(p.Get(2, "WDS"));
          a.Height = static_cast<int>(p.Get(2, "WDS"));
          current.Windows.push_back(a);
        }
        if (p.Left()) throw PgsFault("bytes after the windows");
        break;
      }
      case kSegmentPalette: {
        p.Get(2, "PDS");  // id, version
        // After id and version come entries of five bytes: number, Y, Cr, Cb and alpha. 202
        // entries make a payload of 2 + 1010 bytes.
        if (p.Left() % 5) throw PgsFault("palette entries of the wrong size");
        while (p.Left()) {
          const int id = static_cast<int>(p.Get(1, "PDS"));
          PaletteEntry e;
          e.Y = static_cast<uint8_t>(p.Get(1, "PDS"));
          e.Cr = static_cast<uint8_t>(p.Get(1, "PDS"));
          e.Cb = static_cast<uint8_t>(p.Get(1, "PDS"));
          e.Alpha = static_cast<uint8_t>(p.Get(1, "PDS"));
          // The map belongs to the set, so a repeat is caught even when the two definitions sit in
          // different palette segments.
          if (!current.Palette.emplace(id, e).second) throw PgsFault("palette entry defined twice");
        }
        break;
      }
      case kSegmentObject: {
        const int id = static_cast<int>(p.Get(2, "ODS"));
        p.Get(1, "ODS");  // version
        const uint8_t flags = static_cast<uint8_t>(p.Get(1, "ODS"));
        // First and last are tested separately, since an object that fits into one segment carries
        // both flags.
        if (flags & kSequenceFirst) {
          if (object_length >= 0) throw PgsFault("object started before the last one ended");
          object_length = p.Get(3, "ODS");
          object_data.clear();
          pending = ReadObject{};
          pending.Id = id;
          pending.Pts = pts;
          pending.Dts = dts;
        } else if (object_length < 0 || id != pending.Id) {
          throw PgsFault("object continued without its first segment");
        } else if (pts != pending.Pts || dts != pending.Dts) {
          throw PgsFault("segments of one object with different time stamps");
        }
        ++pending.Segments;
        auto rest = p.Take(p.Left(), "ODS");
        object_data.insert(object_data.end(), rest.begin(), rest.end());
        if (flags & kSequenceLast) {
          // Compared only at the last segment, because the length declared in the first covers the
          // joined data of them all.
          if (static_cast<int64_t>(object_data.size()) != object_length)
            throw PgsFault("object data length does not match its segments");
          if (object_data.size() < 4) throw PgsFault("object without a size");
          pending.Width = (object_data[0] << 8) | object_data[1];
          pending.Height = (object_data[2] << 8) | object_data[3];
          // Must come before DecodeRows, which takes these sizes as given.
          if (pending.Width < kMinObjectSide || pending.Height < kMinObjectSide ||
              pending.Width > kMaxObjectSide || pending.Height > kMaxObjectSide)
            throw PgsFault("object size outside 8..4096");
          pending.CodedBytes = object_length;
          pending.Pixels =
              detail::DecodeRows(std::span(object_data).subspan(4), pending.Width, pending.Height);
          current.Objects.push_back(std::move(pending));
          object_length = -1;
        }
        break;
      }
      case kSegmentEnd:
        if (size != 0) throw PgsFault("end segment with a payload");
        // Without this an object could go on into the next display set, as its state lives outside
        // the current set.
        if (object_length >= 0) throw PgsFault("display set ends inside an object");
        current.EndPts = pts;
        sets.push_back(std::move(current));
        in_set = false;
        break;
      default:
        throw PgsFault("unknown segment type " + std::to_string(type));
    }
  }
  if (in_set) throw PgsFault("stream ends inside a display set");
  return sets;
}

// The rules between sets: a picture in the frame and its windows, palette entries defined, buffers per
// epoch, and time stamps that give the decoder the time its model needs.
inline void CheckDecoderModel(const std::vector<ReadSet>& sets) {
  // Both totals only grow until the next epoch start; an object counts even after a later set
  // stops showing it.
  int64_t decoded_in_epoch = 0;
  int64_t coded_in_epoch = 0;
  int64_t last_pts = -1;
  int64_t object_decoder_free = 0;
  bool epoch = false;
  for (const auto& set : sets) {
    if (set.Pts <= last_pts) throw PgsFault("compositions not in presentation order");
    // Equality is allowed: decoding may begin at the very tick the previous set appears. The
    // starting value of -1 lets a first set at time 0 pass.
    if (set.Dts < last_pts) throw PgsFault("set decoded before the previous one is shown");
    last_pts = set.Pts;
    if (set.State == kCompositionEpochStart) {
      decoded_in_epoch = coded_in_epoch = 0;
      epoch = true;
    }
    if (!epoch) throw PgsFault("stream does not start with an epoch start");
    for (size_t i = 0; i < set.Windows.size(); ++i) {
      const Area& w = set.Windows[i];
      if (w.X + w.Width > set.Width || w.Y + w.Height > set.Height)
        throw PgsFault("window outside the frame");
      for (size_t j = 0; j < i; ++j)
        if (w.Overlaps(set.Windows[j])) throw PgsFault("windows overlap");
    }
    std::vector<Area> windows_with_objects;
    for (const auto& o : set.Objects) {
      decoded_in_epoch += int64_t(o.Width) * o.Height;
      coded_in_epoch += o.CodedBytes;
      // Objects are decoded one at a time. The free time is not reset between sets or epochs, so
      // the order is checked across the whole stream.
      if (o.Dts < object_decoder_free) throw PgsFault("object decoding overlaps the previous object");
      if (o.Pts - o.Dts < ObjectDecodeTicks(int64_t(o.Width) * o.Height))
        throw PgsFault("object given less time than its decoding takes");
      object_decoder_free = o.Pts;
      if (o.Pts > set.Pts) throw PgsFault("object decoded after its composition is shown");
      // Looks only at this set's palette; the transparent entry may be used without a definition.
      for (uint8_t px : o.Pixels)
        if (px != kTransparentEntry && !set.Palette.contains(px))
          throw PgsFault("pixel of an undefined entry");
    }
    if (decoded_in_epoch > kDecodedObjectBufferBytes) throw PgsFault("decoded object buffer overflows");
    if (coded_in_epoch > kCodedDataBufferBytes) throw PgsFault("coded data buffer overflows");
    for (const auto& c : set.Composition) {
      if (c.WindowId >= static_cast<int>(set.Windows.size())) throw PgsFault("composition names no window");
      const ReadObject* object = nullptr;
      for (const auto& o : set.Objects)
        if (o.Id == c.ObjectId) object = &o;
      if (!object) throw PgsFault("composition names an object the set does not carry");
      const Area& w = set.Windows[c.WindowId];
      if (c.X < w.X || c.Y < w.Y || c.X + object->Width > w.X + w.Width ||
          c.Y + object->Height > w.Y + w.Height)
        throw PgsFault("object outside its window");
      windows_with_objects.push_back(w);
    }
    // A set that shows objects is timed by the windows they lie in, one per composition object. A
    // clearing set has none, so all its windows count.
    const SetTiming need = TimeDisplaySet(set.Width, set.Height, set.State == kCompositionEpochStart,
                                          set.Composition.empty() ? set.Windows : windows_with_objects,
                                          !set.Composition.empty());
    if (set.Pts - set.Dts < need.Duration)
      throw PgsFault("composition shown before the decoder can finish it");
  }
}

}  // namespace quilldeck::bluray::test
