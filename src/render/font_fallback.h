// A face for a character the chosen font cannot draw: the best that fontconfig offers for it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/font_faces.h"

namespace quilldeck {

struct FallbackFace {
  std::string File;
  int Index = 0;

  bool operator==(const FallbackFace&) const = default;
};

// Finds faces for characters in fontconfig and remembers what it found.
class FallbackFinder {
 public:
  FallbackFinder();
  ~FallbackFinder();
  FallbackFinder(const FallbackFinder&) = delete;
  FallbackFinder& operator=(const FallbackFinder&) = delete;

  // The first face in fontconfig's ranking (FcFontSort) for `family` in the style asked that holds
  // `code_point`; none when no installed face does. Answers are remembered per family, style and script
  // (one face usually serves a whole script), and per character where no face has it, so that a row of
  // such characters does not ask fontconfig again.
  std::optional<FallbackFace> FaceFor(const std::string& family, bool bold, bool italic, uint32_t code_point);

 private:
  struct Memory;
  std::unique_ptr<Memory> memory_;
};

// The faces that draw characters the selected face lacks, opened on first use and kept for the engine's
// life (16 at most: past that, such characters are drawn from the selected face, as its empty boxes).
// Each is sized for the selection that uses it, with that selection's synthetic styles.
class FallbackFaces {
 public:
  // Faces are opened with `library`, which must outlive this.
  explicit FallbackFaces(FT_Library library) : library_(library) {}
  ~FallbackFaces();
  FallbackFaces(const FallbackFaces&) = delete;
  FallbackFaces& operator=(const FallbackFaces&) = delete;

  // The selection the faces are sized for from now on.
  void Select(const FontSpec& spec, const FaceSetup& selected);
  // The face for a character the selected face lacks; -1 when no face holds it.
  int SlotFor(uint32_t code_point);
  // Slot `slot` sized for the selection: its setup for the glyph cache, its font for HarfBuzz.
  const FaceSetup& Setup(int slot);
  hb_font_t* Font(int slot);

 private:
  struct HbFontDeleter {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
  };
  struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
  };
  struct Slot {
    FallbackFace Where;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> Face;
    std::unique_ptr<hb_font_t, HbFontDeleter> Font;  // holds its own reference to Face
    FaceSetup Setup;
    int SizedStyle = -1;  // the bold and italic bits it was sized for
  };

  Slot& Sized(int slot);

  FT_Library library_;
  FallbackFinder finder_;
  std::vector<Slot> slots_;
  FontSpec spec_;
  FaceSetup selected_;
};

}  // namespace quilldeck
