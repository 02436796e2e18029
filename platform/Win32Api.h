#pragma once

// The Windows API as the file layer and its tests use it: the lean header
// without the min and max macros.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The system names its own ReplaceFileW so; ours is qmv::ReplaceFile.
#undef ReplaceFile
