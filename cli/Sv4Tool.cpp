#include "cli/Sv4Tool.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "description/Program.h"
#include "platform/Language.h"
#ifdef _WIN32
#include "cli/Wildcards.h"
#endif
#include "qmv/Version.h"

namespace qmv::cli {

namespace {

const Builtin kCommands[] = {
    {"info", InfoCommand},     {"convert", ConvertCommand}, {"decode", DecodeCommand},
    {"encode", EncodeCommand}, {"map", MapCommand},         {"sample", SampleCommand},
};

const OptionSpec& HelpOption() {
    return PerLanguage<OptionSpec>([] { return OptionSpec{{"h", "help"}, "", Tr("Shows this help.")}; });
}

std::string Dashed(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

// ---------------------------------------------------------------- help

// Where text holds its next columns characters from start (each of UTF-8's
// letters takes one column, however many bytes); text.size() if it ends
// before.
size_t After(const std::string& text, size_t start, size_t columns) {
    size_t at = start;
    for (; at < text.size() && columns > 0; --columns)
        do
            ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

size_t Columns(const std::string& text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One entry of an option list: the names in a column of the given width,
// the description wrapped to 79 columns beside them.
std::string HelpEntry(const std::string& names, size_t width, const std::string& description) {
    const size_t room = 79 - (2 + width + 1);
    std::string text;
    size_t nameAt = 0;
    auto nextNames = [&] {
        const size_t from = std::min(nameAt, names.size());
        nameAt = After(names, from, width);
        const std::string part = names.substr(from, nameAt - from);
        return part + std::string(width - Columns(part), ' ');
    };
    size_t start = 0;
    while (start < description.size()) {
        size_t end = description.size();
        if (const size_t full = After(description, start, room); full < end) {
            // The last space that keeps the line within its room, else a hard break.
            const size_t space = description.rfind(' ', full);
            end = space != std::string::npos && space > start ? space : full;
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

// text broken at its spaces into lines of at most 79 columns, each ended
// by a newline; a word longer than a line keeps a line of its own.
std::string Wrapped(const std::string& text) {
    std::string lines, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && Columns(line) + 1 + Columns(word) > 79) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines + line + "\n";
}

// -------------------------------------------------------------- running

int UsageFailure(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? "sv4tool" : "sv4tool " + command;
    // TRANSLATORS: %s is "sv4tool" or "sv4tool COMMAND", typed as it is.
    PrintErr(who + ": " + message + "\n" + Format(Tr("Try '%s --help' for more."), who) + "\n");
    return kExitUsage;
}

// ------------------------------------------------------------- parsing

// The value CLI11 gives an option that met no value: no argument can hold
// a NUL.
const std::string kNoValue(1, '\0');

} // namespace

std::span<const Builtin> Builtins() { return kCommands; }

std::string CommandHelp(const char* name, const CommandEntry& c) {
    std::vector<const OptionSpec*> options = {&HelpOption()};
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
        width = std::max(width, Columns(n));
        names.push_back(n);
    }
    width = std::min<size_t>(50, width + 1);

    // TRANSLATORS: %1$s is a command (info, convert...), %2$s what it takes
    // (its usage in capitals, as its help names them). "options" may be
    // translated; sv4tool may not.
    std::string t = Format(Tr("Usage: sv4tool %1$s [options] %2$s"), name, c.arguments) + "\n";
    t += Wrapped("sv4tool " + std::string(name) + ": " + c.summary + ".") + "\n" + Tr("Options:") + "\n";
    for (size_t i = 0; i < options.size(); ++i)
        t += HelpEntry(names[i], width, options[i]->description);
    if (c.files)
        t += "\n" + std::string(Tr("Arguments:")) + "\n" +
             // TRANSLATORS: the name of the file arguments in the help's
             // usage lines ("sv4tool info [options] FILE..."): the same word.
             HelpEntry(Tr("FILE"), width, c.files);
    return t + "\n" + c.details;
}

std::string ToolHelp(std::span<const Builtin> commands) {
    // TRANSLATORS: COMMAND, options and FILE may be translated; sv4tool may
    // not.
    std::string t = std::string(Tr("Usage: sv4tool COMMAND [options] [FILE...]")) + "\n";
    // TRANSLATORS: %s is the desktop program's title. The help's lines end
    // at 79 columns: break the translation's lines by hand where it needs.
    t += Format(Tr("Checks, converts and pictures saved games (.SV4) in bulk; the command-line\n"
                   "companion of %s."),
                Tr(ProgramTitle)) +
         "\n\n" + Tr("Commands:") + "\n";
    // The summaries in one column, two spaces or more after the longest name.
    size_t width = 8;
    for (const auto& c : commands)
        width = std::max(width, std::strlen(c.name));
    for (const auto& c : commands)
        t += "  " + std::string(c.name) + std::string(width + 2 - std::strlen(c.name), ' ') + c.entry().summary + "\n";
    t += "\n" + std::string(Tr("Options:")) + "\n";
    // TRANSLATORS: COMMAND as in the usage line above.
    t += HelpEntry("-h, --help", 14, Tr("Shows this help; 'sv4tool COMMAND --help' shows a command's."));
    t += HelpEntry("-v, --version", 14, Tr("Shows the version."));
    t += "\n";
    t += Tr("Options begin with '-' on every system: any other argument is a file, even\n"
            "one that begins with '/'. On Windows, '*' and '?' in a file argument match\n"
            "files as they do in the system's own commands. A file '-' is standard input,\n"
            "an output '-' standard output; a file of that name is ./-.\n");
    t += "\n";
    t += Tr("Exit codes: 0 success; 1 a file failed (the other files were still processed);\n"
            "2 usage error.\n");
    std::string languages;
    for (const std::string& code : AvailableLanguages())
        languages += (languages.empty() ? "" : ", ") + code;
    t += "\n";
    // TRANSLATORS: the variables' names, their values (de, fr:de,
    // de_DE.UTF-8) and --json stay as they are; %s is the list of language
    // codes (en, de, fr...).
    t += Format(Tr("Messages and help are in the language of the environment, as for other\n"
                   "programs: LANGUAGE=de (or a list, LANGUAGE=fr:de) or LANG=de_DE.UTF-8 shows\n"
                   "them in German; on Windows LANGUAGE, else the display language. --json is\n"
                   "always English. Languages: %s.\n"),
                languages);
    return t;
}

Arguments ParseArguments(const CommandEntry& c, const std::vector<std::string>& rest) {
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    // Options begin with "-" on every system: "/Parks/park.SV4" is a file.
    app.allow_windows_style_options(false);
    std::vector<const OptionSpec*> options = {&HelpOption()};
    for (const auto& o : c.options)
        options.push_back(&o);
    // Each spelling of an option is an option of its own to CLI11, so that
    // a mistake is reported under the name it was given.
    struct Spelling {
        const OptionSpec* entry;
        std::string dashed;
    };
    std::map<const CLI::Option*, Spelling> spellings;
    for (const OptionSpec* o : options)
        for (const auto& part : o->names) {
            const std::string dashed = Dashed(part);
            // A flag records "true", or the value given to it with "=". An
            // option takes the next argument unless that is an option too or
            // there is none; then it records kNoValue.
            CLI::Option* option = o->valueName.empty() ? app.add_flag(dashed)
                                                       : app.add_option(dashed)
                                                             ->expected(0, 1)
                                                             ->allow_extra_args(false)
                                                             ->default_str(kNoValue)
                                                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            spellings[option] = {o, dashed};
        }
    std::vector<std::string> files;
    app.add_option("FILE", files);

    // Everything after "--" is a file. Split off here, since CLI11 lets an
    // option with a value swallow the "--" after it.
    const auto mark = std::find(rest.begin(), rest.end(), "--");
    const std::vector<std::string> afterMark(mark == rest.end() ? mark : mark + 1, rest.end());
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(std::make_reverse_iterator(mark), rest.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError(e.what());
    }

    // Every use of an option, in the order given.
    std::map<const OptionSpec*, std::vector<std::string>> values;
    std::map<const OptionSpec*, size_t> counts;
    std::map<const CLI::Option*, size_t> used;
    for (const CLI::Option* option : app.parse_order()) {
        const auto it = spellings.find(option);
        if (it == spellings.end())
            continue; // a file
        const auto& [entry, dashed] = it->second;
        const std::string& value = option->results().at(used[option]++);
        if (entry->valueName.empty()) {
            if (value != "true")
                // TRANSLATORS: %s is the option as it was typed (--roads).
                throw UsageError(Format(Tr("Unexpected value after '%s'."), dashed));
        } else {
            if (value == kNoValue)
                // TRANSLATORS: %s is the option as it was typed (--as).
                throw UsageError(Format(Tr("Missing value after '%s'."), dashed));
            values[entry].push_back(value);
        }
        ++counts[entry];
    }

    std::vector<std::string> unknown;
    for (const std::string& arg : app.remaining()) {
        const size_t dashes = arg.find_first_not_of('-');
        std::string name = dashes == std::string::npos ? arg : arg.substr(dashes);
        name = name.substr(0, name.find('='));
        unknown.push_back(name.empty() ? arg : name);
    }
    if (unknown.size() == 1)
        throw UsageError(Format(Tr("Unknown option '%s'."), unknown.front()));
    if (unknown.size() > 1) {
        std::string all;
        for (const auto& u : unknown)
            all += (all.empty() ? "" : ", ") + u;
        // TRANSLATORS: %s is the list of the options, two or more ("x, y").
        throw UsageError(Format(Tr("Unknown options: %s."), all));
    }

    files.insert(files.end(), afterMark.begin(), afterMark.end());
    Arguments args;
    for (const OptionSpec* o : options)
        args.Set(o->names.back(), values[o], counts[o]);
#ifdef _WIN32
    // Windows leaves wildcards to each program.
    files = ExpandWildcards(files);
#endif
    args.SetFiles(std::move(files));
    return args;
}

int RunSv4Tool(const std::vector<std::string>& arguments, std::span<const Builtin> commands) {
    const std::vector<std::string> args(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    if (args.empty()) {
        std::string names;
        for (const auto& c : commands)
            names += (names.empty() ? "" : ", ") + std::string(c.name);
        // TRANSLATORS: %s is the list of sv4tool's commands ("info, convert, ...").
        return UsageFailure("", Format(Tr("no command given; the commands are %s"), names));
    }
    std::string name = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
#ifdef _WIN32
    // Windows' own way to ask for help; no file can be named "?".
    if (name == "/?")
        name = "--help";
    std::replace(rest.begin(), rest.end(), std::string("/?"), std::string("--help"));
#endif
    if (name == "-h" || name == "--help" || (name == "help" && rest.empty())) {
        PrintOut(ToolHelp(commands));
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
    for (const auto& c : commands)
        if (name == c.name)
            command = &c;
    if (command == nullptr)
        return UsageFailure("", Format(Tr("unknown command '%s'"), name));

    const CommandEntry& entry = command->entry();
    try {
        const Arguments parsed = ParseArguments(entry, rest);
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
