#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Cpu.h"
#include "platform/MemoryStream.h"
#include "savegame/Progress.h"

namespace qmv {

// Trailer addends of the saved-game format.
inline constexpr uint32_t kAddendTD4 = 0xFFFE5984u;      // -108156
inline constexpr uint32_t kAddendZeroInner = 0x0001A67Cu; // +108156
inline constexpr uint32_t kAddendNonZeroInner = 0x0001ADB1u; // +110001

// Checksum of the coded body: add into the low byte without carry, then
// rotate left by 3.
uint32_t FileChecksumOf(const uint8_t* data, size_t n, uint32_t seed = 0);
// Checksum of the decoded data in front of the inner value: rotate left by
// 13, then add into the low byte without carry. Covers all n bytes given.
uint32_t DataChecksumOf(const uint8_t* data, size_t n, uint32_t seed = 49);

// Both at once, DataChecksumOf(data, dataSize) into dataSum and
// FileChecksumOf(body, bodySize, fileSum) into fileSum: the two chains
// step side by side, each in the other's idle cycles.
void BothChecksumsOf(const uint8_t* data, size_t dataSize, uint32_t& dataSum, const uint8_t* body, size_t bodySize,
                     uint32_t& fileSum);
// FileChecksum of the stream's whole content. The position ends at the end.
uint32_t FileChecksum(MemoryStream& stream);
// DataChecksum of the stream's content less its last 4 bytes (49 for a
// stream of 4 bytes or fewer). The position ends at size - 4, or 0.
uint32_t DataChecksum(MemoryStream& stream);

// True when the extension of the name begins with "TD4" in any case.
bool HasTD4Extension(std::string_view fileName);
// The addend of the trailer rule for a file of that name and inner value.
uint32_t TrailerAddend(std::string_view fileName, uint32_t innerValue);

// The most decoded data a file may ask for. A real park decodes to well
// under 10 MB (128 x 128 tiles of a few elements each, plus the park's
// other records); a file that would need more is damaged or crafted, and
// refusing it up front keeps one bad file from taking all the memory.
inline constexpr uint64_t kMaxDecodedSize = uint64_t(256) << 20;
// The largest file that may decode to no more than that, so that a larger
// one is refused by its size before it is read. No block takes more than
// two coded bytes per decoded byte (a literal of one byte is the worst),
// and blocks cover everything in front of the 4-byte trailer: a longer
// body than 2 * kMaxDecodedSize bytes decodes to more than kMaxDecodedSize.
inline constexpr uint64_t kLiteralOverhead = 2; // coded bytes per decoded byte, at most
inline constexpr uint64_t kTrailerSize = 4;
inline constexpr uint64_t kMaxCodedSize = kLiteralOverhead * kMaxDecodedSize + kTrailerSize;

// How the decoder copies blocks of more than 16 bytes. ByKind: a branch on
// the block's kind, fastest where the kinds take turns or stay the same.
// ByMask: the kind chosen by arithmetic, without a branch, fastest where
// they come at random. Auto: the first blocks of the file decide. The
// bytes and the progress calls are the same every way.
enum class LongBlocks { Auto, ByKind, ByMask };

// The room the decoder starts with beyond the size of a file below
// kOnePassBelow: such a file is decoded in one pass, without sizing its
// blocks first; where its data is larger, the room is grown once by a
// guess from the part decoded, and only where that falls short are the
// remaining blocks sized.
inline constexpr size_t kDecodeRoom = size_t(128) << 10;
inline constexpr uint64_t kOnePassBelow = uint64_t(4) << 20;

// The coded form of the working buffer becomes the decoded data, in place.
// Validates nothing, except that data longer than kMaxDecodedSize is refused
// with DecodedSizeError before more than kOnePassBelow is allocated. Calls
// RedrawProgress after every 1001 blocks and leaves Progress at 0, also on
// an error. A memory error leaves the stream's content as it was.
void DecodeSavedGame(MemoryStream& WorkStream, KernelFlags kernels = ProcessorKernels(),
                     LongBlocks copies = LongBlocks::Auto);
// The same, handing the file's bytes over to codedOut (its old content is
// dropped) instead of releasing them, so that a caller that may have to put
// them back needs no copy. On an error codedOut is left as it was.
void DecodeSavedGame(MemoryStream& WorkStream, MemoryStream& codedOut, KernelFlags kernels = ProcessorKernels(),
                     LongBlocks copies = LongBlocks::Auto);

// The decoded data becomes the file form again, in place: inner value
// refreshed, blocks coded, trailer appended with the addend that the
// extension of CurrentFileName selects. Calls RedrawProgress after every
// 5001 input bytes; Progress keeps the last value stored.
void EncodeSavedGame(MemoryStream& WorkStream, std::string_view CurrentFileName,
                     KernelFlags kernels = ProcessorKernels());

// State of the block coder, which is also the kind of block WriteBlock
// writes: Run gives a run block; Idle and Literal a literal block.
enum class CoderState { Idle, Run, Literal };

// Appends one block at out and returns the end of what it wrote. pending
// points at the first pending byte; count is 2 to 125 for a run and 1 to 125
// for a literal.
uint8_t* WriteBlock(uint8_t* out, CoderState kind, const uint8_t* pending, int count);

// The block coding alone (no inner value, no trailer): codes size bytes of
// data into out, which must hold MaxCodedBodySize(size) bytes, and returns
// the length of the body. Reports progress as the encoder does.
size_t EncodeBlocks(const uint8_t* data, size_t size, uint8_t* out, KernelFlags kernels = ProcessorKernels());
inline size_t MaxCodedBodySize(size_t size) { return size + size / 3 + 16; }
// The encoder copies short blocks as one piece of this many bytes, which
// reaches up to kCodedPiece - 1 bytes past the end of the block copied.
inline constexpr size_t kCodedPiece = 16;
// The most bytes the encoder writes from where its output stands, while it
// codes the blocks that start in the next n bytes of data: a block writes at
// most one byte more than it takes, the last may end 124 bytes after the n,
// and its piece may reach past it.
inline size_t CodedRoom(size_t n) { return 2 * n + 124 + (kCodedPiece - 1); }

// Little-endian helpers for the format's 32-bit values.
inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace qmv
