/*
 * Checks that no two captions in a menu, the menu bar, the Edit Scenery dialog or the About box
 * share an access key, in every available language. AccessKey parses the "&" marker locally, and
 * ExpectUnique gathers the keys of one group in a map. The main test switches the language with
 * SetLanguage, rebuilds each group from Program(), Conversions and the dialog captions, and
 * finally sets "en" again.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "description/Conversions.h"
#include "description/EditScenery.h"
#include "description/Program.h"
#include "platform/Language.h"

namespace qmv {
namespace {

// The access key of a caption, lower case: what follows its "&" ("&&" is an
// ampersand), a whole UTF-8 character; empty for none.
std::string AccessKey(const std::string& caption) {
    // The bound stops before the last character, so a trailing "&" has no key and yields empty, as
    // "Trailing &" shows.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        // Skipping both characters of "&&" keeps the second "&" from being read as a marker: "Save
        // && &Quit" gives "q".
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        size_t end = i + 2;
        // UTF-8 continuation bytes (10xxxxxx) join the key: for "&\xC3\x9C", end moves from i+2 to
        // i+3 so the key holds both bytes.
        while (end < caption.size() && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80)
            ++end;
        std::string key = caption.substr(i + 1, end - i - 1);
        // Only a single ASCII capital is lowered; multi-byte keys are compared as they are.
        if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
            key[0] = char(key[0] - 'A' + 'a');
        return key;
    }
    return {};
}

TEST(AccessKeys, AccessKeyReadsTheCharacterAfterTheAmpersand) {
    EXPECT_EQ(AccessKey("E&xit"), "x");
    EXPECT_EQ(AccessKey("&Open..."), "o");
    EXPECT_EQ(AccessKey("Scenery..."), "");
    EXPECT_EQ(AccessKey("Save && &Quit"), "q");
    EXPECT_EQ(AccessKey("&\xC3\x9C"
                        "bernehmen"),
              "\xC3\x9C");
    EXPECT_EQ(AccessKey("Trailing &"), "");
}

// Fails for each key two of the captions share.
void ExpectUnique(const std::string& where, const std::vector<std::string>& captions) {
    std::map<std::string, std::string> taken;
    for (const std::string& caption : captions) {
        const std::string key = AccessKey(caption);
        if (key.empty())
            continue;
        // emplace keeps the first caption for a key, so on a clash "at" points to it and the
        // message names both captions.
        const auto [at, fresh] = taken.emplace(key, caption);
        EXPECT_TRUE(fresh) << where << ": \"" << caption << "\" and \"" << at->second << "\" both have the key " << key;
    }
}

TEST(AccessKeys, NoTwoInOneMenuOrDialogInAnyLanguage) {
    for (const std::string& language : AvailableLanguages()) {
        SCOPED_TRACE(language);
        // An ASSERT failure leaves the whole test, skipping the later languages and the reset to
        // "en".
        ASSERT_EQ(SetLanguage({language}), language);
        const ProgramDescription& program = Program();
        std::vector<std::string> bar;
        for (const MenuEntry& menu : program.menus) {
            bar.push_back(menu.caption);
            std::vector<std::string> items;
            for (const CommandEntry& c : program.commands)
                if (c.menu == menu.name)
                    items.push_back(c.caption);
            // Every menu must hold at least one command.
            EXPECT_FALSE(items.empty()) << menu.name;
            ExpectUnique(language + " menu " + menu.name, items);
        }
        ExpectUnique(language + " menu bar", bar);

        std::vector<std::string> editScenery = {OKCaption(), CancelCaption()};
        for (const Conversion& c : Conversions)
            editScenery.push_back(c.Caption());
        ExpectUnique(language + " Edit Scenery dialog", editScenery);
        ExpectUnique(language + " About box", {About().ok});
    }
    SetLanguage({"en"});
}

} // namespace
} // namespace qmv
