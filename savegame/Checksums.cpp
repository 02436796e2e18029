#include "savegame/ChecksumKernels.h"
#include "savegame/SaveGame.h"

#include "platform/FileNames.h"

namespace qmv {

uint32_t FileChecksumOf(const uint8_t* data, size_t n, uint32_t seed) {
    return detail::FileChecksumKernel(seed, data, n);
}

uint32_t DataChecksumOf(const uint8_t* data, size_t n, uint32_t seed) {
    return detail::DataChecksumKernel(seed, data, n);
}

uint32_t FileChecksum(MemoryStream& stream) {
    const uint32_t sum = FileChecksumOf(stream.Data(), static_cast<size_t>(stream.Size()));
    stream.SetPosition(stream.Size());
    return sum;
}

uint32_t DataChecksum(MemoryStream& stream) {
    const int64_t covered = stream.Size() - 4;
    if (covered <= 0) {
        stream.SetPosition(0);
        return 49;
    }
    const uint32_t sum = DataChecksumOf(stream.Data(), static_cast<size_t>(covered));
    stream.SetPosition(covered);
    return sum;
}

bool HasTD4Extension(std::string_view fileName) {
    const std::string_view ext = ExtractFileExt(fileName);
    if (ext.size() < 4)
        return false;
    // Only ASCII letters can upper-case to "TD4", so ASCII rules suffice.
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    return upper(ext[1]) == 'T' && upper(ext[2]) == 'D' && ext[3] == '4';
}

uint32_t TrailerAddend(std::string_view fileName, uint32_t innerValue) {
    if (HasTD4Extension(fileName))
        return kAddendTD4;
    return innerValue == 0 ? kAddendZeroInner : kAddendNonZeroInner;
}

} // namespace qmv
