#pragma once

// What every command of sv4tool is made of, and what the command line gives
// it. The table of commands is in Sv4Tool.cpp; each command's options, help
// and body are in a file of their own.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmv::cli {

// Exit codes of sv4tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;
inline constexpr int kExitUsage = 2;

// A mistake on the command line: reported with a pointer to the help, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file's failure: reported, and the next file is processed.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::vector<std::string> names; // "o", "output": one letter for -o, more for --output
    std::string valueName;          // empty for a switch
    std::string description;
};

// The options and file names of one run of a command.
class Arguments {
public:
    // name: an option's long name.
    bool IsSet(const std::string& name) const;
    // The one value of an option given at most once; empty when not given.
    std::string Value(const std::string& name) const;
    // The output named by -o; a usage error when there is none.
    std::string RequiredOutput() const;
    // The one input of a single-file command.
    const std::string& OneFile() const;
    const std::vector<std::string>& Files() const { return files_; }

    // For the parser.
    void Set(const std::string& name, std::vector<std::string> values, size_t count);
    void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::map<std::string, size_t> counts_;
    std::vector<std::string> files_;
};

struct CommandEntry {
    const char* arguments; // usage after "sv4tool NAME [options]"
    const char* summary;
    std::string details; // the help after the options
    std::vector<OptionSpec> options;
    // The help of the FILE arguments; nullptr for a command that takes none.
    const char* files;
    int (*run)(const Arguments&);
};

// The option every command that writes has.
OptionSpec ForceOption();

class Console;
// Runs a single-file command's work, reporting a failure as convert does:
// "sv4tool COMMAND: FILE: what went wrong", exit code 1.
int RunOneFile(const char* command, const std::string& file, const std::function<void(Console&)>& work);

const CommandEntry& InfoCommand();
const CommandEntry& ConvertCommand();
const CommandEntry& DecodeCommand();
const CommandEntry& EncodeCommand();
const CommandEntry& MapCommand();
const CommandEntry& SampleCommand();

} // namespace qmv::cli
