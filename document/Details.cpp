#include "document/Details.h"

#include <cstdio>

#include "description/Conversions.h"
#include "document/Words.h"
#include "platform/Language.h"

namespace qmv {

std::string Hex32(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

std::string ByteCount(uint64_t bytes) { return Format(TrN("%s byte", "%s bytes", bytes), bytes); }

std::string Counts(const SceneryReport& r, const SceneryOptions& o) {
    std::string text;
    for (const Conversion& c : Conversions)
        if (c.Chosen(o)) {
            // TRANSLATORS: sv4tool's count of a conversion: %1$s is its word,
            // %2$s the number ("roads 464").
            const std::string count = Format(Tr("%1$s %2$s"), c.Counted(), r.*c.Count());
            text = text.empty() ? count : ListPair(text, count);
        }
    return text;
}

namespace {

// How many columns text takes: one for each code point.
size_t Columns(const std::string& text) {
    size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string PaddedTo(const std::string& text, size_t columns) {
    return text + std::string(Columns(text) < columns ? columns - Columns(text) : 1, ' ');
}

} // namespace

std::string InfoText(const std::string& file, const FileFacts& f) {
    std::string t = file + "\n";
    auto line = [&t](const char* label, const std::string& value) { t += "  " + PaddedTo(label, 15) + value + "\n"; };
    // TRANSLATORS: sv4tool info's labels, "label   value", which the web
    // page also shows as a file's details: best under 15 characters.
    line(Tr("file size"), ByteCount(f.size));
    line(Tr("decoded size"), ByteCount(f.decodedSize));
    if (f.storedTrailer) {
        // TRANSLATORS: %1$s is the trailer's value, %2$s the addend it
        // matches ("TD4 (-108156)").
        line(Tr("trailer"), Format(Tr("%1$s, matches %2$s"), Hex32(*f.storedTrailer), AddendLabel(f.matches)));
        auto candidate = [&](Addend a, uint32_t value) {
            // TRANSLATORS: the trailer a name would take with an addend:
            // %s is the addend ("TD4 (-108156)"); best under 34 characters.
            const std::string label = Format(Tr("with %s"), AddendLabel(a));
            t += "    " + std::string(label) + std::string(Columns(label) < 34 ? 34 - Columns(label) : 0, ' ') +
                 Hex32(value) + (f.matches == a ? std::string("  ") + Tr("<- stored") : "") + "\n";
        };
        candidate(Addend::TD4, *f.trailerTD4);
        candidate(Addend::ZeroInner, *f.trailerZeroInner);
        candidate(Addend::NonZeroInner, *f.trailerNonZeroInner);
        line(Tr("name takes"), Format(Tr("%s when saved under this name"), AddendLabel(f.nameTakes)));
    } else {
        line(Tr("trailer"), Tr("none (fewer than 4 bytes)"));
    }
    switch (f.inner) {
    case InnerState::Absent:
        line(Tr("inner value"), Tr("none (decoded data shorter than 4 bytes)"));
        break;
    case InnerState::Zero:
        line(Tr("inner value"), Tr("0 (not checked)"));
        break;
    case InnerState::Matches:
        line(Tr("inner value"), Format(Tr("%s, matches the data checksum"), Hex32(*f.innerValue)));
        break;
    case InnerState::Mismatch:
        line(Tr("inner value"),
             Format(Tr("%1$s, does not match the data checksum %2$s"), Hex32(*f.innerValue), Hex32(*f.dataChecksum)));
        break;
    }
    if (f.survey.MapComplete) {
        line(Tr("park map"), Format(Tr("complete, 16384 tiles, ends at byte %s"), f.survey.MapEnd));
        line(Tr("would change"), Counts(f.survey, kAllConversions));
    } else {
        line(Tr("park map"), Tr("incomplete"));
        line(Tr("would change"), Tr("nothing: the map is incomplete"));
    }
    // TRANSLATORS: %1$s is the kind of file ("damaged saved game"), %2$s what
    // is wrong with it.
    line(Tr("kind"), f.reason.empty() ? std::string(FileKindLabel(f.kind))
                                      : Format(Tr("%1$s: %2$s"), FileKindLabel(f.kind), f.reason));
    if (f.problems.empty()) {
        // TRANSLATORS: the verdict on a sound saved game.
        line(Tr("verdict"), TrC("verdict", "OK"));
    } else {
        std::string all;
        for (const auto& p : f.problems)
            // TRANSLATORS: two of the problems a file has, one after the other.
            all = all.empty() ? p : Format(Tr("%1$s; %2$s"), all, p);
        // TRANSLATORS: %s is what is wrong with the file.
        line(Tr("verdict"), Format(Tr("not a sound saved game: %s"), all));
    }
    return t;
}

} // namespace qmv
