#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/Cpu.h"
#include "platform/WideKernels.h"
#include "savegame/SaveGame.h"

namespace qmv {

namespace {

constexpr int kBlocksPerProgressStep = 1001;

// Where the blocks start is a chain: each control byte says where the next
// one is, and the processor waits for every load before it can take the
// next step. So the input is cut into segments that are walked side by side,
// four at a time, each from a guessed start (the segment's first byte). A
// walk from a wrong start nearly always falls in step with the true chain
// within a few blocks; the true chain is then followed from the end of the
// previous segment until it meets the guessed walk, and where they never
// meet, to the end of the segment. The result is the same chain.
constexpr int64_t kSegment = 16 * 1024;
constexpr int kLanes = 4;

// A decoded length and a block count in one word, so one addition per block
// counts both.
constexpr int kCountShift = 40;
constexpr uint64_t kLengthMask = (uint64_t(1) << kCountShift) - 1;
constexpr uint64_t kOneBlock = uint64_t(1) << kCountShift;

// Two ways to take one step of the chain; both give the same walk. With a
// branch on the kind of block: while the processor waits for a control byte
// it goes on along the predicted branch, and for a run the next start does
// not depend on the byte at all. That wins where the kinds follow a pattern
// the processor learns, as in a park's map. Where they come at random, as
// in long runs and literals, the mispredictions cost more than the wait,
// and arithmetic wins.
enum class StepKind { Branch, Arithmetic };

template <StepKind kind> inline void Step(const uint8_t* in, int64_t& pos, uint64_t& tally) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    if constexpr (kind == StepKind::Branch) {
        if (c >= 0) {
            tally += kOneBlock + uint64_t(c + 1);
            pos += c + 2;
        } else {
            tally += kOneBlock + uint64_t(1 - c);
            pos += 2;
        }
    } else {
        const int64_t run = c >> 63; // all ones for a run
        tally += kOneBlock + uint64_t(1 + ((c ^ run) - run));
        pos += 2 + (c & ~run);
    }
}

// Blocks this long on average (decoded bytes per block) are walked and
// decoded the way long blocks want.
constexpr uint64_t kLongMean = 24;

inline bool LongBlocks(uint64_t tally) { return (tally & kLengthMask) >= kLongMean * (tally >> kCountShift); }

struct Walk {
    int64_t start;  // where the walk began
    int64_t stop;   // it takes the blocks that start in front of this
    int64_t exit;   // first block start at or past stop
    uint64_t tally; // of the blocks taken
};

Walk GuessedWalk(int64_t segment, int64_t limit) {
    const int64_t s = segment * kSegment;
    return Walk{s, std::min(limit, s + kSegment), s, 0};
}

// Continues four walks side by side until one of them reaches its stop. The
// chains are plain locals here, so that they stay in registers.
template <StepKind kind> void WalkFour(const uint8_t* in, Walk* const* w) {
    static_assert(kLanes == 4);
    int64_t p0 = w[0]->exit, p1 = w[1]->exit, p2 = w[2]->exit, p3 = w[3]->exit;
    const int64_t s0 = w[0]->stop, s1 = w[1]->stop, s2 = w[2]->stop, s3 = w[3]->stop;
    uint64_t t0 = w[0]->tally, t1 = w[1]->tally, t2 = w[2]->tally, t3 = w[3]->tally;
    while (p0 < s0 && p1 < s1 && p2 < s2 && p3 < s3) {
        Step<kind>(in, p0, t0);
        Step<kind>(in, p1, t1);
        Step<kind>(in, p2, t2);
        Step<kind>(in, p3, t3);
    }
    w[0]->exit = p0, w[1]->exit = p1, w[2]->exit = p2, w[3]->exit = p3;
    w[0]->tally = t0, w[1]->tally = t1, w[2]->tally = t2, w[3]->tally = t3;
}

// The walks of every segment from its guessed start; four lanes, each
// taking the next segment as soon as it is done with one.
std::vector<Walk> GuessWalks(const uint8_t* in, int64_t limit) {
    const int64_t count = (limit + kSegment - 1) / kSegment;
    std::vector<Walk> walks;
    walks.reserve(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k)
        walks.push_back(GuessedWalk(k, limit));
    if (count >= kLanes) {
        Walk* lane[kLanes] = {&walks[0], &walks[1], &walks[2], &walks[3]};
        int64_t next = kLanes;
        // The kind of step follows the blocks of the segment walked last:
        // neighbouring segments tend to hold the same kind of data.
        bool longBlocks = false;
        for (;;) {
            if (longBlocks)
                WalkFour<StepKind::Arithmetic>(in, lane);
            else
                WalkFour<StepKind::Branch>(in, lane);
            for (Walk*& w : lane) {
                if (w != nullptr && w->exit >= w->stop) {
                    longBlocks = LongBlocks(w->tally);
                    w = next < count ? &walks[static_cast<size_t>(next++)] : nullptr;
                }
            }
            if (!(lane[0] && lane[1] && lane[2] && lane[3])) {
                // Out of segments: the lanes still busy carry on alone.
                for (Walk* w : lane) {
                    if (w == nullptr)
                        continue;
                    int64_t q = w->exit;
                    uint64_t u = w->tally;
                    while (q < w->stop)
                        Step<StepKind::Branch>(in, q, u);
                    w->exit = q, w->tally = u;
                }
                return walks;
            }
        }
    }
    for (Walk& w : walks) {
        int64_t p = w.exit;
        uint64_t t = w.tally;
        while (p < w.stop)
            Step<StepKind::Branch>(in, p, t);
        w.exit = p, w.tally = t;
    }
    return walks;
}

// Follows the true chain from start, walked before from guess.start, until
// the two meet or the chain leaves the segment; returns the true walk.
Walk Correct(const uint8_t* in, const Walk& guess, int64_t start) {
    if (start == guess.start)
        return guess;
    int64_t r = start;
    uint64_t tally = 0;
    int64_t q = guess.start;
    uint64_t guessed = 0; // of the guessed walk in front of q
    const int64_t stop = guess.stop;
    for (;;) {
        while (q < r && q < stop)
            Step<StepKind::Branch>(in, q, guessed);
        if (q == r && r < stop)
            break; // met
        if (q >= stop) {
            while (r < stop)
                Step<StepKind::Branch>(in, r, tally);
            return Walk{start, stop, r, tally};
        }
        while (r < q && r < stop)
            Step<StepKind::Branch>(in, r, tally);
        if (r >= stop)
            return Walk{start, stop, r, tally};
        if (r == q)
            break; // met
    }
    // From the meeting point on both walks are the same.
    return Walk{start, stop, guess.exit, tally + (guess.tally - guessed)};
}

// Where the true chain enters a segment and what it decodes there.
struct Segment {
    int64_t start;       // first block start in the segment (or past it)
    int64_t end;         // first block start of the next segment
    uint64_t output;     // offset of its decoded bytes
    uint64_t firstBlock; // number of blocks in front of it
    bool longBlocks;     // decoded with the wide steps
};

// The segments of the true chain over the block starts in front of limit.
std::vector<Segment> FindSegments(const uint8_t* in, int64_t limit, uint64_t& total) {
    std::vector<Segment> segments;
    total = 0;
    if (limit <= 0)
        return segments;
    const std::vector<Walk> walks = GuessWalks(in, limit);
    segments.reserve(walks.size());
    int64_t start = 0;
    uint64_t blocks = 0;
    for (const Walk& guess : walks) {
        const Walk w = Correct(in, guess, start);
        segments.push_back(Segment{start, w.exit, total, blocks, LongBlocks(w.tally)});
        total += w.tally & kLengthMask;
        blocks += w.tally >> kCountShift;
        start = w.exit;
    }
    return segments;
}

// Input positions after every 1001st block of one segment, in order. The
// blocks of a segment start in front of its stop and at or past its guessed
// start, at least 2 bytes apart: at most kSegment / 2 of them, which reach
// at most 9 marks wherever the count of the segments in front left off.
struct Marks {
    static constexpr int kMost = int((kSegment / 2) / kBlocksPerProgressStep) + 1;
    static_assert(kMost >= (kSegment / 2 + kBlocksPerProgressStep - 1) / kBlocksPerProgressStep);
    int count = 0;
    int64_t at[kMost];
};

// The fast steps copy more than a block holds and leave the excess to be
// overwritten by the blocks after it in the same segment; so the last blocks
// of a segment, and those near the end of the input, are decoded exactly.
//
// Blocks of up to 16 bytes are copied as one 16-byte piece: each reads at
// most 1 + 16 bytes from its control byte and writes at most 15 bytes past
// its own output.
constexpr size_t kPiece = 16;
// Longer blocks are copied whole, 144 bytes each (a block yields at most
// 129, a run of 0x80), whatever their length, the literal's bytes or the
// run's byte chosen by a mask, so that no step waits on a branch: each
// reads 144 bytes after the control byte and writes at most 143 past its
// own output. Segments of long blocks take every block this way.
constexpr size_t kWide = 144;
static_assert(kWide >= 129 && kWide > kPiece);
constexpr int64_t kReach = 1 + int64_t(kWide);
constexpr int64_t kExcess = int64_t(kWide) - 1;
// A block yields at least half as many bytes as it takes (2 for 2, c + 1
// for c + 2), and the last fast block ends at most 1 + 128 bytes past its
// start. So blocks done exactly over the last kTail bytes of a segment, the
// last fast one at most taking 128 of them, write at least the excess.
constexpr int64_t kTail = 1 + 128 + 2 * kExcess;
static_assert((kTail - 129) / 2 >= kExcess);
// Their reads then stay inside the input too.
static_assert(kTail >= kReach);
// The blocks of a segment decode to its exact share of the output, so no
// step writes past the decoded data; the output keeps a piece of room all
// the same.
constexpr size_t kOutputRoom = kPiece;

inline void BlockDone(int64_t pos, int& untilProgress, Marks& marks) {
    if (--untilProgress == 0) {
        marks.at[marks.count++] = pos;
        untilProgress = kBlocksPerProgressStep;
    }
}

// A literal's bytes or a run's byte over all 144, chosen by a mask rather
// than a branch, in 16-byte words where the compiler has them.
#if defined(__GNUC__)
typedef uint64_t Word __attribute__((vector_size(16)));
#else
typedef uint64_t Word;
#endif
static_assert(kWide % sizeof(Word) == 0);

// The kind goes into masks by arithmetic on the control byte's sign: a
// conditional here becomes a branch, which long blocks of both kinds at
// random mispredict every other time (the benchmark, decoding the same data
// over and over, hid that: the predictor learnt the data).
inline void WideStep(const uint8_t* in, int64_t& pos, uint8_t*& out) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    const int64_t run = c >> 63; // all ones for a run
    const uint8_t* src = in + pos + 1;
    const uint64_t literal = ~static_cast<uint64_t>(run);
    const uint64_t fill = (uint64_t(*src) * 0x0101010101010101u) & ~literal;
    const Word keep = Word{} + literal, fillWord = Word{} + fill;
    for (size_t k = 0; k < kWide; k += sizeof(Word)) {
        Word word;
        std::memcpy(&word, src + k, sizeof(Word));
        word = (word & keep) | fillWord;
        std::memcpy(out + k, &word, sizeof(Word));
    }
    out += 1 + ((c ^ run) - run);
    pos += 2 + (c & ~run);
}

#if QMV_WIDE_KERNELS
// The same 144 bytes in two 64-byte words and one of 16, where the
// processor has them: a third of the instructions.
QMV_TARGET_WIDE inline void WideStep512(const uint8_t* in, int64_t& pos, uint8_t*& out) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    const int64_t run = c >> 63; // all ones for a run
    const uint8_t* src = in + pos + 1;
    const __mmask64 literal = _cvtu64_mask64(~static_cast<uint64_t>(run));
    const __m512i fill = _mm512_set1_epi8(static_cast<char>(*src));
    _mm512_storeu_si512(out, _mm512_mask_loadu_epi8(fill, literal, src));
    _mm512_storeu_si512(out + 64, _mm512_mask_loadu_epi8(fill, literal, src + 64));
    const __m128i keep = _mm_set1_epi8(static_cast<char>(~run));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 128));
    const __m128i fill16 = _mm_set1_epi8(static_cast<char>(*src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 128),
                     _mm_or_si128(_mm_and_si128(last, keep), _mm_andnot_si128(keep, fill16)));
    static_assert(kWide == 2 * 64 + 16);
    out += 1 + ((c ^ run) - run);
    pos += 2 + (c & ~run);
}
#endif

template <bool kWideVectors> QMV_FORCE_INLINE void WholeStep(const uint8_t* in, int64_t& pos, uint8_t*& out) {
#if QMV_WIDE_KERNELS
    if constexpr (kWideVectors)
        return WideStep512(in, pos, out);
#endif
    WideStep(in, pos, out);
}

// A block of up to 16 bytes as one piece; longer ones whole.
template <bool kWideVectors> QMV_FORCE_INLINE void ShortStep(const uint8_t* in, int64_t& pos, uint8_t*& out) {
    const int64_t c = static_cast<int8_t>(in[pos]);
    if (c >= int64_t(kPiece) || c < 1 - int64_t(kPiece))
        return WholeStep<kWideVectors>(in, pos, out);
    const uint8_t* src = in + pos + 1;
    if (c >= 0) {
        std::memcpy(out, src, kPiece);
        out += c + 1;
        pos += c + 2;
    } else {
        uint8_t piece[kPiece];
        std::memset(piece, *src, kPiece);
        std::memcpy(out, piece, kPiece);
        out += 1 - c;
        pos += 2;
    }
}

// kAllLong: every lane decodes long blocks, and the step needs no test.
template <bool kWideVectors, bool kAllLong = false>
QMV_FORCE_INLINE void FastStep(const uint8_t* in, int64_t& pos, uint8_t*& out, bool wide, int& untilProgress,
                               Marks& marks) {
    if (kAllLong || wide)
        WholeStep<kWideVectors>(in, pos, out);
    else
        ShortStep<kWideVectors>(in, pos, out);
    BlockDone(pos, untilProgress, marks);
}

// Decodes one segment's blocks. Fast steps from pos up to fastEnd are left
// to the caller; this does the rest: fast steps while they may, then the
// last blocks exactly.
class SegmentDecoder {
public:
    SegmentDecoder(const uint8_t* in, int64_t n, uint8_t* out) : in_(in), n_(n), out_(out) {}

    struct Cursor {
        int64_t pos;
        int64_t fastEnd;
        uint8_t* out;
        int untilProgress;
        bool wide;
    };

    Cursor Begin(const Segment& s) const {
        // Blocks are taken while 5 bytes remain, so the last segment ends
        // there, wherever its last block ends.
        const int64_t end = std::min(s.end, n_ - 4);
        const int64_t fastEnd = end - kTail;
        return Cursor{s.start, fastEnd, out_ + s.output,
                      kBlocksPerProgressStep - int(s.firstBlock % kBlocksPerProgressStep), s.longBlocks};
    }

    void Finish(const Segment& s, const Cursor& d, Marks& marks) const {
        const uint8_t* const in = in_;
        const int64_t n = n_;
        int64_t pos = d.pos;
        uint8_t* out = d.out;
        int untilProgress = d.untilProgress;
        while (pos < d.fastEnd)
            FastStep<false>(in, pos, out, d.wide, untilProgress, marks);
        while (pos < s.end && pos < n - 4) {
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
            BlockDone(pos, untilProgress, marks);
        }
    }

private:
    const uint8_t* in_;
    int64_t n_;
    uint8_t* out_;
};

struct Lane {
    size_t segment;
    SegmentDecoder::Cursor cursor;
    Marks* marks;
};

// Continues four segments side by side until one of them reaches its fast
// end. The cursors are plain locals here, so that they stay in registers.
template <bool kWideVectors, bool kAllLong> QMV_FORCE_INLINE void DecodeFourBody(const uint8_t* in, Lane* lane) {
    static_assert(kLanes == 4);
    int64_t p0 = lane[0].cursor.pos, p1 = lane[1].cursor.pos, p2 = lane[2].cursor.pos, p3 = lane[3].cursor.pos;
    uint8_t *o0 = lane[0].cursor.out, *o1 = lane[1].cursor.out, *o2 = lane[2].cursor.out, *o3 = lane[3].cursor.out;
    int u0 = lane[0].cursor.untilProgress, u1 = lane[1].cursor.untilProgress, u2 = lane[2].cursor.untilProgress,
        u3 = lane[3].cursor.untilProgress;
    const int64_t f0 = lane[0].cursor.fastEnd, f1 = lane[1].cursor.fastEnd, f2 = lane[2].cursor.fastEnd,
                  f3 = lane[3].cursor.fastEnd;
    const bool w0 = lane[0].cursor.wide, w1 = lane[1].cursor.wide, w2 = lane[2].cursor.wide, w3 = lane[3].cursor.wide;
    while (p0 < f0 && p1 < f1 && p2 < f2 && p3 < f3) {
        FastStep<kWideVectors, kAllLong>(in, p0, o0, w0, u0, *lane[0].marks);
        FastStep<kWideVectors, kAllLong>(in, p1, o1, w1, u1, *lane[1].marks);
        FastStep<kWideVectors, kAllLong>(in, p2, o2, w2, u2, *lane[2].marks);
        FastStep<kWideVectors, kAllLong>(in, p3, o3, w3, u3, *lane[3].marks);
    }
    lane[0].cursor.pos = p0, lane[1].cursor.pos = p1, lane[2].cursor.pos = p2, lane[3].cursor.pos = p3;
    lane[0].cursor.out = o0, lane[1].cursor.out = o1, lane[2].cursor.out = o2, lane[3].cursor.out = o3;
    lane[0].cursor.untilProgress = u0, lane[1].cursor.untilProgress = u1, lane[2].cursor.untilProgress = u2,
    lane[3].cursor.untilProgress = u3;
}

void DecodeFourPortable(const uint8_t* in, Lane* lane, bool allLong) {
    if (allLong)
        return DecodeFourBody<false, true>(in, lane);
    DecodeFourBody<false, false>(in, lane);
}
#if QMV_WIDE_KERNELS
QMV_TARGET_WIDE void DecodeFourWide(const uint8_t* in, Lane* lane, bool allLong) {
    if (allLong)
        return DecodeFourBody<true, true>(in, lane);
    DecodeFourBody<true, false>(in, lane);
}
#endif

void DecodeFour(const uint8_t* in, Lane* lane) {
    const bool allLong = lane[0].cursor.wide && lane[1].cursor.wide && lane[2].cursor.wide && lane[3].cursor.wide;
#if QMV_WIDE_KERNELS
    if (HasWideVectors())
        return DecodeFourWide(in, lane, allLong);
#endif
    DecodeFourPortable(in, lane, allLong);
}

// Decodes every segment, four lanes side by side, each taking the next
// segment when it is done with one. Progress marks are drawn in segment
// order as soon as all segments in front are done, so the bar moves while
// a large file decodes.
void DecodeSegments(const uint8_t* in, int64_t n, uint8_t* out, const std::vector<Segment>& segments) {
    const SegmentDecoder decoder(in, n, out);
    const size_t count = segments.size();
    std::vector<Marks> marks(count);
    std::vector<bool> done(count, false);
    size_t drawn = 0;
    auto finish = [&](size_t k, const SegmentDecoder::Cursor& d) {
        decoder.Finish(segments[k], d, marks[k]);
        done[k] = true;
        for (; drawn < count && done[drawn]; ++drawn) {
            for (int m = 0; m < marks[drawn].count; ++m) {
                Progress = static_cast<float>(static_cast<double>(marks[drawn].at[m]) / static_cast<double>(n));
                RedrawProgress();
            }
        }
    };
    size_t next = 0;
    if (count >= kLanes) {
        Lane lane[kLanes];
        for (size_t k = 0; k < kLanes; ++k)
            lane[k] = Lane{k, decoder.Begin(segments[k]), &marks[k]};
        next = kLanes;
        for (;;) {
            DecodeFour(in, lane);
            bool more = true;
            for (Lane& l : lane) {
                if (l.segment < count && l.cursor.pos >= l.cursor.fastEnd) {
                    finish(l.segment, l.cursor);
                    if (next < count) {
                        l = Lane{next, decoder.Begin(segments[next]), &marks[next]};
                        ++next;
                    } else {
                        l.segment = count;
                        more = false;
                    }
                }
            }
            if (!more) {
                // Out of segments: the lanes still busy finish alone, in
                // segment order.
                std::sort(lane, lane + kLanes, [](const Lane& a, const Lane& b) { return a.segment < b.segment; });
                for (const Lane& l : lane) {
                    if (l.segment < count)
                        finish(l.segment, l.cursor);
                }
                return;
            }
        }
    }
    for (size_t k = 0; k < count; ++k)
        finish(k, decoder.Begin(segments[k]));
}

} // namespace

void DecodeSavedGame(MemoryStream& WorkStream) {
    MemoryStream coded;
    DecodeSavedGame(WorkStream, coded);
}

void DecodeSavedGame(MemoryStream& WorkStream, MemoryStream& codedOut) {
    const uint8_t* in = WorkStream.Data();
    const int64_t n = WorkStream.Size();

    // Blocks start while at least 5 bytes remain; what follows the last
    // block (up to 4 bytes) is the trailer, which nothing checks.
    uint64_t total = 0;
    std::vector<Segment> segments;
    // The bookkeeping of the segments runs out of memory as the streams do,
    // with the program's own message.
    try {
        segments = FindSegments(in, n - 4, total);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }

    if (total > kMaxDecodedSize)
        throw DecodedSizeError(total);
    MemoryStream ScratchStream;
    ScratchStream.Reserve(static_cast<size_t>(total) + kOutputRoom);
    ScratchStream.Resize(static_cast<size_t>(total));
    try {
        DecodeSegments(in, n, ScratchStream.Data(), segments);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }

    Progress = 0.0f;
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
    codedOut.Swap(ScratchStream);
    codedOut.SetPosition(0);
}

} // namespace qmv
