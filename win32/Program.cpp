#include <windows.h>

#include "win32/main.h"

// The program reads no command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return qmv::RunProgram(); }
