#pragma once

#include <QString>

#include "platform/MemoryStream.h"

namespace qmv {

// Reads the whole file into a fresh stream (position 0). Errors:
// "Cannot open file <path>", "Out of memory while expanding memory stream",
// "Stream read error". Nothing is changed on failure: the caller gets
// either all the bytes or an exception.
MemoryStream LoadFile(const QString& path);

// Writes the bytes to path, replacing it only once every byte has reached
// the disk: after a failure the path holds what it held before (or does not
// exist) and no temporary file is left. Errors: "Cannot create file <path>",
// "Stream write error".
void SaveFile(const QString& path, const uint8_t* data, size_t size);

} // namespace qmv
