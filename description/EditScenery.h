#pragma once

namespace qmv {

// The Edit Scenery dialog's own texts, in the current language; its check
// boxes are the rows of description/Conversions.h. UTF-8.
const char* EditSceneryCaption();
const char* OKCaption();
const char* CancelCaption();

} // namespace qmv
