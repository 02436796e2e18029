#include "cli/Texts.h"

#include "platform/FileNames.h"
#include "platform/Language.h"

namespace qmv::cli {

std::string Shown(const std::string& file) { return file.empty() ? "''" : PrintableName(file); }

std::string FailureLine(const char* command, const std::string& file, const std::string& text) {
    return "sv4tool " + std::string(command) + ": " + file + ": " + text + "\n";
}

std::string WarningLine(const char* command, const std::string& file, const std::string& text) {
    // TRANSLATORS: %1$s is a command of sv4tool (convert, decode...), %2$s a
    // file name, %3$s what the warning is about.
    return Format(Tr("sv4tool %1$s: warning: %2$s: %3$s"), command, file, text) + "\n";
}

EnglishWhile::EnglishWhile() : before_(CurrentLanguage()) { SetLanguage({"en"}); }

EnglishWhile::~EnglishWhile() { SetLanguage({before_}); }

} // namespace qmv::cli
