#pragma once

#include <cstddef>

namespace qmv::detail {

// A catalog as msgfmt compiled it (.mo), built into the program.
struct CompiledCatalog {
    const char* code;
    const unsigned char* bytes;
    size_t size;
};

// Ends with an entry whose code is null.
extern const CompiledCatalog kCompiledCatalogs[];

} // namespace qmv::detail

#include <cstdint>
#include <string>

namespace qmv::detail {

// The form a catalog's plural rule (the C expression after "plural=" in
// its Plural-Forms, spaces removed) gives for n.
unsigned PluralForm(const std::string& rule, uint64_t n);

} // namespace qmv::detail
