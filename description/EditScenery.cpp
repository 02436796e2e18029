#include "description/EditScenery.h"

#include "platform/Language.h"

namespace qmv {

// TRANSLATORS: the title of the dialog that chooses the conversions.
const char* EditSceneryCaption() { return Tr("Edit Scenery Dialog"); }
// TRANSLATORS: the buttons of the Edit Scenery dialog and the About box; the
// windows' usual words. 75 pixels wide at 96 dpi.
const char* OKCaption() { return Tr("OK"); }
const char* CancelCaption() { return Tr("Cancel"); }

} // namespace qmv
