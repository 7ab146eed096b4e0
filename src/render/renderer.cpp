/*
 * Picks the text engine for a font style, creating engines for styles other than the settings' own
 * on first request, and keeps the measuring mode the same across them.
 */
#include "render/renderer.h"

#include "render/renderer_memory.h"

namespace quilldeck {

Renderer::Renderer() : memory_(std::make_unique<RendererMemory>()) {}
// Defaulted here because deleting memory_ needs the complete RendererMemory, which the header only
// declares.
Renderer::~Renderer() = default;

TextEngine& Renderer::StyledEngine(const ConversionSettings& settings, int style) {
  if (style == settings.FontStyle) {
    engine_.SelectFont(settings.FontName, settings.FontSize, settings.FontStyle, settings.FontCharset);
    return engine_;
  }
  std::unique_ptr<TextEngine>& own = styled_[static_cast<size_t>(style & kStyleBits)];
  if (!own) {
    own = std::make_unique<TextEngine>();
    // SetMeasuringOnly reaches only engines that already exist, so a new one takes the current
    // mode here.
    own->SetMeasuringOnly(measuring_only_);
  }
  // Slots are keyed by style alone, so name, size and charset are selected again on each call.
  own->SelectFont(settings.FontName, settings.FontSize, style, settings.FontCharset);
  return *own;
}

void Renderer::SetMeasuringOnly(bool measuring) {
  measuring_only_ = measuring;
  engine_.SetMeasuringOnly(measuring);
  for (const std::unique_ptr<TextEngine>& own : styled_) {
    if (own) own->SetMeasuringOnly(measuring);
  }
}

}  // namespace quilldeck
