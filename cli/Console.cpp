#include "cli/Console.h"

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/Win32Text.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Command.h"
#include "platform/Errors.h"
#include "platform/Interrupts.h"
#include "platform/Language.h"

namespace qmv::cli {

namespace {

// The first failure of standard output, as an errno value, and whether it
// was reported already.
int stdoutError = 0;
bool stdoutErrorReported = false;
// Standard output carries a file's bytes: reports go to standard error.
bool stdoutCarriesData = false;

// The interrupt's words, and whether the progress line stands on the
// terminal line they would be written onto.
std::string interruptReport;
bool progressShowing = false;

void PublishInterruptReport() {
    SetInterruptMessage(interruptReport.empty() || !progressShowing ? interruptReport : "\n" + interruptReport);
}

void SetProgressShowing(bool showing) {
    if (showing == progressShowing)
        return;
    progressShowing = showing;
    PublishInterruptReport();
}

#ifdef _WIN32
// A console takes its text as UTF-16, whatever its code page; files and
// pipes get the UTF-8 bytes as on Linux. Returns false for no console.
bool PutOnConsole(const std::string& text, FILE* stream, bool& ok) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
        return false;
    std::fflush(stream);
    const std::wstring wide = qmv::WideFromUtf8(text);
    DWORD written = 0;
    ok = wide.empty() || WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    return true;
}
#endif

void Put(const std::string& text, FILE* stream) {
#ifdef _WIN32
    bool shown = true;
    if (PutOnConsole(text, stream, shown)) {
        if (!shown && stream == stdout && stdoutError == 0)
            stdoutError = EIO;
        return;
    }
#endif
    const bool ok = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
    if (!ok && stream == stdout && stdoutError == 0)
        stdoutError = errno != 0 ? errno : EIO;
}

} // namespace

void PrintOut(const std::string& text) { Put(text, stdout); }
void PrintErr(const std::string& text) { Put(text, stderr); }

namespace {

// The progress line needs a terminal line of its own: standard error on a
// terminal, and standard output not into a pipe or a socket, whose reader
// would most likely print the lines onto the same terminal.
bool ProgressHasItsLine() {
    if (!isatty(STDERR_FILENO))
        return false;
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0)
        return true;
#ifdef S_ISSOCK
    if (S_ISSOCK(st.st_mode))
        return false;
#endif
    return !S_ISFIFO(st.st_mode);
}

} // namespace

Console::Console(size_t files) : total_(files), show_(files > 1 && ProgressHasItsLine()) {}

Console::~Console() { Wipe(); }

void Console::Out(const std::string& text) {
    Wipe();
    Put(text, stdoutCarriesData ? stderr : stdout);
    Draw();
}

void Console::Err(const std::string& text) {
    if (text.empty())
        return;
    Wipe();
    Put(text, stderr);
    Draw();
}

void Console::FileDone() {
    ++done_;
    Wipe();
    Draw();
}

void Console::Draw() {
    if (!show_ || done_ >= total_)
        return;
    // TRANSLATORS: the progress line: %1$s files of %2$s are done.
    const std::string line = Format(TrN("%1$s of %2$s file done", "%1$s of %2$s files done", total_), done_, total_);
    // Before the write, which may be cut short by the very interrupt.
    SetProgressShowing(true);
    Put("\r" + line, stderr);
    shown_ = line.size();
}

void Console::Wipe() {
    if (!shown_)
        return;
    // Spaces rather than an escape sequence: works on any terminal.
    Put("\r" + std::string(shown_, ' ') + "\r", stderr);
    shown_ = 0;
    SetProgressShowing(false);
}

void SetInterruptReport(const std::string& text) {
    interruptReport = text;
    PublishInterruptReport();
}

void StandardOutputCarriesData() { stdoutCarriesData = true; }

void WriteStandardOutput(const uint8_t* data, size_t size) {
    errno = 0;
    const bool ok = std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
    if (ok)
        return;
    const int error = errno != 0 ? errno : EIO;
    if (stdoutError == 0) {
        stdoutError = error;
        stdoutErrorReported = true;
    }
    ThrowCannotWrite(Tr("standard output"), std::strerror(error));
}

int FinishStandardOutput(int exitCode) {
    errno = 0;
    if (std::fflush(stdout) != 0 && stdoutError == 0)
        stdoutError = errno != 0 ? errno : EIO;
    if (std::ferror(stdout) && stdoutError == 0)
        stdoutError = EIO;
    // Some file systems report a failed write only when the file is closed.
    // A standard output that was never open is no failure if nothing was
    // written to it.
    errno = 0;
    if (std::fclose(stdout) != 0 && stdoutError == 0 && errno != EBADF)
        stdoutError = errno != 0 ? errno : EIO;
    if (stdoutError == 0)
        return exitCode;
    // A reader that stopped early (head, a closed pager) is the common
    // case, and the system's "Broken pipe" alone would puzzle a player.
    const std::string message =
        stdoutError == EPIPE
            // TRANSLATORS: %s is the system's reason ("Broken pipe").
            ? Format(Tr("standard output was closed before the report ended (%s)"), std::strerror(EPIPE))
            : CannotWriteMessage(Tr("standard output"), std::strerror(stdoutError));
    if (!stdoutErrorReported)
        std::fputs(("sv4tool: " + message + "\n").c_str(), stderr);
    return exitCode == kExitOk ? kExitFileFailed : exitCode;
}

} // namespace qmv::cli
