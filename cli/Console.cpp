#include "cli/Console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Command.h"

namespace qmv::cli {

namespace {

// The first failure of standard output, as an errno value.
int stdoutError = 0;

void Put(const std::string& text, FILE* stream) {
    const bool ok = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
    if (!ok && stream == stdout && stdoutError == 0)
        stdoutError = errno != 0 ? errno : EIO;
}

} // namespace

void PrintOut(const std::string& text) { Put(text, stdout); }
void PrintErr(const std::string& text) { Put(text, stderr); }

Console::Console(size_t files) : total_(files), show_(files > 1 && isatty(STDERR_FILENO)) {}

Console::~Console() { Wipe(); }

void Console::Out(const std::string& text) {
    Wipe();
    Put(text, stdout);
    Draw();
}

void Console::Err(const std::string& text) {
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
    const std::string line = std::to_string(done_) + " of " + std::to_string(total_) + " files done";
    Put("\r" + line, stderr);
    shown_ = line.size();
}

void Console::Wipe() {
    if (!shown_)
        return;
    // Spaces rather than an escape sequence: works on any terminal.
    Put("\r" + std::string(shown_, ' ') + "\r", stderr);
    shown_ = 0;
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
    std::fputs(("sv4tool: Stream write error: cannot write standard output: " + std::string(std::strerror(stdoutError)) +
                "\n")
                   .c_str(),
               stderr);
    return exitCode == kExitOk ? kExitFileFailed : exitCode;
}

} // namespace qmv::cli
