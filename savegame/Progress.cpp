#include "savegame/Progress.h"

#include <utility>

namespace qmv {

float Progress = 0.0f;

namespace {
std::function<void()>& Painter() {
    static std::function<void()> painter;
    return painter;
}
} // namespace

void RedrawProgress() {
    if (auto& painter = Painter())
        painter();
}

void SetRedrawProgressPainter(std::function<void()> painter) { Painter() = std::move(painter); }

} // namespace qmv
