#include "cli/Command.h"

#include "cli/Console.h"
#include "cli/Texts.h"

namespace qmv::cli {

OptionSpec ForceOption() {
    return {{"force"}, "", "Replaces an output file that already exists (never an input)."};
}

void Arguments::Set(const std::string& name, std::vector<std::string> values, size_t count) {
    values_[name] = std::move(values);
    counts_[name] = count;
}

bool Arguments::IsSet(const std::string& name) const {
    const auto it = counts_.find(name);
    return it != counts_.end() && it->second > 0;
}

std::string Arguments::Value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.empty())
        return {};
    if (it->second.size() > 1)
        throw UsageError("--" + name + " is given more than once");
    return it->second.front();
}

std::string Arguments::RequiredOutput() const {
    std::string out = Value("output");
    if (out.empty())
        throw UsageError("the output file is missing: add -o FILE");
    return out;
}

const std::string& Arguments::OneFile() const {
    if (files_.empty())
        throw UsageError("the input file is missing");
    if (files_.size() > 1)
        throw UsageError("only one input file is taken, not " + std::to_string(files_.size()));
    return files_.front();
}

int RunOneFile(const char* command, const std::string& file, const std::function<void(Console&)>& work) {
    Console console(1);
    try {
        work(console);
        return kExitOk;
    } catch (const std::exception& e) {
        console.Err(std::string("sv4tool ") + command + ": " + Shown(file) + ": " + Shown(e.what()) + "\n");
        return kExitFileFailed;
    }
}

} // namespace qmv::cli
