#include <windows.h>

#include <shellapi.h>

#include <filesystem>

#include "win32/main.h"

// "Open with" and a double click start the program with the file's path,
// quoted, as its first argument.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::filesystem::path file;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        if (argc > 1)
            file = argv[1];
        LocalFree(argv);
    }
    return qmv::RunProgram(file);
}
