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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
}

} // namespace
} // namespace qmv
