// sv4tool's command table, help and option parsing, in process: tables of
// one's own can be given where the program's would not show a fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Sv4Tool.h"
#include "cli/Texts.h"
#include "description/EditScenery.h"
#include "platform/Language.h"

namespace qmv::cli {
namespace {

int NoRun(const Arguments&) { return kExitOk; }

const CommandEntry& LongNamedCommand() {
    static const CommandEntry entry{"FILE", "a command with a long name", "", {}, nullptr, NoRun};
    return entry;
}

// The lines of the help's command list.
std::vector<std::string> CommandLines(const std::string& help) {
    std::vector<std::string> lines;
    std::istringstream in(help.substr(help.find("Commands:\n") + 10));
    for (std::string line; std::getline(in, line) && !line.empty();)
        lines.push_back(line);
    return lines;
}

TEST(Sv4ToolHelp, SummariesStandInOneColumnAfterEveryName) {
    const std::vector<std::vector<Builtin>> tables = {
        {Builtins().begin(), Builtins().end()},
        {{"info", InfoCommand}, {"reconstruct", LongNamedCommand}},
        {{"a-very-long-command-name", LongNamedCommand}, {"map", MapCommand}},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.front().name);
        const std::vector<std::string> lines = CommandLines(ToolHelp(table));
        ASSERT_EQ(lines.size(), table.size());
        size_t column = std::string::npos;
        for (size_t i = 0; i < table.size(); ++i) {
            const std::string name = table[i].name;
            const std::string summary = table[i].entry().summary;
            ASSERT_EQ(lines[i].rfind("  " + name + "  ", 0), 0u) << lines[i];
            const size_t at = lines[i].find(summary);
            ASSERT_NE(at, std::string::npos) << lines[i];
            EXPECT_EQ(lines[i].size(), at + summary.size()) << lines[i];
            if (column == std::string::npos)
                column = at;
            EXPECT_EQ(at, column) << lines[i];
        }
    }
    // The program's own commands where they always were.
    EXPECT_EQ(CommandLines(ToolHelp(Builtins()))[1],
              "  convert   applies scenery conversions, as Edit > Scenery... and Save do");
}

TEST(Sv4ToolHelp, ConvertAndMapHaveAFlagForEachConversion) {
    // The help with its lines joined, as one run of words.
    auto words = [](const std::string& help) {
        std::string text;
        for (const char ch : help)
            if (!std::isspace(static_cast<unsigned char>(ch)))
                text += ch;
            else if (!text.empty() && text.back() != ' ')
                text += ' ';
        return text;
    };
    const std::string convert = words(CommandHelp("convert", ConvertCommand()));
    const std::string map = words(CommandHelp("map", MapCommand()));
    std::set<std::string> flags;
    for (const Conversion& c : Conversions) {
        SCOPED_TRACE(c.Caption());
        EXPECT_TRUE(flags.insert(c.flag).second) << c.flag;
        const std::string flag = "--" + std::string(c.flag);
        EXPECT_NE(convert.find(" " + flag + " " + c.Caption() + ". "), std::string::npos) << convert;
        EXPECT_NE(map.find(" " + flag + " Marks the tiles that \"" + c.Caption() + "\" changes. "), std::string::npos)
            << map;
        EXPECT_NE(map.find("[" + flag + "]"), std::string::npos) << "in the usage line";
        SceneryReport counted;
        counted.*c.Count() = 2;
        SceneryOptions only;
        only.*c.Option() = true;
        EXPECT_EQ(Counts(counted, only), std::string(c.Counted()) + " 2");
    }
    EXPECT_EQ(Counts(SceneryReport{true, 0, 464, 1, 2, 22}, kAllConversions),
              "roads 464, Sphinx 1, mine shafts 2, repairs 22");
}

// The columns a line of UTF-8 takes on a terminal: one per letter.
size_t Columns(const std::string& line) {
    size_t n = 0;
    for (const char ch : line)
        n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// Every help in the language now set, in the table's order.
std::vector<std::string> AllHelp() {
    std::vector<std::string> all = {ToolHelp(Builtins())};
    for (const Builtin& b : Builtins())
        all.push_back(CommandHelp(b.name, b.entry()));
    return all;
}

// The columns of the longest line after the usage line, which is as long
// as it needs.
size_t Widest(const std::string& text) {
    std::istringstream in(text);
    size_t widest = 0;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        widest = std::max(widest, Columns(line));
    return widest;
}

TEST(Sv4ToolHelp, FitsATerminalInEveryLanguageAndEnglishStaysAsItWas) {
    const std::vector<std::string> english = AllHelp();
    for (const std::string& code : AvailableLanguages()) {
        SCOPED_TRACE(code);
        SetLanguage({code});
        // 79 columns, as the English keeps but for its list of JSON keys.
        const std::vector<std::string> help = AllHelp();
        for (size_t i = 0; i < help.size(); ++i)
            EXPECT_LE(Widest(help[i]), std::max<size_t>(79, Widest(english[i]))) << help[i];
        // Every summary of the command list in its column, in this language too.
        std::istringstream in(
            ToolHelp(Builtins()).substr(ToolHelp(Builtins()).find(std::string(Tr("Commands:")) + "\n")));
        std::string line;
        std::getline(in, line);
        size_t column = std::string::npos;
        for (const Builtin& b : Builtins()) {
            ASSERT_TRUE(std::getline(in, line));
            const size_t at = line.find(b.entry().summary);
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_EQ(at, column == std::string::npos ? at : column) << line;
            column = at;
        }
    }
    SetLanguage({"en"});
    EXPECT_EQ(AllHelp(), english);
}

const CommandEntry& UmlautCommand() {
    static const CommandEntry entry{
        "DATEI",
        "Größen",
        "",
        {{{"groesse"},
          "GRÖSSE",
          "Ändert die Größe über äußerst große Flächen, während übrige Größen gleich bleiben, "
          "schön übersichtlich für größere Parks."}},
        nullptr,
        NoRun,
    };
    return entry;
}

TEST(Sv4ToolHelp, ALineIsWrappedByItsLettersNotItsBytes) {
    const std::string help = CommandHelp("groesse", UmlautCommand());
    std::istringstream in(help);
    size_t longest = 0;
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(Columns(line), 79u) << line;
        // No letter cut in two at a line's end.
        if (!line.empty()) {
            EXPECT_NE(static_cast<unsigned char>(line.back()) & 0xC0, 0xC0) << line;
            EXPECT_NE(static_cast<unsigned char>(line.front()) & 0xC0, 0x80) << line;
        }
        longest = std::max(longest, Columns(line));
    }
    // The room of a line is used as in English, not cut short by the bytes
    // of its umlauts.
    EXPECT_GE(longest, 72u) << help;
    EXPECT_NE(help.find("  --groesse <GRÖSSE>  Ändert"), std::string::npos) << help;
}

// ------------------------------------------------------------- parsing

const CommandEntry& TestCommand() {
    static const CommandEntry entry{
        "FILE...",
        "a test",
        "",
        {
            {{"roads"}, "", "A flag."},
            {{"dry-run"}, "", "Another flag."},
            {{"o", "output"}, "OUT", "A value."},
            {{"as"}, "NAME", "Another value."},
        },
        "Files.",
        NoRun,
    };
    return entry;
}

std::string Mistake(const std::vector<std::string>& args) {
    try {
        ParseArguments(TestCommand(), args);
    } catch (const UsageError& e) {
        return e.what();
    }
    return "no mistake";
}

TEST(Sv4ToolParse, AMistakeIsReportedUnderTheNameItWasGiven) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        // A missing value wherever the option stands, not only last.
        {{"--as", "-o", "x.SV4", "park.SV4"}, "Missing value after '--as'."},
        {{"-o", "--roads", "park.SV4"}, "Missing value after '-o'."},
        {{"--output", "--", "park.SV4"}, "Missing value after '--output'."},
        {{"park.SV4", "--output"}, "Missing value after '--output'."},
        {{"park.SV4", "-ho"}, "Missing value after '-o'."},
        {{"-o", "x.SV4", "-o"}, "Missing value after '-o'."},
        // A value for a flag, the first in the command line.
        {{"--roads=yes", "-o", "x.SV4", "park.SV4"}, "Unexpected value after '--roads'."},
        {{"park.SV4", "--dry-run=1", "--roads=2"}, "Unexpected value after '--dry-run'."},
        {{"--help=me"}, "Unexpected value after '--help'."},
        {{"--roads", "--roads=false"}, "Unexpected value after '--roads'."},
        // Options that the command does not have.
        {{"--bogus", "park.SV4"}, "Unknown option 'bogus'."},
        {{"--bogus=3", "park.SV4", "-x"}, "Unknown options: bogus, x."},
        {{"-h=x"}, "Unknown option '-=x'."},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(Mistake(c.args), c.message);
    }
}

TEST(Sv4ToolParse, OptionsAndFilesInAnyOrderAndSpelling) {
    const struct {
        std::vector<std::string> args;
        bool roads;
        const char* output;
        const char* as;
        std::vector<std::string> files;
    } cases[] = {
        {{"-o", "x.SV4", "--roads", "park.SV4"}, true, "x.SV4", "", {"park.SV4"}},
        {{"park.SV4", "--output=x.SV4", "b.SV4"}, false, "x.SV4", "", {"park.SV4", "b.SV4"}},
        {{"-ox.SV4", "--as", "y.TD4", "park.SV4"}, false, "x.SV4", "y.TD4", {"park.SV4"}},
        // A number is a value, and after "--" everything is a file.
        {{"--as", "-1", "--", "-o", "--roads"}, false, "", "-1", {"-o", "--roads"}},
        {{"/Parks/park.SV4", "--roads=true"}, true, "", "", {"/Parks/park.SV4"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Arguments args = ParseArguments(TestCommand(), c.args);
        EXPECT_EQ(args.IsSet("roads"), c.roads);
        EXPECT_FALSE(args.IsSet("dry-run"));
        EXPECT_EQ(args.Value("output"), c.output);
        EXPECT_EQ(args.Value("as"), c.as);
        EXPECT_EQ(args.Files(), c.files);
    }
    // Both spellings are one option.
    EXPECT_THROW(ParseArguments(TestCommand(), {"-o", "a", "--output", "b"}).Value("output"), UsageError);
}

} // namespace
} // namespace qmv::cli
