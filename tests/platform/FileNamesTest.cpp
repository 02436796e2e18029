#include <gtest/gtest.h>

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

} // namespace
} // namespace qmv
