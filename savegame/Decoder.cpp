#include <cstring>

#include "platform/WideKernels.h"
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
// A block yields at most 129 bytes (a run of 0x80).
constexpr size_t kLongestBlock = 129;

// A longer one is copied whole, in words of the processor's widest copy:
// WholeBytes<Word> whatever its length, the literal's bytes or the run's
// byte chosen by a mask rather than a branch, since long blocks of both
// kinds at random mispredict a branch every other time.
template <class Word> constexpr size_t WholeBytes() {
    return (kLongestBlock + sizeof(Word) - 1) / sizeof(Word) * sizeof(Word);
}
// Bytes read from a control byte on by these copies; blocks that start
// closer than this to the end of the input are decoded exactly.
template <class Word> constexpr int64_t ReadReach() { return 1 + int64_t(WholeBytes<Word>()); }
// Nor do they write past the decoded data: they stop this far in front of
// its end.
template <class Word> constexpr size_t WriteReach() { return WholeBytes<Word>(); }

#if defined(__GNUC__)
typedef uint64_t Word16 __attribute__((vector_size(16)));
#else
typedef uint64_t Word16;
#endif
#if QMV_WIDE_KERNELS
typedef uint64_t Word32 __attribute__((vector_size(32)));
#endif

template <class Word> constexpr bool CheckReach() {
    static_assert(WholeBytes<Word>() >= kLongestBlock && WholeBytes<Word>() > kPiece);
    static_assert(WholeBytes<Word>() % sizeof(Word) == 0);
    static_assert(ReadReach<Word>() > 4, "the fast blocks start in front of the trailer");
    static_assert(WriteReach<Word>() >= kPiece);
    return true;
}

// The kind goes into the masks by arithmetic on the control byte's sign: a
// conditional here becomes a branch.
template <class Word> QMV_FORCE_INLINE void WholeBlock(const uint8_t* in, int64_t& pos, uint8_t*& out) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    const int64_t run = c >> 63; // all ones for a run
    const uint8_t* src = in + pos + 1;
    const uint64_t literal = ~static_cast<uint64_t>(run);
    const uint64_t fill = (uint64_t(*src) * 0x0101010101010101u) & ~literal;
    const Word keep = Word{} + literal, fillWord = Word{} + fill;
    for (size_t k = 0; k < WholeBytes<Word>(); k += sizeof(Word)) {
        Word word;
        std::memcpy(&word, src + k, sizeof(Word));
        word = (word & keep) | fillWord;
        std::memcpy(out + k, &word, sizeof(Word));
    }
    out += 1 + ((c ^ run) - run);
    pos += 2 + (c & ~run);
}

// Progress after every kBlocksPerProgressStep blocks. The loops keep the
// count in a local: stores through the output may alias any member.
struct Progressing {
    int64_t n;
    int untilProgress = kBlocksPerProgressStep;

    QMV_FORCE_INLINE static void BlockDone(int64_t pos, int64_t n, int& until) {
        if (--until == 0) {
            Redraw(pos, n);
            until = kBlocksPerProgressStep;
        }
    }
    static void Redraw(int64_t pos, int64_t n) {
        Progress = static_cast<float>(static_cast<double>(pos) / static_cast<double>(n));
        RedrawProgress();
    }
};

// The blocks whose copies stay inside the input and the output; returns
// where the first block left to decode exactly starts, and moves out to
// its output. One body, compiled for each kind of processor with the word
// that suits it.
template <class Word>
QMV_FORCE_INLINE int64_t DecodeAwayFromTheEnds(const uint8_t* in, int64_t n, uint8_t*& outRef, size_t total,
                                               Progressing& progress) {
    static_assert(CheckReach<Word>());
    int64_t pos = 0;
    uint8_t* out = outRef;
    int until = progress.untilProgress;
    const int64_t fastEnd = n - ReadReach<Word>();
    const uint8_t* const outFastEnd = total > WriteReach<Word>() ? outRef + (total - WriteReach<Word>()) : outRef;
    while (pos < fastEnd && out < outFastEnd) {
        const int64_t c = static_cast<int8_t>(in[pos]);
        if (c >= int64_t(kPiece) || c < 1 - int64_t(kPiece)) {
            WholeBlock<Word>(in, pos, out);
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
        Progressing::BlockDone(pos, n, until);
    }
    progress.untilProgress = until;
    outRef = out;
    return pos;
}

int64_t DecodeAwayPortable(const uint8_t* in, int64_t n, uint8_t*& out, size_t total, Progressing& progress) {
    return DecodeAwayFromTheEnds<Word16>(in, n, out, total, progress);
}

#if QMV_WIDE_KERNELS
QMV_TARGET_WIDE int64_t DecodeAwayWide(const uint8_t* in, int64_t n, uint8_t*& out, size_t total,
                                       Progressing& progress) {
    return DecodeAwayFromTheEnds<Word32>(in, n, out, total, progress);
}
#endif

void DecodeBlocks(const uint8_t* in, int64_t n, uint8_t* out, size_t total, [[maybe_unused]] KernelFlags kernels) {
    Progressing progress{n};
    int64_t pos;
#if QMV_WIDE_KERNELS
    if (kernels & kWideVectors)
        pos = DecodeAwayWide(in, n, out, total, progress);
    else
#endif
        pos = DecodeAwayPortable(in, n, out, total, progress);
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
        Progressing::BlockDone(pos, n, progress.untilProgress);
    }
}

} // namespace

void DecodeSavedGame(MemoryStream& WorkStream, KernelFlags kernels) {
    MemoryStream coded;
    DecodeSavedGame(WorkStream, coded, kernels);
}

void DecodeSavedGame(MemoryStream& WorkStream, MemoryStream& codedOut, KernelFlags kernels) {
    const uint8_t* in = WorkStream.Data();
    const int64_t n = WorkStream.Size();
    // What follows the last block (up to 4 bytes) is the trailer, which
    // nothing checks.
    const uint64_t total = DecodedSize(in, n);
    if (total > kMaxDecodedSize)
        throw DecodedSizeError(total);
    MemoryStream ScratchStream;
    ScratchStream.Resize(static_cast<size_t>(total));
    DecodeBlocks(in, n, ScratchStream.Data(), static_cast<size_t>(total), kernels);

    Progress = 0.0f;
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
    codedOut.Swap(ScratchStream);
    codedOut.SetPosition(0);
}

} // namespace qmv
