/*
 * Holds the pieces shared by sv4tool's commands: the --force option, the readers of Arguments,
 * which the parser fills through Set and SetFiles before a command reads them, and a wrapper that
 * runs one file's work. The readers throw UsageError on a repeated option, a missing -o or the
 * wrong number of inputs.
 */
#include "cli/Command.h"

#include "cli/Console.h"
#include "cli/Texts.h"
#include "platform/Language.h"

namespace qmv::cli {

OptionSpec ForceOption() {
    return {{"force"}, "", Tr("Replaces an output file that already exists (never an input).")};
}

void Arguments::Set(const std::string& name, std::vector<std::string> values, size_t count) {
    values_[name] = std::move(values);
    counts_[name] = count;
}

bool Arguments::IsSet(const std::string& name) const {
    const auto it = counts_.find(name);
    // Set with a count of 0 leaves the option unset.
    return it != counts_.end() && it->second > 0;
}

std::string Arguments::Value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.empty())
        return {};
    // "-o a -o b" is refused rather than one value picked.
    if (it->second.size() > 1)
        // TRANSLATORS: %s is an option's name (as, output, seed).
        throw UsageError(Format(Tr("--%s is given more than once"), name));
    return it->second.front();
}

std::string Arguments::RequiredOutput() const {
    std::string out = Value("output");
    if (out.empty())
        // TRANSLATORS: FILE may be translated as the help names it.
        throw UsageError(Tr("the output file is missing: add -o FILE"));
    return out;
}

const std::string& Arguments::OneFile() const {
    if (files_.empty())
        throw UsageError(Tr("the input file is missing"));
    if (files_.size() > 1)
        // TRANSLATORS: %s is the number of files given, 2 or more.
        throw UsageError(Format(Tr("only one input file is taken, not %s"), files_.size()));
    return files_.front();
}

int RunOneFile(const char* command, const std::string& file, const std::function<void(Console&)>& work) {
    // With one file the Console never draws the progress line, which needs more than one.
    Console console(1);
    try {
        work(console);
        return kExitOk;
    } catch (const std::exception& e) {
        // Any std::exception from work, a UsageError included, becomes this file's failure line
        // and exit code 1.
        console.Err(FailureLine(command, Shown(file), Shown(e.what())));
        return kExitFileFailed;
    }
}

} // namespace qmv::cli
