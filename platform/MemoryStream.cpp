#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace qmv {

namespace {
size_t g_capacityLimit = 0;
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

MemoryStream::~MemoryStream() { std::free(data_); }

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
    void* grown = std::realloc(data_, wanted);
    if (grown == nullptr && wanted > needed)
        grown = std::realloc(data_, wanted = needed);
    if (grown == nullptr)
        throw OutOfMemoryError();
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = wanted;
}

void MemoryStream::Reserve(size_t n) {
    if (n <= capacity_)
        return;
    if (g_capacityLimit != 0 && n > g_capacityLimit)
        throw OutOfMemoryError();
    void* grown = std::realloc(data_, n);
    if (grown == nullptr)
        throw OutOfMemoryError();
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = n;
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
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    if (void* shrunk = std::realloc(data_, size_)) {
        data_ = static_cast<uint8_t*>(shrunk);
        capacity_ = size_;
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
        void* fresh = std::malloc(n);
        if (fresh == nullptr)
            throw OutOfMemoryError();
        std::memcpy(fresh, src, n);
        std::free(data_);
        data_ = static_cast<uint8_t*>(fresh);
        capacity_ = n;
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
