// The Blu-ray presentation graphics stream (a raw ".sup" file): its segment types, field values and the
// decoder model's rates and buffer sizes. A stream is a list of display sets; each set is a presentation
// composition (PCS), window definitions (WDS), a palette (PDS), object data (ODS) and an end segment, each
// segment behind a 13-byte header: "PG", the presentation and decoding time stamps on the 90 kHz clock
// (32 bits each) and the segment's type and size.
#pragma once

#include <cstdint>

namespace quilldeck::bluray {

// Segment header.
inline constexpr uint8_t kMagic[2] = {'P', 'G'};
inline constexpr int kSegmentHeaderBytes = 13;  // magic 2, PTS 4, DTS 4, type 1, size 2
inline constexpr int kMaxSegmentPayload = 0xFFFF;

// Segment types.
inline constexpr uint8_t kSegmentPalette = 0x14;      // PDS
inline constexpr uint8_t kSegmentObject = 0x15;       // ODS
inline constexpr uint8_t kSegmentComposition = 0x16;  // PCS
inline constexpr uint8_t kSegmentWindow = 0x17;       // WDS
inline constexpr uint8_t kSegmentEnd = 0x80;          // END of a display set

// Composition states: an epoch start resets the decoder (its buffers and the graphics plane); a normal
// composition changes what is shown within the epoch (here: clears it).
inline constexpr uint8_t kCompositionNormal = 0x00;
inline constexpr uint8_t kCompositionAcquisitionPoint = 0x40;
inline constexpr uint8_t kCompositionEpochStart = 0x80;

inline constexpr uint8_t kPaletteUpdateNone = 0x00;  // the set carries a full composition, not a palette swap

// Composition object flags.
inline constexpr uint8_t kObjectCropped = 0x80;
inline constexpr uint8_t kObjectForced = 0x40;  // shown even when the viewer switched subtitles off

// ODS sequence flags: the object's data may span several segments.
inline constexpr uint8_t kSequenceFirst = 0x80;
inline constexpr uint8_t kSequenceLast = 0x40;
// Each ODS starts with the object id 2, version 1 and sequence flag 1; the first also with the length of
// the object data (3 bytes). The object data are the width 2, the height 2 and the coded rows.
inline constexpr int kObjectHeaderBytes = 4;
inline constexpr int kObjectDataLengthBytes = 3;
inline constexpr int kObjectSizeFieldBytes = 4;
inline constexpr uint32_t kMaxObjectDataLength = 0xFFFFFF;

// Palette: 256 entries of Y, Cr, Cb and alpha; the coded pixels name entries.
inline constexpr int kPaletteEntries = 256;
inline constexpr uint8_t kTransparentEntry = 0xFF;  // never defined opaque: the picture's clear pixels

// Limits of the decoder model.
inline constexpr int kMaxObjectSide = 4096;
inline constexpr int kMinObjectSide = 8;
inline constexpr int kMaxWindows = 2;
inline constexpr int kMaxCompositionObjects = 2;
inline constexpr int kMaxRunLength = 16383;  // 14 bits of the long run codes
// The decoded object buffer holds every object of an epoch as one byte a pixel.
inline constexpr int64_t kDecodedObjectBufferBytes = 4 * 1024 * 1024;
// The coded data buffer holds the object data (ODS payloads) of an epoch.
inline constexpr int64_t kCodedDataBufferBytes = 1024 * 1024;

// Rates of the decoder model in bits a second: the object decoder and the transfer into the graphics
// plane (also the rate at which an epoch start clears the plane).
inline constexpr int64_t kPixelDecodingRate = 128'000'000;
inline constexpr int64_t kPixelTransferRate = 256'000'000;
inline constexpr int64_t kClockHz = 90'000;

// Frame-rate codes of the presentation composition (the upper nibble of its byte).
enum class FrameRate : uint8_t {
  k23_976 = 0x1,
  k24 = 0x2,
  k25 = 0x3,
  k29_97 = 0x4,
  k30 = 0x5,
  k50 = 0x6,
  k59_94 = 0x7,
};

}  // namespace quilldeck::bluray
