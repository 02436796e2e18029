#include <algorithm>
#include <cstring>

#include "platform/WideKernels.h"
#include "savegame/SaveGame.h"

namespace qmv {

namespace {

constexpr int kBlocksPerProgressStep = 1001;

// How much the blocks from in on decode to: blocks start while more than 4
// bytes remain.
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
// WholeBytes<Word> whatever its length.
template <class Word> constexpr size_t WholeBytes() {
    return (kLongestBlock + sizeof(Word) - 1) / sizeof(Word) * sizeof(Word);
}
// Bytes read from a control byte on by these copies; blocks that start
// closer than this to the end of the input are decoded exactly.
template <class Word> constexpr int64_t ReadReach() { return 1 + int64_t(WholeBytes<Word>()); }
// Nor do they write past the room for the decoded data: they stop this far
// in front of its end.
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

// A whole block by its kind: a run stored from one word, a literal copied.
// Fastest where the kinds follow a pattern the processor predicts.
template <class Word> QMV_FORCE_INLINE void WholeBlockByKind(const uint8_t* in, int64_t& pos, uint8_t*& out) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    if (c >= 0) {
        for (size_t k = 0; k < WholeBytes<Word>(); k += sizeof(Word)) {
            Word word;
            std::memcpy(&word, in + pos + 1 + k, sizeof(Word));
            std::memcpy(out + k, &word, sizeof(Word));
        }
        out += c + 1;
        pos += c + 2;
    } else {
        const Word fill = Word{} + uint64_t(in[pos + 1]) * 0x0101010101010101u;
        for (size_t k = 0; k < WholeBytes<Word>(); k += sizeof(Word))
            std::memcpy(out + k, &fill, sizeof(Word));
        out += 1 - c;
        pos += 2;
    }
}

// A whole block by mask: the literal's bytes or the run's byte chosen by
// arithmetic on the control byte's sign, without a branch, since long
// blocks of both kinds at random mispredict a branch every other time.
template <class Word> QMV_FORCE_INLINE void WholeBlockByMask(const uint8_t* in, int64_t& pos, uint8_t*& out) {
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
    // A choice between two sums rather than a mask on c: the next block's
    // control byte waits for this, one operation fewer after the load.
    const int64_t afterLiteral = pos + c, afterRun = pos;
    pos = 2 + (c >= 0 ? afterLiteral : afterRun);
}

// Where the long blocks go by kind: the first blocks of the file show
// whether their kinds take turns or stay the same, which the processor
// predicts, or come at random. Sampling stops at the first kSampled; fewer
// than kFewestPairs neighbouring pairs tell nothing. Predictable: all but
// one pair in kOneIn change kind, or all but one in kOneIn keep it.
constexpr int kSampled = 64;
constexpr int kFewestPairs = 8;
constexpr int kOneIn = 8;
bool LongBlocksByKind(const uint8_t* in, int64_t n) {
    int blocks = 0, same = 0;
    bool lastRun = false;
    for (int64_t pos = 0; pos < n - 4 && blocks < kSampled; ++blocks) {
        const int64_t c = static_cast<int8_t>(in[pos]);
        const bool run = c < 0;
        same += blocks > 0 && run == lastRun ? 1 : 0;
        lastRun = run;
        pos += run ? 2 : c + 2;
    }
    const int pairs = blocks - 1;
    return pairs >= kFewestPairs && (same * kOneIn <= pairs || (pairs - same) * kOneIn <= pairs);
}

// The state of one decoding: where the next block starts in the input and
// where it goes in the output, and the progress count.
struct Decoding {
    const uint8_t* in;
    int64_t n;
    int64_t pos = 0;
    size_t done = 0; // bytes decoded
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

// The blocks whose copies stay inside the input and the room, from where d
// stands. One body, compiled for each kind of processor with the word that
// suits it, and for each way of copying long blocks. The loop keeps its
// state in locals: stores through the output may alias any member.
template <class Word, bool kByKind>
QMV_FORCE_INLINE void DecodeAwayFromTheEnds(Decoding& d, uint8_t* room, size_t roomSize) {
    static_assert(CheckReach<Word>());
    const uint8_t* const in = d.in;
    const int64_t n = d.n;
    int64_t pos = d.pos;
    uint8_t* out = room + d.done;
    int until = d.untilProgress;
    const int64_t fastEnd = n - ReadReach<Word>();
    const uint8_t* const outFastEnd = roomSize > WriteReach<Word>() ? room + (roomSize - WriteReach<Word>()) : room;
    while (pos < fastEnd && out < outFastEnd) {
        const int64_t c = static_cast<int8_t>(in[pos]);
        if (c >= int64_t(kPiece) || c < 1 - int64_t(kPiece)) {
            if constexpr (kByKind)
                WholeBlockByKind<Word>(in, pos, out);
            else
                WholeBlockByMask<Word>(in, pos, out);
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
        Decoding::BlockDone(pos, n, until);
    }
    d.pos = pos;
    d.done = static_cast<size_t>(out - room);
    d.untilProgress = until;
}

void DecodeAwayPortable(Decoding& d, uint8_t* room, size_t roomSize, bool byKind) {
    if (byKind)
        DecodeAwayFromTheEnds<Word16, true>(d, room, roomSize);
    else
        DecodeAwayFromTheEnds<Word16, false>(d, room, roomSize);
}

#if QMV_WIDE_KERNELS
QMV_TARGET_WIDE void DecodeAwayWide(Decoding& d, uint8_t* room, size_t roomSize, bool byKind) {
    if (byKind)
        DecodeAwayFromTheEnds<Word32, true>(d, room, roomSize);
    else
        DecodeAwayFromTheEnds<Word32, false>(d, room, roomSize);
}
#endif

// The blocks near the end of the input or of the room, each exactly;
// false when the next one does not fit in the room.
bool DecodeExactly(Decoding& d, uint8_t* room, size_t roomSize) {
    const uint8_t* const in = d.in;
    const int64_t n = d.n;
    while (d.pos < n - 4) {
        const auto c = static_cast<int8_t>(in[d.pos]);
        const size_t count = c >= 0 ? size_t(c) + 1 : size_t(1 - int(c));
        if (count > roomSize - d.done)
            return false;
        uint8_t* out = room + d.done;
        int64_t pos = d.pos + 1;
        if (c >= 0) {
            const int64_t available = n - pos; // at least 4 here
            if (int64_t(count) <= available) {
                std::memcpy(out, in + pos, count);
                pos += int64_t(count);
            } else {
                // The input ends inside the literal: reads at the end read
                // nothing, so the missing bytes repeat the last byte read.
                std::memcpy(out, in + pos, static_cast<size_t>(available));
                std::memset(out + available, in[n - 1], count - static_cast<size_t>(available));
                pos = n;
            }
        } else {
            std::memset(out, in[pos++], count);
        }
        d.pos = pos;
        d.done += count;
        Decoding::BlockDone(pos, n, d.untilProgress);
    }
    return true;
}

// Decodes the blocks from where d stands for as long as they fit in the
// room; true when the input's blocks are all decoded.
bool DecodeWhatFits(Decoding& d, MemoryStream& room, [[maybe_unused]] KernelFlags kernels, bool byKind) {
    const size_t roomSize = static_cast<size_t>(room.Size());
#if QMV_WIDE_KERNELS
    if (kernels & kWideVectors)
        DecodeAwayWide(d, room.Data(), roomSize, byKind);
    else
#endif
        DecodeAwayPortable(d, room.Data(), roomSize, byKind);
    return DecodeExactly(d, room.Data(), roomSize);
}

// The room once the first ran out, where the part decoded so far tells
// what the rest decodes to: the rest of the input taken to decode as the
// part before it did, with a part in kGuessSlack and kDecodeRoom more,
// since a guess that falls short costs a walk over the rest. Never more
// than the rest of the input once more: every two bytes of input decode to
// at least one, so the room stays within twice the data.
constexpr uint64_t kGuessSlack = 8;
size_t GuessedRoom(const Decoding& d) {
    const uint64_t left = uint64_t(d.n - d.pos);
    const uint64_t guess = left * d.done / uint64_t(d.pos);
    return d.done + static_cast<size_t>(std::min(guess + guess / kGuessSlack, d.done + left)) + kDecodeRoom;
}

// The room for the data exactly, sized by walking the blocks that are left.
size_t ExactRoom(const Decoding& d) {
    const uint64_t total = d.done + DecodedSize(d.in + d.pos, d.n - d.pos);
    if (total > kMaxDecodedSize)
        throw DecodedSizeError(total);
    return static_cast<size_t>(total);
}

// A file this small cannot decode to more than kMaxDecodedSize (a block
// yields at most kLongestBlock bytes for its two), so it needs no sizing
// before its room is taken.
static_assert((kOnePassBelow - kDecodeRoom) / 2 * kLongestBlock <= kMaxDecodedSize);

} // namespace

void DecodeSavedGame(MemoryStream& WorkStream, KernelFlags kernels, LongBlocks copies) {
    MemoryStream coded;
    DecodeSavedGame(WorkStream, coded, kernels, copies);
}

void DecodeSavedGame(MemoryStream& WorkStream, MemoryStream& codedOut, KernelFlags kernels, LongBlocks copies) {
    const uint8_t* in = WorkStream.Data();
    const int64_t n = WorkStream.Size();
    const bool byKind =
        copies == LongBlocks::ByKind || (copies == LongBlocks::Auto && LongBlocksByKind(in, n));
    // The blocks of a file below kOnePassBelow are decoded straight away
    // into room for its size and kDecodeRoom more, which holds most files'
    // data; where it does not, the room is grown once by a guess, and only
    // where that falls short are the remaining blocks sized. A larger file
    // is sized first: growing a room of megabytes costs more in fresh pages
    // than sizing saves. What follows the last block (up to 4 bytes) is the
    // trailer, which nothing checks.
    MemoryStream ScratchStream;
    bool guess = uint64_t(n) + kDecodeRoom < kOnePassBelow;
    if (guess) {
        try {
            ScratchStream.Resize(static_cast<size_t>(n) + kDecodeRoom);
        } catch (const OutOfMemoryError&) {
            // Short of memory, the blocks are sized first and no more than
            // the data asked for.
            guess = false;
        }
    }
    Decoding d{in, n};
    try {
        while (!DecodeWhatFits(d, ScratchStream, kernels, byKind)) {
            if (guess && d.pos > 0) {
                guess = false;
                try {
                    ScratchStream.Resize(GuessedRoom(d));
                    continue;
                } catch (const OutOfMemoryError&) {
                }
            }
            ScratchStream.Resize(ExactRoom(d));
        }
    } catch (...) {
        // The progress shown so far goes with the refused file.
        Progress = 0.0f;
        throw;
    }
    ScratchStream.Resize(d.done);
    ScratchStream.ShrinkToFit();

    Progress = 0.0f;
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
    codedOut.Swap(ScratchStream);
    codedOut.SetPosition(0);
}

} // namespace qmv
