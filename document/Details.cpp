#include "document/Details.h"

#include <cstdio>

#include "description/Conversions.h"

namespace qmv {

std::string Hex32(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

std::string ByteCount(uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

std::string Counts(const SceneryReport& r, const SceneryOptions& o) {
    std::string text;
    for (const Conversion& c : Conversions)
        if (c.Chosen(o))
            text += (text.empty() ? "" : ", ") + std::string(c.counted) + " " + std::to_string(r.*c.Count());
    return text;
}

std::string InfoText(const std::string& file, const FileFacts& f) {
    std::string t = file + "\n";
    auto line = [&t](const std::string& label, const std::string& value) {
        t += "  " + label + std::string(label.size() < 15 ? 15 - label.size() : 1, ' ') + value + "\n";
    };
    line("file size", ByteCount(f.size));
    line("decoded size", ByteCount(f.decodedSize));
    if (f.storedTrailer) {
        line("trailer", Hex32(*f.storedTrailer) + ", matches " + AddendLabel(f.matches));
        auto candidate = [&](Addend a, uint32_t value) {
            const std::string label = "with " + std::string(AddendLabel(a));
            t += "    " + label + std::string(34 - label.size(), ' ') + Hex32(value) +
                 (f.matches == a ? "  <- stored" : "") + "\n";
        };
        candidate(Addend::TD4, *f.trailerTD4);
        candidate(Addend::ZeroInner, *f.trailerZeroInner);
        candidate(Addend::NonZeroInner, *f.trailerNonZeroInner);
        line("name takes", std::string(AddendLabel(f.nameTakes)) + " when saved under this name");
    } else {
        line("trailer", "none (fewer than 4 bytes)");
    }
    switch (f.inner) {
    case InnerState::Absent:
        line("inner value", "none (decoded data shorter than 4 bytes)");
        break;
    case InnerState::Zero:
        line("inner value", "0 (not checked)");
        break;
    case InnerState::Matches:
        line("inner value", Hex32(*f.innerValue) + ", matches the data checksum");
        break;
    case InnerState::Mismatch:
        line("inner value", Hex32(*f.innerValue) + ", does not match the data checksum " + Hex32(*f.dataChecksum));
        break;
    }
    if (f.survey.MapComplete) {
        line("park map", "complete, 16384 tiles, ends at byte " + std::to_string(f.survey.MapEnd));
        line("would change", Counts(f.survey, kAllConversions));
    } else {
        line("park map", "incomplete");
        line("would change", "nothing: the map is incomplete");
    }
    line("kind", std::string(FileKindLabel(f.kind)) + (f.reason.empty() ? "" : ": " + f.reason));
    if (f.problems.empty()) {
        line("verdict", "OK");
    } else {
        std::string all;
        for (const auto& p : f.problems)
            all += (all.empty() ? "" : "; ") + p;
        line("verdict", "not a sound saved game: " + all);
    }
    return t;
}

} // namespace qmv
