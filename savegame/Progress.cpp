/*
 * Keeps the shared Progress value and passes RedrawProgress on to an installed painter, unless a
 * QuietProgress is alive.
 */
#include "savegame/Progress.h"

#include <utility>

namespace qmv {

float Progress = 0.0f;

namespace {
std::function<void()>& Painter() {
    static std::function<void()> painter;
    return painter;
}
// Counts live QuietProgress objects, so nested ones keep painting off until the outermost ends.
int& Quiet() {
    static int depth = 0;
    return depth;
}
} // namespace

void RedrawProgress() {
    if (Quiet() > 0)
        return;
    if (auto& painter = Painter())
        painter();
}

QuietProgress::QuietProgress() : saved_(Progress) { ++Quiet(); }
QuietProgress::~QuietProgress() {
    --Quiet();
    Progress = saved_;
}

void SetRedrawProgressPainter(std::function<void()> painter) { Painter() = std::move(painter); }

} // namespace qmv
