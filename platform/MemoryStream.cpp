#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qmv {

namespace {
size_t g_capacityLimit = 0;

// A fresh page costs a fault on its first touch, and a large saved game's
// decoded data or coded body fills thousands of them; on Linux the blocks
// of several megabytes are advised as huge pages, which take one fault per
// 2 MiB. Only a hint: the bytes are the same either way.
constexpr size_t kHugeFrom = size_t(4) << 20;

void AdviseHuge([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p == nullptr || n < kHugeFrom)
        return;
    // The whole pages the block touches: a block this large is a mapping
    // of its own, and advising only part of it would split the mapping in
    // two, which realloc then cannot move or grow in place (mremap
    // refuses), so it copies.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n + kPage - 1) & ~(kPage - 1);
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

uint8_t* NewBlock(size_t n, size_t& capacity) {
    void* p = std::malloc(n);
    if (p != nullptr)
        capacity = n;
    AdviseHuge(p, n);
    return static_cast<uint8_t*>(p);
}

void FreeBlock(uint8_t* p) { std::free(p); }

// The block at p made to hold n bytes, keeping its first bytes; nullptr
// (and the old block untouched) when memory runs out. Sets capacity to the
// new block's.
uint8_t* ResizeBlock(uint8_t* p, size_t& capacity, size_t n) {
    void* q = std::realloc(p, n);
    if (q != nullptr)
        capacity = n;
    AdviseHuge(q, n);
    return static_cast<uint8_t*>(q);
}

} // namespace

void MemoryStream::SetCapacityLimitForTesting(size_t limit) { g_capacityLimit = limit; }

MemoryStream::MemoryStream(MemoryStream&& other) noexcept { Swap(other); }

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this != &other) {
        Clear();
        ShrinkToFit();
        Swap(other);
    }
    return *this;
}

MemoryStream::~MemoryStream() { FreeBlock(data_); }

void MemoryStream::Grow(size_t needed) {
    if (needed <= capacity_)
        return;
    // Grow geometrically so that appending byte by byte stays linear.
    size_t wanted = capacity_ + capacity_ / 2;
    if (wanted < needed)
        wanted = needed;
    if (wanted < 64)
        wanted = 64;
    if (g_capacityLimit != 0 && wanted > g_capacityLimit) {
        if (needed > g_capacityLimit)
            throw OutOfMemoryError();
        wanted = g_capacityLimit;
    }
    size_t capacity = capacity_;
    uint8_t* grown = ResizeBlock(data_, capacity, wanted);
    if (grown == nullptr && wanted > needed)
        grown = ResizeBlock(data_, capacity, needed);
    if (grown == nullptr)
        throw OutOfMemoryError();
    data_ = grown;
    capacity_ = capacity;
}

void MemoryStream::Reserve(size_t n) {
    if (n <= capacity_)
        return;
    if (g_capacityLimit != 0 && n > g_capacityLimit)
        throw OutOfMemoryError();
    size_t capacity = capacity_;
    uint8_t* grown = ResizeBlock(data_, capacity, n);
    if (grown == nullptr)
        throw OutOfMemoryError();
    data_ = grown;
    capacity_ = capacity;
}

void MemoryStream::Resize(size_t n) {
    if (n > capacity_)
        Reserve(n);
    size_ = n;
}

void MemoryStream::ShrinkToFit() {
    if (size_ == capacity_)
        return;
    if (size_ == 0) {
        FreeBlock(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    size_t capacity = capacity_;
    if (uint8_t* shrunk = ResizeBlock(data_, capacity, size_)) {
        data_ = shrunk;
        capacity_ = capacity;
    }
}

int64_t MemoryStream::Read(void* dst, int64_t n) {
    if (n <= 0 || position_ < 0 || position_ >= Size())
        return 0;
    const int64_t count = std::min<int64_t>(n, Size() - position_);
    std::memcpy(dst, data_ + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

void MemoryStream::Write(const void* src, int64_t n) {
    if (n <= 0 || position_ < 0)
        return;
    const auto end = static_cast<uint64_t>(position_) + static_cast<uint64_t>(n);
    if (end > std::numeric_limits<size_t>::max() / 2)
        throw OutOfMemoryError();
    if (end > size_) {
        Grow(static_cast<size_t>(end));
        // A write that starts past the end leaves a gap; make it zeros
        // rather than whatever the allocator left there.
        if (static_cast<size_t>(position_) > size_)
            std::memset(data_ + size_, 0, static_cast<size_t>(position_) - size_);
        size_ = static_cast<size_t>(end);
    }
    std::memcpy(data_ + position_, src, static_cast<size_t>(n));
    position_ = static_cast<int64_t>(end);
}

void MemoryStream::Clear() {
    size_ = 0;
    position_ = 0;
}

void MemoryStream::CopyTo(MemoryStream& target) const {
    if (&target == this)
        return;
    target.Assign(data_, size_);
}

void MemoryStream::Assign(const void* src, size_t n) {
    if (n > capacity_) {
        // Allocate and copy before dropping the old content, so a failure
        // leaves it.
        if (g_capacityLimit != 0 && n > g_capacityLimit)
            throw OutOfMemoryError();
        size_t capacity = 0;
        uint8_t* fresh = NewBlock(n, capacity);
        if (fresh == nullptr)
            throw OutOfMemoryError();
        std::memcpy(fresh, src, n);
        FreeBlock(data_);
        data_ = fresh;
        capacity_ = capacity;
    } else if (n != 0 && src != data_) {
        // The bytes may be this stream's own.
        std::memmove(data_, src, n);
    }
    size_ = n;
    position_ = 0;
}

void MemoryStream::Swap(MemoryStream& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(position_, other.position_);
}

} // namespace qmv
