#include <cstring>

#include "savegame/SaveGame.h"

namespace qmv {

namespace {

constexpr int kBlocksPerProgressStep = 1001;

// Where the blocks end and how much they decode to, before anything is
// allocated: blocks start while more than 4 bytes remain.
uint64_t DecodedSize(const uint8_t* in, int64_t n) {
    uint64_t total = 0;
    for (int64_t pos = 0; pos < n - 4;) {
        const int64_t c = static_cast<int8_t>(in[pos]);
        if (c >= 0) {
            total += uint64_t(c + 1);
            pos += c + 2;
        } else {
            total += uint64_t(1 - c);
            pos += 2;
        }
    }
    return total;
}

// Away from the end of the input, blocks are copied in more bytes than
// they hold, and the blocks after them overwrite the excess: a call of
// memcpy or memset for each block costs more than the copy of a short one.
//
// A block of up to kPiece bytes is one piece of kPiece bytes.
constexpr size_t kPiece = 16;
// A longer one is copied whole, kWhole bytes whatever its length, the
// literal's bytes or the run's byte chosen by a mask rather than a branch:
// long blocks of both kinds at random mispredict a branch every other time.
// A block yields at most 129 bytes (a run of 0x80).
constexpr size_t kWhole = 144;
static_assert(kWhole >= 129 && kWhole > kPiece);
// Bytes read from a control byte on by these copies; blocks that start
// closer than this to the end of the input are decoded exactly.
constexpr int64_t kReadReach = 1 + int64_t(kWhole);
static_assert(kReadReach > 4, "the fast blocks start in front of the trailer");
// Nor do they write past the decoded data: they stop kWhole bytes in front
// of its end.
constexpr size_t kWriteReach = kWhole;
static_assert(kWriteReach >= kPiece);

#if defined(__GNUC__)
typedef uint64_t Word __attribute__((vector_size(16)));
#else
typedef uint64_t Word;
#endif
static_assert(kWhole % sizeof(Word) == 0);

// The kind goes into the masks by arithmetic on the control byte's sign: a
// conditional here becomes a branch.
inline void WholeBlock(const uint8_t* in, int64_t& pos, uint8_t*& out) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    const int64_t run = c >> 63; // all ones for a run
    const uint8_t* src = in + pos + 1;
    const uint64_t literal = ~static_cast<uint64_t>(run);
    const uint64_t fill = (uint64_t(*src) * 0x0101010101010101u) & ~literal;
    const Word keep = Word{} + literal, fillWord = Word{} + fill;
    for (size_t k = 0; k < kWhole; k += sizeof(Word)) {
        Word word;
        std::memcpy(&word, src + k, sizeof(Word));
        word = (word & keep) | fillWord;
        std::memcpy(out + k, &word, sizeof(Word));
    }
    out += 1 + ((c ^ run) - run);
    pos += 2 + (c & ~run);
}

class BlockDecoder {
public:
    BlockDecoder(const uint8_t* in, int64_t n, uint8_t* out, size_t total)
        : in_(in), n_(n), out_(out), total_(total) {}

    void Run() {
        const uint8_t* const in = in_;
        const int64_t n = n_;
        int64_t pos = 0;
        uint8_t* out = out_;
        // The blocks whose copies stay inside the input and the output.
        const int64_t fastEnd = n - kReadReach;
        const uint8_t* const outFastEnd = total_ > kWriteReach ? out_ + (total_ - kWriteReach) : out_;
        while (pos < fastEnd && out < outFastEnd) {
            const int64_t c = static_cast<int8_t>(in[pos]);
            if (c >= int64_t(kPiece) || c < 1 - int64_t(kPiece)) {
                WholeBlock(in, pos, out);
            } else if (c >= 0) {
                std::memcpy(out, in + pos + 1, kPiece);
                out += c + 1;
                pos += c + 2;
            } else {
                uint8_t piece[kPiece];
                std::memset(piece, in[pos + 1], kPiece);
                std::memcpy(out, piece, kPiece);
                out += 1 - c;
                pos += 2;
            }
            BlockDone(pos);
        }
        // The last blocks, exactly.
        while (pos < n - 4) {
            const auto c = static_cast<int8_t>(in[pos++]);
            if (c >= 0) {
                const int64_t count = int64_t(c) + 1;
                const int64_t available = n - pos; // at least 4 here
                if (count <= available) {
                    std::memcpy(out, in + pos, static_cast<size_t>(count));
                    pos += count;
                } else {
                    // The input ends inside the literal: reads at the end
                    // read nothing, so the missing bytes repeat the last
                    // byte read.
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
            BlockDone(pos);
        }
    }

private:
    void BlockDone(int64_t pos) {
        if (--untilProgress_ == 0) {
            Progress = static_cast<float>(static_cast<double>(pos) / static_cast<double>(n_));
            RedrawProgress();
            untilProgress_ = kBlocksPerProgressStep;
        }
    }

    const uint8_t* in_;
    int64_t n_;
    uint8_t* out_;
    size_t total_;
    int untilProgress_ = kBlocksPerProgressStep;
};

} // namespace

void DecodeSavedGame(MemoryStream& WorkStream) {
    MemoryStream coded;
    DecodeSavedGame(WorkStream, coded);
}

void DecodeSavedGame(MemoryStream& WorkStream, MemoryStream& codedOut) {
    const uint8_t* in = WorkStream.Data();
    const int64_t n = WorkStream.Size();
    // What follows the last block (up to 4 bytes) is the trailer, which
    // nothing checks.
    const uint64_t total = DecodedSize(in, n);
    if (total > kMaxDecodedSize)
        throw DecodedSizeError(total);
    MemoryStream ScratchStream;
    ScratchStream.Resize(static_cast<size_t>(total));
    BlockDecoder(in, n, ScratchStream.Data(), static_cast<size_t>(total)).Run();

    Progress = 0.0f;
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
    codedOut.Swap(ScratchStream);
    codedOut.SetPosition(0);
}

} // namespace qmv
