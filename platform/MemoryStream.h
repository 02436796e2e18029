#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Errors.h"

namespace qmv {

// A growable in-memory byte stream with a read/write position.
// The storage is one contiguous block, so the codec can work on the bytes
// directly; growth beyond the current size never zero-fills.
class MemoryStream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    MemoryStream(MemoryStream&& other) noexcept;
    MemoryStream& operator=(MemoryStream&& other) noexcept;
    ~MemoryStream();

    int64_t Position() const { return position_; }
    // Not clamped: a position past the end makes reads return 0 and a write
    // there grows the stream.
    void SetPosition(int64_t position) { position_ = position; }
    int64_t Size() const { return static_cast<int64_t>(size_); }

    // Reads up to n bytes at the position; returns how many were read. At or
    // past the end nothing is read and dst keeps its content.
    int64_t Read(void* dst, int64_t n);
    // Writes n bytes at the position, overwriting, growing past the end.
    void Write(const void* src, int64_t n);
    // Empties the stream and sets the position to 0.
    void Clear();
    // Replaces the whole content of target with a copy of this one's.
    void CopyTo(MemoryStream& target) const;
    // Exchanges storage, size and position with other; nothing is copied.
    void Swap(MemoryStream& other) noexcept;

    // Direct access for code that works on the bytes in bulk.
    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Capacity() const { return capacity_; }
    // Makes room for at least n bytes without changing the size.
    void Reserve(size_t n);
    // Sets the size; new bytes past the old size are uninitialised.
    void Resize(size_t n);
    // Gives back unused capacity.
    void ShrinkToFit();
    // Replaces the content with n bytes from src; position 0.
    void Assign(const void* src, size_t n);

    // For fault-injection tests: the largest capacity any stream may grow to
    // (beyond it growth fails as if memory ran out). 0 means no limit.
    static void SetCapacityLimitForTesting(size_t limit);

private:
    void Grow(size_t needed);

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    int64_t position_ = 0;
};

} // namespace qmv
