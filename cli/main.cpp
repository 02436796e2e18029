#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/Win32Text.h"
#else
#include <signal.h>
#endif

#include "cli/Console.h"
#include "cli/Sv4Tool.h"
#include "platform/Interrupts.h"
#include "platform/Language.h"
#include "platform/UserLanguage.h"

namespace {

// The arguments as UTF-8. Windows hands main its arguments in the ANSI code
// page, which loses letters outside it: ask for the wide ones instead.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
        args.push_back(qmv::Utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    SetConsoleOutputCP(CP_UTF8);
    // The same bytes as on every other system: no CR before each line end,
    // which would also break --json for the scripts that read it.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return args;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv) {
    qmv::EndCleanlyOnInterrupt();
    qmv::SetLanguage(qmv::UserLanguages());
#ifndef _WIN32
    // A reader that has gone ("| head") is a failed write like any other,
    // reported at the end, not a silent death half-way through a run.
    ::signal(SIGPIPE, SIG_IGN);
#endif
    return qmv::cli::FinishStandardOutput(qmv::cli::RunSv4Tool(Arguments(argc, argv)));
}
