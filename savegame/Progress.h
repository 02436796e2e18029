#pragma once

#include <functional>

namespace qmv {

// Fraction (0 to 1) of its input that the decoder or the encoder has read.
// Single precision, as the progress painter expects it.
extern float Progress;

// Paints the progress bar from Progress. Does nothing until a painter is
// installed, so the codec runs without a window.
void RedrawProgress();

// Installs (or, with an empty function, removes) the painter behind
// RedrawProgress.
void SetRedrawProgressPainter(std::function<void()> painter);

} // namespace qmv
