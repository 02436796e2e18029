#include <cstring>
#include <limits>

#include "savegame/SaveGame.h"

namespace qmv {

namespace {

constexpr int kBlocksPerProgressStep = 1001;

// The fast loop copies in whole 16-byte pieces, so it may write up to 15
// bytes past the end of a block (the next block overwrites them) and read
// up to 15 bytes past the end of a literal.
constexpr size_t kPiece = 16;
constexpr size_t kOutputSlack = kPiece;
// Longest reach of one block from its control byte, read in pieces.
constexpr int64_t kInputReach = 1 + 128 + int64_t(kPiece);

// Size of the decoded data, so the output is allocated once. Walks the
// control bytes exactly as the decoding loop does.
uint64_t DecodedSize(const uint8_t* in, int64_t n) {
    uint64_t total = 0;
    int64_t pos = 0;
    while (pos < n - 4) {
        const auto c = static_cast<int8_t>(in[pos]);
        if (c >= 0) {
            total += uint64_t(c) + 1;
            pos += int64_t(c) + 2;
        } else {
            total += uint64_t(1 - c);
            pos += 2;
        }
    }
    return total;
}

} // namespace

void DecodeSavedGame(MemoryStream& WorkStream) {
    const uint8_t* in = WorkStream.Data();
    const int64_t n = WorkStream.Size();

    MemoryStream ScratchStream;
    const uint64_t total = DecodedSize(in, n);
    if (total > std::numeric_limits<size_t>::max() / 2)
        throw OutOfMemoryError();
    ScratchStream.Reserve(static_cast<size_t>(total) + kOutputSlack);
    ScratchStream.Resize(static_cast<size_t>(total));

    uint8_t* out = ScratchStream.Data();
    int64_t pos = 0;
    int untilProgress = kBlocksPerProgressStep;
    auto blockDone = [&] {
        if (--untilProgress == 0) {
            Progress = static_cast<float>(static_cast<double>(pos) / static_cast<double>(n));
            RedrawProgress();
            untilProgress = kBlocksPerProgressStep;
        }
    };

    // While a whole block and its pieces lie inside the input, copy in
    // pieces; every block starts in front of the last 4 bytes here.
    const int64_t fastEnd = n - kInputReach;
    while (pos < fastEnd) {
        const auto c = static_cast<int8_t>(in[pos]);
        const uint8_t* src = in + pos + 1;
        if (c >= 0) {
            const size_t count = size_t(c) + 1;
            for (size_t k = 0; k < count; k += kPiece)
                std::memcpy(out + k, src + k, kPiece);
            out += count;
            pos += int64_t(count) + 1;
        } else {
            const size_t count = size_t(1 - c);
            uint8_t piece[kPiece];
            std::memset(piece, *src, kPiece);
            for (size_t k = 0; k < count; k += kPiece)
                std::memcpy(out + k, piece, kPiece);
            out += count;
            pos += 2;
        }
        blockDone();
    }

    // The last blocks byte by byte. The test is made between blocks only: a
    // block that starts in front of the last 4 bytes is decoded whole,
    // taking bytes from the trailer.
    while (pos < n - 4) {
        const auto c = static_cast<int8_t>(in[pos++]);
        if (c >= 0) {
            const int64_t count = int64_t(c) + 1;
            const int64_t available = n - pos; // at least 4 here
            if (count <= available) {
                std::memcpy(out, in + pos, static_cast<size_t>(count));
                pos += count;
            } else {
                // The input ends inside the literal: reads at the end read
                // nothing, so the missing bytes repeat the last byte read.
                std::memcpy(out, in + pos, static_cast<size_t>(available));
                std::memset(out + available, in[n - 1], static_cast<size_t>(count - available));
                pos = n;
            }
            out += count;
        } else {
            const int64_t count = 1 - int64_t(c);
            std::memset(out, in[pos++], static_cast<size_t>(count));
            out += count;
        }
        blockDone();
    }
    // What remains (up to 4 bytes) is the trailer; nothing checks it.
    Progress = 0.0f;
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
}

} // namespace qmv
