#pragma once

namespace qmv {

// The Edit Scenery dialog's own texts; its check boxes are the rows of
// description/Conversions.h. UTF-8.
extern const char* const EditSceneryCaption;
extern const char* const OKCaption;
extern const char* const CancelCaption;

} // namespace qmv
