#pragma once

#include <array>

#include "scenery/Scenery.h"

namespace qmv {

// The Edit Scenery dialog's texts, shared by both windows and sv4tool's help.
// UTF-8.
extern const char* const EditSceneryCaption;
extern const char* const OKCaption;
extern const char* const CancelCaption;

// One conversion as the player chooses it: its check box's caption and the
// option it sets.
struct SceneryChoice {
    const char* caption;
    bool SceneryOptions::*option;
};

// In the dialog's order, top to bottom.
extern const std::array<SceneryChoice, 4> SceneryChoices;

} // namespace qmv
