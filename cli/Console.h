#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qmv::cli {

// Standard output and error, with the progress line on a terminal. The
// progress line is wiped before anything else is printed, and drawn again
// after it. A failed write to standard output is remembered for
// FinishStandardOutput.
class Console {
public:
    explicit Console(size_t files);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Out(const std::string& text);
    void Err(const std::string& text);
    void FileDone();

private:
    void Draw();
    void Wipe();

    size_t total_;
    size_t done_ = 0;
    bool show_;
    size_t shown_ = 0;
};

// What an interrupt says from now on (empty: nothing). On a terminal it
// starts on a line of its own when the progress line is showing.
void SetInterruptReport(const std::string& text);

// From now on standard output carries a file's bytes ("-o -"): the report
// lines that Console::Out would print there go to standard error.
void StandardOutputCarriesData();
// Writes bytes to standard output as they are. A failure throws the
// error a file's write would, and is not reported again at the end.
void WriteStandardOutput(const uint8_t* data, size_t size);

// Text for standard output outside a Console (help, version).
void PrintOut(const std::string& text);
void PrintErr(const std::string& text);

// Flushes and closes standard output. When any write to it failed (a full
// disk, /dev/full, a reader that has gone), says so once on standard error
// and turns a successful exit code into kExitFileFailed: a report cut short
// must not pass.
int FinishStandardOutput(int exitCode);

} // namespace qmv::cli
