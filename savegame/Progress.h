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

// While one exists, RedrawProgress paints nothing, and Progress gets its
// value back at the end: for work the player did not ask to watch, such as
// looking into a file to describe it.
class QuietProgress {
public:
    QuietProgress();
    ~QuietProgress();
    QuietProgress(const QuietProgress&) = delete;
    QuietProgress& operator=(const QuietProgress&) = delete;

private:
    float saved_;
};

} // namespace qmv
