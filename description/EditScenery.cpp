#include "description/EditScenery.h"

namespace qmv {

const char* const EditSceneryCaption = "Edit Scenery Dialog";
const char* const OKCaption = "OK";
const char* const CancelCaption = "Cancel";

const std::array<SceneryChoice, 4> SceneryChoices = {{
    {"Convert double wide tarmac paths to roads", &SceneryOptions::MakeRoads},
    {"Convert Sphinx to house", &SceneryOptions::SphinxToHouse},
    {"Convert mine shaft to house", &SceneryOptions::MineShaftToHouse},
    {"Repair Vandalized objects", &SceneryOptions::RepairVandalism},
}};

} // namespace qmv
