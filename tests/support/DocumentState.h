#pragma once

// What "nothing changed" compares in a document: its bytes, its name, its
// title and its four flags.

#include <QString>
#include <algorithm>

#include "document/Document.h"
#include "tests/support/Hex.h"

namespace qmv::test {

struct DocumentState {
    Bytes work;
    QString name, title;
    bool flags[4];
    bool operator==(const DocumentState& o) const {
        return work == o.work && name == o.name && title == o.title && std::equal(flags, flags + 4, o.flags);
    }
};

inline DocumentState StateOf(const Document& d) {
    return {Content(d.WorkStream),
            d.CurrentFileName,
            d.Title,
            {d.SaveItemEnabled, d.SaveBtnEnabled, d.EditSceneryItemEnabled, d.EditBtnEnabled}};
}

} // namespace qmv::test
