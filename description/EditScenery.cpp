#include "description/EditScenery.h"

namespace qmv {

const char* const EditSceneryCaption = "Edit Scenery Dialog";
const char* const OKCaption = "OK";
const char* const CancelCaption = "Cancel";

} // namespace qmv
