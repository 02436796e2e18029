#include <bit>
#include <cstring>

#include "savegame/ChecksumKernels.h"
#include "savegame/SaveGame.h"

namespace qmv {

namespace {

constexpr size_t kMaxBlock = 125;
constexpr size_t kBytesPerProgressStep = 5001;

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// Index of the lowest zero byte of v (v must hold one).
inline size_t FirstZeroByte(uint64_t v) {
    constexpr uint64_t lo = 0x0101010101010101ull, hi = 0x8080808080808080ull;
    return static_cast<size_t>(std::countr_zero((v - lo) & ~v & hi)) / 8;
}
inline bool HasZeroByte(uint64_t v) {
    constexpr uint64_t lo = 0x0101010101010101ull, hi = 0x8080808080808080ull;
    return ((v - lo) & ~v & hi) != 0;
}

// How many bytes from p on equal p[0], at most limit (limit >= 1).
inline size_t RunLength(const uint8_t* p, size_t limit) {
    const uint64_t pattern = 0x0101010101010101ull * p[0];
    size_t k = 1;
    while (k + 8 <= limit) {
        const uint64_t diff = Load64(p + k) ^ pattern;
        if (diff != 0)
            return k + static_cast<size_t>(std::countr_zero(diff)) / 8;
        k += 8;
    }
    while (k < limit && p[k] == p[0])
        ++k;
    return k;
}

// The first j in [1, limit) with p[j] == p[j - 1], or limit if none.
inline size_t FirstRepeat(const uint8_t* p, size_t limit) {
    size_t j = 1;
    while (j + 8 <= limit) {
        const uint64_t same = Load64(p + j) ^ Load64(p + j - 1);
        if (HasZeroByte(same))
            return j + FirstZeroByte(same);
        j += 8;
    }
    while (j < limit && p[j] != p[j - 1])
        ++j;
    return j;
}

// The block coder. Between blocks it is always idle with nothing pending,
// so it works block by block: the byte-wise state machine (idle, run,
// literal) writes exactly the blocks that this makes, at the same limits.
struct BlockCoder {
    const uint8_t* in;
    size_t size;
    uint8_t* out;
    size_t pos = 0;
    size_t nextProgress = kBytesPerProgressStep;

    // Codes blocks while the next one starts before stop.
    void Run(size_t stop) {
        while (pos < stop) {
            const uint8_t* p = in + pos;
            const size_t limit = size - pos < kMaxBlock ? size - pos : kMaxBlock;
            const size_t run = RunLength(p, limit);
            size_t taken;
            if (run >= 2) {
                out = WriteBlock(out, CoderState::Run, p, static_cast<int>(run));
                taken = run;
            } else {
                // A literal ends at 125 bytes, at the end of the data, or in
                // front of the byte that begins a repeat: that byte is given
                // up to the run it starts with its twin.
                const size_t j = FirstRepeat(p, limit);
                taken = j == limit ? limit : j - 1;
                out = WriteBlock(out, CoderState::Literal, p, static_cast<int>(taken));
            }
            pos += taken;
            if (pos >= nextProgress) {
                Progress = static_cast<float>(static_cast<double>(nextProgress) / static_cast<double>(size));
                RedrawProgress();
                nextProgress += kBytesPerProgressStep;
            }
        }
    }
};

} // namespace

uint8_t* WriteBlock(uint8_t* out, CoderState kind, const uint8_t* pending, int count) {
    if (kind == CoderState::Run) {
        *out++ = static_cast<uint8_t>(1 - count);
        *out++ = pending[0];
        return out;
    }
    *out++ = static_cast<uint8_t>(count - 1);
    std::memcpy(out, pending, static_cast<size_t>(count));
    return out + count;
}

size_t EncodeBlocks(const uint8_t* data, size_t size, uint8_t* out) {
    BlockCoder coder{data, size, out};
    coder.Run(size);
    return static_cast<size_t>(coder.out - out);
}

void EncodeSavedGame(MemoryStream& WorkStream, std::string_view CurrentFileName) {
    uint8_t* data = WorkStream.Data();
    const size_t size = static_cast<size_t>(WorkStream.Size());
    const bool hasInner = size >= 4;
    // Data shorter than 4 bytes has no inner value; it takes the addend of a
    // zero inner value.
    uint32_t inner = hasInner ? ReadLE32(data + size - 4) : 0;

    auto refreshInner = [&](uint32_t checksum) {
        WriteLE32(data + size - 4, checksum);
        inner = checksum;
    };

    // The coded body is at most 4/3 of the data (a literal of one byte is
    // always followed by a run of two or more), plus the trailer.
    MemoryStream ScratchStream;
    try {
        ScratchStream.Reserve(MaxCodedBodySize(size));
    } catch (const OutOfMemoryError&) {
        // The inner value is refreshed before the output grows.
        if (inner != 0)
            refreshInner(DataChecksumOf(data, size - 4));
        throw;
    }

    uint8_t* const body = ScratchStream.Data();
    BlockCoder coder{data, size, body};
    uint32_t fileSum = 0;
    if (inner != 0) {
        // The blocks in front of the inner value do not depend on it: code
        // them first, then run the two checksums side by side.
        constexpr size_t kLookAhead = kMaxBlock + 1;
        const size_t safe = size >= 4 + kLookAhead ? size - 4 - kLookAhead + 1 : 0;
        coder.Run(safe);
        const size_t prefix = static_cast<size_t>(coder.out - body);
        uint32_t dataSum = 49;
        detail::DualChecksum(fileSum, body, prefix, dataSum, data, size - 4);
        refreshInner(dataSum);
        coder.Run(size);
        fileSum = detail::FileChecksumKernel(fileSum, body + prefix, static_cast<size_t>(coder.out - body) - prefix);
    } else {
        coder.Run(size);
        fileSum = FileChecksumOf(body, static_cast<size_t>(coder.out - body));
    }

    uint8_t* end = coder.out;
    WriteLE32(end, fileSum + TrailerAddend(CurrentFileName, inner));
    ScratchStream.Resize(static_cast<size_t>(end + 4 - body));
    ScratchStream.ShrinkToFit();
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
}

} // namespace qmv
