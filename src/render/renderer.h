// The drawing side of a conversion: the text engine of the subtitle font, an engine for each other style
// that styled spans ask for, and the working memory of layout and drawing, kept from line to line so
// that a warmed-up renderer allocates nothing. The width check, the preview and the run draw with the
// same renderer; each thread of a parallel conversion has its own (a renderer is not thread-safe).
#pragma once

#include <array>
#include <memory>

#include "job/conversion_settings.h"
#include "render/text_engine.h"

namespace quilldeck {

struct RendererMemory;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The engine of the subtitle font in the settings' own style; the caller selects its font.
  TextEngine& Engine() { return engine_; }
  // An engine with the settings' font in `style` selected: Engine() for the settings' own style. Other
  // styles get engines of their own, so that switching between an italic span and upright text does not
  // throw away the shaped rows of either.
  TextEngine& StyledEngine(const ConversionSettings& settings, int style);

  // While on, every engine measures a row from the advances of its remembered words where it can
  // (TextEngine::SetMeasuringOnly): for the width check of a whole film.
  void SetMeasuringOnly(bool measuring);

  // The working memory of the layout and drawing code (render/renderer_memory.h).
  RendererMemory& Memory() { return *memory_; }

 private:
  static constexpr int kStyleBits = kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeOut;

  TextEngine engine_;
  std::array<std::unique_ptr<TextEngine>, kStyleBits + 1> styled_;
  bool measuring_only_ = false;
  std::unique_ptr<RendererMemory> memory_;
};

// Measuring only for as long as it lives.
class MeasuringOnly {
 public:
  explicit MeasuringOnly(Renderer& renderer) : renderer_(renderer) { renderer_.SetMeasuringOnly(true); }
  ~MeasuringOnly() { renderer_.SetMeasuringOnly(false); }
  MeasuringOnly(const MeasuringOnly&) = delete;
  MeasuringOnly& operator=(const MeasuringOnly&) = delete;

 private:
  Renderer& renderer_;
};

}  // namespace quilldeck
