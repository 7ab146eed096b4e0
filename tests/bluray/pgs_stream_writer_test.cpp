// The stream as the test reader sees it: display sets, objects pixel for pixel, the clearing sets, the
// time stamps of the decoder model, and the pictures a player could not hold refused.
#include "bluray/pgs_stream_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "job/errors.h"
#include "pgs_reader.h"
#include "pgs_test_pictures.h"

namespace quilldeck::bluray {
namespace {

using test::CheckDecoderModel;
using test::PatternObject;
using test::Picture;
using test::ReadPgs;
using test::ReadSet;

// The tests feed pictures to a PgsStreamWriter and judge the bytes through the test reader. Most
// go through WriteAndRead, which shows the same objects for each cue, expects no delay, finishes
// the stream and runs ReadPgs and then CheckDecoderModel, so structure and timing are already
// verified when a test's own expectations begin. The tests about late and refused pictures drive
// the writer themselves, because they need AddPicture's return value or its exception. Time stamps
// are in ticks, 90 to the millisecond.
constexpr VideoFormat kHd{1920, 1080, FrameRate::k23_976};

struct Cue {
  int64_t start_ms;
  int64_t end_ms;
};

// An empty object list stands for one bar near the bottom of a 1080p frame. A broken stream rule
// surfaces as a thrown PgsFault, which fails the calling test.
std::vector<ReadSet> WriteAndRead(const std::vector<Cue>& cues, std::vector<IndexedObject> objects = {},
                                  bool forced = false, VideoFormat format = kHd) {
  if (objects.empty()) objects.push_back(PatternObject(400, 900, 1100, 100));
  std::vector<uint8_t> out;
  PgsStreamWriter writer(format, out);
  // AddPicture returns how late the picture will show, in ticks; 0 means exactly at its start.
  for (const auto& c : cues)
    EXPECT_EQ(writer.AddPicture(Picture(objects), TicksFromMs(c.start_ms), TicksFromMs(c.end_ms), forced), 0);
  // Needed before reading: the last picture's clear can be settled only once it is known that no
  // other picture follows.
  writer.Finish();
  auto sets = ReadPgs(out);
  CheckDecoderModel(sets);
  return sets;
}

TEST(PgsStreamWriter, OnePictureIsAnEpochStartAndAClear) {
  const IndexedObject object = PatternObject(400, 900, 1100, 100);
  const auto sets = WriteAndRead({{1000, 3500}}, {object});
  ASSERT_EQ(sets.size(), 2u);
  const ReadSet& show = sets[0];
  EXPECT_EQ(show.Pts, 90'000);
  EXPECT_EQ(show.State, kCompositionEpochStart);
  EXPECT_EQ(show.Width, 1920);
  EXPECT_EQ(show.Height, 1080);
  EXPECT_EQ(show.RateByte, 0x10);
  ASSERT_EQ(show.Composition.size(), 1u);
  EXPECT_EQ(show.Composition[0].X, 400);
  EXPECT_EQ(show.Composition[0].Y, 900);
  EXPECT_EQ(show.Composition[0].Flags, 0);
  ASSERT_EQ(show.Objects.size(), 1u);
  EXPECT_EQ(show.Objects[0].Pixels, object.Pixels);
  EXPECT_EQ(show.Palette.size(), 202u);  // 201 entries and the transparent one
  EXPECT_EQ(show.Palette.at(kTransparentEntry).Alpha, 0);

  const ReadSet& clear = sets[1];
  EXPECT_EQ(clear.Pts, 3500 * 90);
  EXPECT_EQ(clear.State, kCompositionNormal);
  EXPECT_TRUE(clear.Composition.empty());
  EXPECT_EQ(clear.Number, show.Number + 1);
}

// Two cues make four sets when a gap lies between them but three when they touch or overlap. In
// the overlap case the first picture gives way at 2000 ms although its own end is 2500 ms.
TEST(PgsStreamWriter, ClearsAtTheEndOrWhenTheNextPictureComes) {
  // An epoch start at 1080p takes about 70 ms to decode before it shows.
  struct Case {
    const char* name;
    std::vector<Cue> cues;
    std::vector<int64_t> shown_ms;  // PTS of each set, in ms
    std::vector<bool> clears;       // which sets are clears
  };
  const Case cases[] = {
      {"gap: cleared at the end", {{1000, 2000}, {3000, 4000}}, {1000, 2000, 3000, 4000}, {0, 1, 0, 1}},
      {"back to back: the next replaces", {{1000, 2000}, {2000, 3000}}, {1000, 2000, 3000}, {0, 0, 1}},
      {"overlap: the next replaces", {{1000, 2500}, {2000, 3000}}, {1000, 2000, 3000}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sets = WriteAndRead(c.cues);
    ASSERT_EQ(sets.size(), c.shown_ms.size());
    for (size_t i = 0; i < sets.size(); ++i) {
      EXPECT_EQ(sets[i].Pts, c.shown_ms[i] * 90) << i;
      EXPECT_EQ(sets[i].Composition.empty(), c.clears[i]) << i;
    }
  }
}

// The 30 ms gap is shorter than the roughly 70 ms an epoch start needs, so decoding for 2030 ms
// begins near 1960 ms. A clear at 2000 ms would fall inside that decoding, so it moves forward to
// where the decoding starts.
TEST(PgsStreamWriter, AShortGapClearsWhenTheNextEpochBeginsDecoding) {
  const auto sets = WriteAndRead({{1000, 2000}, {2030, 3000}});
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[2].Pts, 2030 * 90);
  EXPECT_EQ(sets[1].Pts, sets[2].Dts);  // the new epoch's decoding starts as the screen clears
  EXPECT_LT(sets[1].Pts, 2000 * 90);
}

TEST(PgsStreamWriter, APictureTheDecoderCannotReachInTimeShowsLate) {
  std::vector<uint8_t> out;
  PgsStreamWriter writer(kHd, out);
  const auto picture = Picture({PatternObject(400, 900, 1100, 100)});
  // At 0 there is no time before the start to decode; the second comes 10 ms after the first.
  const int64_t late0 = writer.AddPicture(picture, 0, TicksFromMs(1000), false);
  EXPECT_GT(late0, 0);
  EXPECT_LT(late0, TicksFromMs(100));
  // The first picture really appears at late0, so this start is 10 ms after it is seen, still too
  // soon for another epoch start.
  const int64_t late1 = writer.AddPicture(picture, late0 + TicksFromMs(10), TicksFromMs(2000), false);
  EXPECT_GT(late1, 0);
  writer.Finish();
  // Lateness is reported to the caller, yet the stream itself must still satisfy the decoder
  // model.
  CheckDecoderModel(ReadPgs(out));
}

// The blocks differ in size and in number of entries, so swapped or mixed objects would fail the
// pixel comparison.
TEST(PgsStreamWriter, TopAndBottomBlocksAreTwoObjectsInTwoWindows) {
  const IndexedObject top = PatternObject(300, 60, 900, 80);
  const IndexedObject bottom = PatternObject(500, 950, 700, 90, 9);
  const auto sets = WriteAndRead({{1000, 2000}}, {top, bottom});
  const ReadSet& show = sets[0];
  ASSERT_EQ(show.Windows.size(), 2u);
  ASSERT_EQ(show.Composition.size(), 2u);
  ASSERT_EQ(show.Objects.size(), 2u);
  EXPECT_EQ(show.Windows[1].Y, 950);
  EXPECT_EQ(show.Composition[1].WindowId, 1);
  EXPECT_EQ(show.Objects[0].Pixels, top.Pixels);
  EXPECT_EQ(show.Objects[1].Pixels, bottom.Pixels);
  // The second object may start decoding only when the first is done.
  EXPECT_GE(show.Objects[1].Dts, show.Objects[0].Pts);
}

TEST(PgsStreamWriter, ForcedStreamsFlagEveryObject) {
  const auto sets = WriteAndRead({{1000, 2000}, {3000, 4000}},
                                 {PatternObject(10, 10, 50, 50), PatternObject(10, 900, 50, 50)}, true);
  // Clearing sets have no composition objects, so the inner loop passes over them.
  for (const auto& set : sets)
    for (const auto& c : set.Composition) EXPECT_EQ(c.Flags, kObjectForced);
}

TEST(PgsStreamWriter, LargeObjectsSpanSeveralSegments) {
  const IndexedObject noise = test::NoiseObject(0, 500, 1920, 120);  // about 230 KB coded
  const auto sets = WriteAndRead({{1000, 2000}}, {noise});
  ASSERT_EQ(sets[0].Objects.size(), 1u);
  // 1920 * 120 pixels at about one byte each, plus two bytes per row, come to some 230,600 bytes.
  // A segment's 16-bit size holds at most 65,535, so three are too few.
  EXPECT_EQ(sets[0].Objects[0].Segments, 4);
  EXPECT_EQ(sets[0].Objects[0].Pixels, noise.Pixels);
}

TEST(PgsStreamWriter, TinyObjectsArePaddedToTheSmallestSize) {
  // The dot touches the frame's corner (1916 + 4 = 1920, 1077 + 3 = 1080), so padding can grow
  // only to the left and upwards, which puts the 8 x 8 object at 1912, 1072.
  IndexedObject dot{1916, 1077, 4, 3, std::vector<uint8_t>(12, 1)};
  const auto sets = WriteAndRead({{1000, 2000}}, {dot});
  const auto& o = sets[0].Objects[0];
  ASSERT_EQ(o.Width, 8);
  ASSERT_EQ(o.Height, 8);
  EXPECT_EQ(sets[0].Composition[0].X, 1912);
  EXPECT_EQ(sets[0].Composition[0].Y, 1072);
  // Row 1077 - 1072 = 5 and column 1916 - 1912 = 4 of the padded object.
  EXPECT_EQ(o.Pixels[5 * 8 + 4], 1);  // the dot in the bottom right corner
  EXPECT_EQ(o.Pixels[0], kTransparentEntry);
}

TEST(PgsStreamWriter, PicturesAPlayerCouldNotHoldAreRefused) {
  struct Case {
    const char* name;
    std::vector<IndexedObject> objects;
    int64_t start_ms, end_ms;
    VideoFormat format;
  };
  // Frames are chosen so that one limit fails at a time: the 4100-wide object fits its 5000-wide
  // frame, and the two 4096 x 600 objects fit theirs but total 4,915,200 pixels. The case with
  // equal start and end shows that a picture of no duration is refused too. 48,000,000 ms is
  // 4,320,000,000 ticks, above the 32-bit maximum of 4,294,967,295.
  const Case cases[] = {
      {"outside the frame", {PatternObject(1900, 1000, 100, 100)}, 1000, 2000, kHd},
      {"wider than an object", {PatternObject(0, 0, 4100, 20)}, 1000, 2000, VideoFormat{5000, 1080}},
      {"coded data buffer", {test::NoiseObject(0, 0, 1920, 1080)}, 1000, 2000, kHd},
      {"decoded object buffer",
       {PatternObject(0, 0, 4096, 600), PatternObject(0, 600, 4096, 600)},
       1000,
       2000,
       VideoFormat{4096, 1200}},
      {"ends before it starts", {PatternObject(0, 0, 10, 10)}, 2000, 2000, kHd},
      {"beyond the 32-bit clock", {PatternObject(0, 0, 10, 10)}, 48'000'000, 48'001'000, kHd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    PgsStreamWriter writer(c.format, out);
    // An accepted picture comes first, so the refusal is tested on a writer that already has
    // output and a picture still to clear.
    writer.AddPicture(Picture({PatternObject(0, 0, 10, 10)}), 0, 90, false);
    const size_t before = out.size();
    EXPECT_THROW(writer.AddPicture(Picture(c.objects), TicksFromMs(c.start_ms), TicksFromMs(c.end_ms), false),
                 InputError);
    // A refusal must leave the output untouched, without even a clear for the earlier picture.
    EXPECT_EQ(out.size(), before);
  }
}

}  // namespace
}  // namespace quilldeck::bluray
