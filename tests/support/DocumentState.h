#pragma once

// What "nothing changed" compares in a document: its bytes, its name, its
// title, its four flags and the summary the window shows.

#include <algorithm>
#include <filesystem>
#include <string>

#include "document/Document.h"
#include "tests/support/Hex.h"

namespace qmv::test {

struct DocumentState {
    Bytes work;
    std::filesystem::path name;
    std::string title;
    bool flags[2];
    std::string summary;
    bool operator==(const DocumentState& o) const {
        return work == o.work && name == o.name && title == o.title && std::equal(flags, flags + 2, o.flags) &&
               summary == o.summary;
    }
};

inline DocumentState StateOf(const Document& d) {
    return {Content(d.WorkStream),
            d.CurrentFileName,
            d.Title,
            {d.Enabled(command::Save), d.Enabled(command::EditScenery)},
            d.Summary};
}

} // namespace qmv::test
