#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qmv {

namespace {
size_t g_capacityLimit = 0;

// Storage. A fresh page costs a fault on its first touch, and a saved game's
// decoded data or coded body fills many thousands of them: on Linux, blocks
// of several megabytes come straight from the system in huge pages, which
// take one fault per 2 MiB. The capacity tells which kind a block is:
// mapped blocks are exactly the capacities of kMapped and more.
#if defined(__linux__)
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMapped = size_t(4) << 20;

size_t RoundToHugePages(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

// A block of capacity bytes (a multiple of kHugePage) aligned to a huge
// page, so that the system can back all of it with huge pages.
void* MapBlock(size_t capacity) {
    void* raw = ::mmap(nullptr, capacity + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const uintptr_t end = start + capacity + kHugePage;
    if (end > aligned + capacity)
        ::munmap(reinterpret_cast<void*>(aligned + capacity), end - (aligned + capacity));
    ::madvise(reinterpret_cast<void*>(aligned), capacity, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// One freed mapped block is kept back, so that the next block of the same
// size (a decode after a decode, an encode after an encode) takes pages
// already there instead of having fresh ones faulted in and zeroed: small
// blocks get the same from malloc. It is given back before any other block
// is mapped, and blocks above kKeptMost are never kept: malloc, too, keeps
// freed memory of up to that size for reuse. (Handing the pages to the
// system with MADV_FREE while kept cost more than half of what keeping
// saves.) A kept block's old bytes stay until overwritten, as malloc's do.
constexpr size_t kKeptMost = size_t(32) << 20;
std::mutex g_keptLock;
void* g_kept = nullptr;
size_t g_keptCapacity = 0;

void* TakeKept(size_t capacity) {
    void* p = nullptr;
    void* drop = nullptr;
    size_t dropCapacity = 0;
    {
        const std::lock_guard<std::mutex> lock(g_keptLock);
        if (g_kept != nullptr && g_keptCapacity == capacity)
            p = g_kept;
        else
            drop = g_kept, dropCapacity = g_keptCapacity;
        g_kept = nullptr;
        g_keptCapacity = 0;
    }
    if (drop != nullptr)
        ::munmap(drop, dropCapacity);
    return p;
}

void UnmapBlock(void* p, size_t capacity) {
    if (capacity <= kKeptMost) {
        const std::lock_guard<std::mutex> lock(g_keptLock);
        if (g_kept == nullptr) {
            g_kept = p;
            g_keptCapacity = capacity;
            return;
        }
    }
    ::munmap(p, capacity);
}
#else
constexpr size_t kMapped = std::numeric_limits<size_t>::max();
#endif

[[maybe_unused]] bool IsMapped(size_t capacity) { return capacity >= kMapped; }

// A new block for at least n bytes; sets capacity to what it holds.
uint8_t* NewBlock(size_t n, size_t& capacity) {
#if defined(__linux__)
    if (n >= kMapped) {
        const size_t rounded = RoundToHugePages(n);
        void* p = TakeKept(rounded);
        if (p == nullptr)
            p = MapBlock(rounded);
        if (p != nullptr)
            capacity = rounded;
        return static_cast<uint8_t*>(p);
    }
#endif
    void* p = std::malloc(n);
    if (p != nullptr)
        capacity = n;
    return static_cast<uint8_t*>(p);
}

void FreeBlock(uint8_t* p, [[maybe_unused]] size_t capacity) {
    if (p == nullptr)
        return;
#if defined(__linux__)
    if (IsMapped(capacity)) {
        UnmapBlock(p, capacity);
        return;
    }
#endif
    std::free(p);
}

// The block at p, of capacity bytes, made to hold n bytes, keeping its
// first min(capacity, n) bytes; nullptr (and the old block untouched) when
// memory runs out. Sets capacity to the new block's.
uint8_t* ResizeBlock(uint8_t* p, size_t& capacity, size_t n) {
    if (p == nullptr)
        return NewBlock(n, capacity);
#if defined(__linux__)
    if (IsMapped(capacity) && n >= kMapped) {
        const size_t rounded = RoundToHugePages(n);
        if (rounded > capacity)
            TakeKept(0); // given back, as before any mapping
        void* moved = ::mremap(p, capacity, rounded, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            return nullptr;
        capacity = rounded;
        return static_cast<uint8_t*>(moved);
    }
    if (IsMapped(capacity) || n >= kMapped) {
        size_t fresh = 0;
        uint8_t* q = NewBlock(n, fresh);
        if (q == nullptr)
            return nullptr;
        std::memcpy(q, p, std::min(capacity, n));
        FreeBlock(p, capacity);
        capacity = fresh;
        return q;
    }
#endif
    void* q = std::realloc(p, n);
    if (q != nullptr)
        capacity = n;
    return static_cast<uint8_t*>(q);
}

} // namespace

void MemoryStream::SetCapacityLimitForTesting(size_t limit) { g_capacityLimit = limit; }

void MemoryStream::ReleaseKeptBlock() {
#if defined(__linux__)
    TakeKept(0); // no block has capacity 0: whatever is kept goes
#endif
}

MemoryStream::MemoryStream(MemoryStream&& other) noexcept { Swap(other); }

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this != &other) {
        Clear();
        ShrinkToFit();
        Swap(other);
    }
    return *this;
}

MemoryStream::~MemoryStream() { FreeBlock(data_, capacity_); }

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
        FreeBlock(data_, capacity_);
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
        FreeBlock(data_, capacity_);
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
