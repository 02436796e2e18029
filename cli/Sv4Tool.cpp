#include "cli/Sv4Tool.h"

#include <CLI/CLI.hpp>

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "cli/Console.h"
#ifdef _WIN32
#include "cli/Wildcards.h"
#endif
#include "qmv/Version.h"

namespace qmv::cli {

namespace {

// The commands, in the order the help lists them.
struct Builtin {
    const char* name;
    const CommandEntry& (*entry)();
};
const Builtin kCommands[] = {
    {"info", InfoCommand},     {"convert", ConvertCommand}, {"decode", DecodeCommand},
    {"encode", EncodeCommand}, {"map", MapCommand},         {"sample", SampleCommand},
};

const OptionSpec kHelpOption{{"h", "help"}, "", "Shows this help."};

std::string Dashed(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

// ---------------------------------------------------------------- help

// One entry of an option list: the names in a column of the given width,
// the description wrapped to 79 columns beside them.
std::string HelpEntry(const std::string& names, size_t width, const std::string& description) {
    const size_t room = 79 - (2 + width + 1);
    std::string text;
    size_t nameAt = 0;
    auto nextNames = [&] {
        std::string part = names.substr(std::min(nameAt, names.size()), width);
        nameAt += part.size();
        return part + std::string(width - part.size(), ' ');
    };
    size_t start = 0;
    while (start < description.size()) {
        size_t end = description.size();
        if (end - start > room) {
            // The last space that keeps the line within its room, else a hard break.
            const size_t space = description.rfind(' ', start + room);
            end = space != std::string::npos && space > start ? space : start + room;
        }
        const size_t newline = description.find('\n', start);
        if (newline != std::string::npos && newline < end)
            end = newline;
        text += "  " + nextNames() + " " + description.substr(start, end - start) + "\n";
        start = end;
        if (start < description.size() && (description[start] == ' ' || description[start] == '\n'))
            ++start;
    }
    if (description.empty())
        text += "  " + nextNames() + " \n";
    while (nameAt < names.size())
        text += "  " + nextNames() + "\n";
    return text;
}

std::string CommandHelp(const char* name, const CommandEntry& c) {
    std::vector<const OptionSpec*> options = {&kHelpOption};
    for (const auto& o : c.options)
        options.push_back(&o);
    std::vector<std::string> names;
    size_t width = 0;
    for (const OptionSpec* o : options) {
        std::string n;
        for (const auto& part : o->names)
            n += (n.empty() ? "" : ", ") + Dashed(part);
        if (!o->valueName.empty())
            n += " <" + o->valueName + ">";
        width = std::max(width, n.size());
        names.push_back(n);
    }
    width = std::min<size_t>(50, width + 1);

    std::string t = "Usage: sv4tool " + std::string(name) + " [options] " + c.arguments + "\n";
    t += "sv4tool " + std::string(name) + ": " + c.summary + ".\n\nOptions:\n";
    for (size_t i = 0; i < options.size(); ++i)
        t += HelpEntry(names[i], width, options[i]->description);
    if (c.files)
        t += "\nArguments:\n" + HelpEntry("FILE", width, c.files);
    return t + "\n" + c.details;
}

std::string ToolHelp() {
    std::string t = "Usage: sv4tool COMMAND [options] [FILE...]\n"
                    "Checks, converts and pictures saved games (.SV4) in bulk; the command-line\n"
                    "companion of QMV Save Game Modifier.\n\nCommands:\n";
    for (const auto& c : kCommands)
        t += "  " + std::string(c.name) + std::string(10 - std::string(c.name).size(), ' ') + c.entry().summary + "\n";
    t += "\nOptions:\n"
         "  -h, --help     Shows this help; 'sv4tool COMMAND --help' shows a command's.\n"
         "  -v, --version  Shows the version.\n"
         "\nOptions begin with '-' on every system: any other argument is a file, even\n"
         "one that begins with '/'. On Windows, '*' and '?' in a file argument match\n"
         "files as they do in the system's own commands.\n"
         "\nExit codes: 0 success; 1 a file failed (the other files were still processed);\n"
         "2 usage error.\n";
    return t;
}

int UsageFailure(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? "sv4tool" : "sv4tool " + command;
    PrintErr(who + ": " + message + "\nTry '" + who + " --help' for more.\n");
    return kExitUsage;
}

// ------------------------------------------------------------- parsing

// The options of a command read from its arguments. Mistakes are reported
// in the words of the help: "Unknown option 'x'.", "Missing value after
// '--as'.", "Unexpected value after '--roads'.".
Arguments Parse(const CommandEntry& c, const std::vector<std::string>& rest) {
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    // Options begin with "-" on every system: "/Parks/park.SV4" is a file.
    app.allow_windows_style_options(false);
    std::vector<const OptionSpec*> options = {&kHelpOption};
    for (const auto& o : c.options)
        options.push_back(&o);
    std::deque<std::vector<std::string>> values;
    std::vector<CLI::Option*> parsed;
    for (const OptionSpec* o : options) {
        std::string names;
        for (const auto& part : o->names)
            names += (names.empty() ? "" : ",") + Dashed(part);
        values.emplace_back();
        if (o->valueName.empty())
            parsed.push_back(app.add_flag(names)->disable_flag_override());
        else
            parsed.push_back(app.add_option(names, values.back())
                                 ->expected(1)
                                 ->allow_extra_args(false)
                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll));
    }
    std::vector<std::string> files;
    app.add_option("FILE", files);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(rest.rbegin(), rest.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        if (what.find("flag override") != std::string::npos) {
            for (const auto& arg : rest)
                if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos)
                    for (const OptionSpec* o : options)
                        if (o->valueName.empty() && arg.substr(0, arg.find('=')) == Dashed(o->names.back()))
                            throw UsageError("Unexpected value after '" + Dashed(o->names.back()) + "'.");
            throw UsageError(what);
        }
        throw UsageError(rest.empty() ? what : "Missing value after '" + rest.back() + "'.");
    } catch (const CLI::ParseError& e) {
        throw UsageError(e.what());
    }
    std::vector<std::string> unknown;
    for (const std::string& arg : app.remaining()) {
        if (arg == "--")
            continue;
        std::string name = arg.substr(arg.find_first_not_of('-'));
        unknown.push_back(name.substr(0, name.find('=')));
    }
    if (unknown.size() == 1)
        throw UsageError("Unknown option '" + unknown.front() + "'.");
    if (unknown.size() > 1) {
        std::string all;
        for (const auto& u : unknown)
            all += (all.empty() ? "" : ", ") + u;
        throw UsageError("Unknown options: " + all + ".");
    }

    Arguments args;
    for (size_t i = 0; i < options.size(); ++i)
        args.Set(options[i]->names.back(), values[i], parsed[i]->count());
#ifdef _WIN32
    // Windows leaves wildcards to each program.
    files = ExpandWildcards(files);
#endif
    args.SetFiles(std::move(files));
    return args;
}

} // namespace

int RunSv4Tool(const std::vector<std::string>& arguments) {
    const std::vector<std::string> args(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    if (args.empty())
        return UsageFailure("", "no command given; the commands are info, convert, decode, encode, map, sample");
    std::string name = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (name == "-h" || name == "--help" || (name == "help" && rest.empty())) {
        PrintOut(ToolHelp());
        return kExitOk;
    }
    if (name == "-v" || name == "--version") {
        PrintOut(std::string("sv4tool ") + kVersion + "\n");
        return kExitOk;
    }
    if (name == "help") {
        // "sv4tool help convert" is "sv4tool convert --help".
        name = rest.front();
        rest = {"--help"};
    }
    const Builtin* command = nullptr;
    for (const auto& c : kCommands)
        if (name == c.name)
            command = &c;
    if (command == nullptr)
        return UsageFailure("", "unknown command '" + name + "'");

    const CommandEntry& entry = command->entry();
    try {
        const Arguments parsed = Parse(entry, rest);
        if (parsed.IsSet("help")) {
            PrintOut(CommandHelp(command->name, entry));
            return kExitOk;
        }
        return entry.run(parsed);
    } catch (const UsageError& e) {
        return UsageFailure(command->name, e.what());
    } catch (const std::exception& e) {
        PrintErr("sv4tool " + std::string(command->name) + ": " + e.what() + "\n");
        return kExitFileFailed;
    }
}

} // namespace qmv::cli
