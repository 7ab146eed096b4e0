// The preview of a Blu-ray output: the line drawn with smooth edges at the chosen frame's size, as the
// SUP and BDN runs draw it, over the background stretched to that frame.
#pragma once

#include <QImage>

#include "job/conversion_settings.h"
#include "render/renderer.h"
#include "subtitle/subtitle.h"

namespace quilldeck::ui {

// The frame of `lines` rows (1080, 720, 576 or 480) as the Blu-ray runs write it.
QSize HdFrameSize(int lines);

// `background` stretched to the frame of settings.Resolution with `line` drawn over it in the text,
// outline and edge colours. A line whose rows cannot be laid out throws InputError.
QImage HdPreviewPicture(const QImage& background, Renderer& line_renderer, const TSubtitleLine& line,
                        LinePlacement placement, const ConversionSettings& settings);

}  // namespace quilldeck::ui
