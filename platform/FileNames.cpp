/*
 * Gives the file name and extension of a path by separator rules, and turns a name into text that
 * shows on one line. PrintableName walks the name with PrintableAt, copying each printable UTF-8
 * sequence whole and escaping one byte at a time otherwise.
 */
#include "platform/FileNames.h"

#include <cstdint>

namespace qmv {

namespace {

// Returns a view into path itself; a path ending in a separator gives an empty name.
std::string_view AfterLast(std::string_view path, const char* separators) {
    const auto sep = path.find_last_of(separators);
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

} // namespace

std::string_view ExtractFileName(std::string_view path) { return AfterLast(path, "\\:/"); }

std::string_view ExtractFileExt(std::string_view path) {
    const std::string_view name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    // The dot is searched only in the file name, so "a.b/c" has no extension, while ".qmv" is all
    // extension.
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string_view DisplayFileName(std::string_view path) {
#ifdef _WIN32
    return AfterLast(path, "\\:/");
#else
    return AfterLast(path, "/");
#endif
}

namespace {

// The length of the valid UTF-8 sequence at text[i] of a printable
// character, 0 when there is none.
size_t PrintableAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    size_t length = 0;
    uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid, so only its lead byte is
    // escaped.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (byte(i + k) & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = point >= least[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    // C1 controls are read as escapes by some terminals.
    return valid && (point < 0x80 || point > 0x9F) ? length : 0;
}

} // namespace

std::string PrintableName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    // Only a lower bound, since each escaped byte takes four characters.
    shown.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        if (const size_t length = PrintableAt(name, i)) {
            shown.append(name.substr(i, length));
            i += length;
            continue;
        }
        // One byte is escaped and the next is tried afresh, so valid text after a bad byte is
        // kept; 0x1B becomes "\x1B".
        const auto b = static_cast<unsigned char>(name[i++]);
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 15];
    }
    return shown;
}

} // namespace qmv
