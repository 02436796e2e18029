#pragma once

// Bits of text that several commands print.

#include <cstdint>
#include <string>
#include <vector>

#include "description/Conversions.h"
#include "document/Details.h"
#include "scenery/Scenery.h"

namespace qmv::cli {

// A file name as messages show it: an empty one as '', one that is not
// printable UTF-8 with \xHH for each byte that is not (PrintableName).
std::string Shown(const std::string& file);

// "sv4tool COMMAND: FILE: text\n", a file's failure; FILE and text as
// shown (Shown).
std::string FailureLine(const char* command, const std::string& file, const std::string& text);
// "sv4tool COMMAND: warning: FILE: text\n".
std::string WarningLine(const char* command, const std::string& file, const std::string& text);

// English while it lives, whatever the player's language: for output that
// scripts read, such as --json, which carries the messages too.
class EnglishWhile {
public:
    EnglishWhile();
    ~EnglishWhile();
    EnglishWhile(const EnglishWhile&) = delete;
    EnglishWhile& operator=(const EnglishWhile&) = delete;

private:
    std::string before_;
};

} // namespace qmv::cli
