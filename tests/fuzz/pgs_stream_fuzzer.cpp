// Writes arbitrary pictures at arbitrary times as a Blu-ray presentation graphics stream (as RGBA or
// coverage blocks, quantised into a palette first), then reads the stream back with the tests' own reader:
// every segment and object must parse, every limit of the format and of the decoder model must hold, and
// each object must decode to the pixels it was given. A picture the writer refuses must leave the stream
// as it was.
//
// Input: a format byte, then per picture: time bytes, a block count, per block its place and size, a kind
// byte (RGBA or coverage) and seed bytes for its pixels.
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "bluray/pgs_palette.h"
#include "bluray/pgs_stream_writer.h"
#include "fuzz_support.h"
#include "job/errors.h"
#include "pgs_reader.h"

namespace {

using namespace quilldeck::bluray;  // NOLINT: the entry reads best with the format's names unqualified
using quilldeck::PictureBlock;
using quilldeck::PlacedPicture;

constexpr VideoFormat kFormats[] = {{1920, 1080, FrameRate::k23_976},
                                    {1280, 720, FrameRate::k59_94},
                                    {720, 576, FrameRate::k25},
                                    {720, 480, FrameRate::k29_97}};
constexpr int kMaxPictures = 4;

PictureBlock ReadBlock(quilldeck::fuzz::ByteReader& in, const VideoFormat& format) {
  PictureBlock b;
  // Places a little beyond the frame and sizes from nothing to a whole row, so refusals come up too.
  b.X = in.Int(-8, format.Width);
  b.Y = in.Int(-8, format.Height);
  b.Width = in.Int(1, format.Width);
  b.Height = in.Int(1, 64);
  const int kind = in.Int(0, 3);
  std::mt19937 rng(in.Byte() | (in.Byte() << 8));
  const size_t n = b.PixelCount();
  if (kind == 0) {
    // Straight RGBA of few or many colours.
    const uint32_t colors = 1u + in.Byte() * 4u;
    b.Rgba.resize(n);
    for (auto& p : b.Rgba) {
      const uint32_t k = rng() % colors;
      p = k == 0 ? 0 : (rng() % 256) << 24 | (k * 2654435761u >> 8);
    }
  } else {
    // Coverage in runs, as glyphs give it: long stretches of one value.
    b.Fill.resize(n);
    b.Body.resize(n);
    size_t i = 0;
    while (i < n) {
      const size_t run = std::min<size_t>(n - i, 1 + rng() % (kind == 1 ? 4 : 400));
      const uint8_t body = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
      const uint8_t fill = static_cast<uint8_t>(rng());
      std::fill_n(b.Body.begin() + static_cast<ptrdiff_t>(i), run, body);
      std::fill_n(b.Fill.begin() + static_cast<ptrdiff_t>(i), run, fill);
      i += run;
    }
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quilldeck::fuzz::ByteReader in({data, size});
  const VideoFormat format = kFormats[in.Int(0, 3)];
  const bool forced = in.Byte() & 1;
  std::vector<uint8_t> out;
  PgsStreamWriter writer(format, out);
  std::vector<std::vector<IndexedObject>> written;
  int64_t start = 0;
  const int pictures = in.Int(0, kMaxPictures);
  for (int p = 0; p < pictures; ++p) {
    start += in.Int(0, 3000) * 3;  // ticks apart, from nothing to 100 ms
    const int64_t end = start + in.Int(-2, 4000) * 30;
    PlacedPicture picture;
    picture.Colors = {static_cast<quilldeck::Color>(in.Int(0, 0xFFFF) * 257),
                      static_cast<quilldeck::Color>(in.Int(0, 0xFFFF)), 0x808080};
    const int blocks = in.Int(1, 2);
    for (int b = 0; b < blocks; ++b) picture.Blocks.push_back(ReadBlock(in, format));
    QuantizedPicture q;
    try {
      q = Quantize(picture, MatrixForHeight(format.Height));
    } catch (const quilldeck::Error&) {
      continue;  // a mix of RGBA and coverage blocks
    }
    QD_FUZZ_CHECK(q.Colors.Count <= 255);
    const size_t before = out.size();
    try {
      writer.AddPicture(q, start, end, forced);
      written.push_back(q.Objects);
    } catch (const quilldeck::Error&) {
      QD_FUZZ_CHECK(out.size() == before);
    }
  }
  writer.Finish();

  std::vector<test::ReadSet> sets;
  try {
    sets = test::ReadPgs(out);
    test::CheckDecoderModel(sets);
  } catch (const test::PgsFault& fault) {
    std::fprintf(stderr, "%s\n", fault.what());
    quilldeck::fuzz::Fail("stream breaks a rule of the format");
  }
  // Each picture's objects come back pixel for pixel (padded ones with their pixels in the corner).
  size_t shown = 0;
  for (const auto& set : sets) {
    if (set.Composition.empty()) continue;
    QD_FUZZ_CHECK(shown < written.size());
    const auto& objects = written[shown++];
    QD_FUZZ_CHECK(set.Objects.size() == objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      const auto& got = set.Objects[i];
      const auto& want = objects[i];
      QD_FUZZ_CHECK((set.Composition[i].Flags & kObjectForced) == (forced ? kObjectForced : 0));
      const int dx = want.X - set.Composition[i].X;
      const int dy = want.Y - set.Composition[i].Y;
      QD_FUZZ_CHECK(dx >= 0 && dy >= 0 && dx + want.Width <= got.Width && dy + want.Height <= got.Height);
      for (int y = 0; y < want.Height; ++y)
        for (int x = 0; x < want.Width; ++x)
          QD_FUZZ_CHECK(got.Pixels[static_cast<size_t>(y + dy) * got.Width + x + dx] ==
                        want.Pixels[static_cast<size_t>(y) * want.Width + x]);
    }
  }
  QD_FUZZ_CHECK(shown == written.size());
  return 0;
}
