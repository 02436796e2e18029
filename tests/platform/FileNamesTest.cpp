#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/FileNames.h"

namespace qmv {
namespace {

TEST(FileNames, NameAndExtension) {
    struct Case {
        const char* path;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\Parks\\Forest.SV4", "Forest.SV4", ".SV4"},
        {"C:\\Parks\\old.Forest.SV4", "old.Forest.SV4", ".SV4"},
        {"C:\\My.Parks\\Forest", "Forest", ""},
        {"C:Forest.SV4", "Forest.SV4", ".SV4"},
        {"C:\\x.td4\\game", "game", ""},
        {"/home/me/x.td4/game", "game", ""},
        {"/home/me/Parks/Forest.SV4", "Forest.SV4", ".SV4"},
        {"Forest", "Forest", ""},
        {"", "", ""},
        {"/home/me/.SV4", ".SV4", ".SV4"},
        {"dir/", "", ""},
        // The trailer rule is the same on every platform.
        {"/home/me/Park 12:30.SV4", "30.SV4", ".SV4"},
        {"/home/me/Mum\\Park.TD4", "Park.TD4", ".TD4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
}

TEST(FileNames, DisplayNameIsAsThisSystemNamesTheFile) {
    struct Case {
        const char* path;
        const char* windows; // only "\\", ":" and "/" separate there
        const char* posix;   // only "/" does here
    };
    const Case cases[] = {
        {"/home/me/Parks/Forest.SV4", "Forest.SV4", "Forest.SV4"},
        {"/home/me/Park 12:30.SV4", "30.SV4", "Park 12:30.SV4"},
        {"/home/me/Mum\\Park.SV4", "Park.SV4", "Mum\\Park.SV4"},
        {"C:\\Parks\\Forest.SV4", "Forest.SV4", "C:\\Parks\\Forest.SV4"},
        {"C:Forest.SV4", "Forest.SV4", "C:Forest.SV4"},
        {"Forest", "Forest", "Forest"},
        {"dir/", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(DisplayFileName(c.path), c.windows) << c.path;
#else
        EXPECT_EQ(DisplayFileName(c.path), c.posix) << c.path;
#endif
    }
}

// What a terminal or a window shows on one line: printable UTF-8 as it
// is, every other byte as \xHH.
TEST(FileNames, PrintableName) {
    const std::pair<std::string, std::string> cases[] = {
        {"Forest.SV4", "Forest.SV4"},
        {"C:\\Parks\\Wald \u00fc\u00df \u20ac \U0001F3A2.SV4", "C:\\Parks\\Wald \u00fc\u00df \u20ac \U0001F3A2.SV4"},
        {"a\nb\tc\x7F", "a\\x0Ab\\x09c\\x7F"},
        {"\x1B[2J", "\\x1B[2J"},
        {"p\xFF.SV4", "p\\xFF.SV4"},
        // A cut sequence, an overlong one, a surrogate, one past U+10FFFF,
        // a C1 control.
        {"\xE2\x82", "\\xE2\\x82"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xC2\x9B", "\\xC2\\x9B"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(PrintableName(name), shown) << shown;
}

} // namespace
} // namespace qmv
