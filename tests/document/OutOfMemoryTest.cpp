// Memory that runs out in a container of the codec's, not in a stream,
// must reach the player as the program's own message and lose nothing,
// like memory that runs out in a stream.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "document/Document.h"
#include "document/Edit.h"
#include "document/Inspect.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/DocumentState.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace {

// While armed, the allocation numbered failAt (counting from 0) fails, as
// one large request does when memory runs short; the small ones after it,
// such as the message's, still succeed.
bool g_armed = false;
long g_count = 0;
long g_failAt = 0;

} // namespace

// Kept out of line, so that the compiler does not pair a new it has
// inlined with the free below and warn about a mismatch that is not one.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (g_armed && g_count++ == g_failAt)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The nothrow form too (the library's temporary buffers use it), so that
// every plain delete frees what this file's new took.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_armed && g_count++ == g_failAt)
        return nullptr;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

namespace qmv {
namespace {

using test::Bytes;

struct FailingAllocations {
    explicit FailingAllocations(long failAt) {
        g_count = 0;
        g_failAt = failAt;
        g_armed = true;
    }
    ~FailingAllocations() { g_armed = false; }
    bool Failed() const { return g_count > g_failAt; }
};

// 100 KB of park data after the map, so the decoder works on more than one
// stretch of the file.
Bytes Park() {
    testkit::SavedGameBuilder park;
    park.Tile(10) = {testkit::PathElement(0x10, 0x09, 0x30)};
    for (int i = 0; i < 100000; ++i)
        park.Trailing().push_back(static_cast<uint8_t>(i * 7 ^ i >> 5));
    return park.Encoded("Forest.SV4");
}

TEST(OutOfMemory, EditSavedGameSaysSoInItsOwnWordsWhereverItHappens) {
    const Bytes coded = Park();
    const SceneryOptions all{true, true, true, true};
    bool succeeded = false;
    for (long failAt = 0; !succeeded && failAt < 1000; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
        MemoryStream work;
        test::Load(work, coded);
        std::string error;
        bool failed = false;
        {
            FailingAllocations fail(failAt);
            try {
                succeeded = EditSavedGame(work, all, "Forest.SV4").has_value();
            } catch (const std::exception& e) {
                error = e.what();
            }
            failed = fail.Failed();
        }
        if (!succeeded) {
            EXPECT_TRUE(failed) << error;
            EXPECT_EQ(error, "Out of memory while expanding memory stream");
            EXPECT_EQ(test::Content(work), coded);
        }
    }
    EXPECT_TRUE(succeeded);
}

TEST(OutOfMemory, InspectSaysSoInItsOwnWordsWhereverItHappens) {
    const Bytes coded = Park();
    bool succeeded = false;
    for (long failAt = 0; !succeeded && failAt < 1000; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
        std::string error;
        {
            FailingAllocations fail(failAt);
            try {
                succeeded = Inspect(coded.data(), coded.size(), "Forest.SV4").kind == FileKind::Sound;
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        if (!succeeded) {
            EXPECT_EQ(error, "Out of memory while expanding memory stream");
        }
    }
    EXPECT_TRUE(succeeded);
}

// Memory that runs out while Open works out what the file is says nothing
// about the file: the Open fails as any Open out of memory does, and the
// document open before stays.
TEST(OutOfMemory, OpenSaysSoAndKeepsTheDocumentWhereverItHappens) {
    test::TempDir dir;
    test::WriteFile(dir / "Forest.SV4", Park());
    test::WriteFile(dir / "Before.SV4", test::Hex("01 02 03"));
    bool succeeded = false;
    for (long failAt = 0; !succeeded && failAt < 1000; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
        Document d;
        d.Initialise("QMV Save Game Modifier");
        d.Open(dir / "Before.SV4");
        const test::DocumentState before = test::StateOf(d);
        std::string error;
        {
            FailingAllocations fail(failAt);
            try {
                d.Open(dir / "Forest.SV4");
                succeeded = true;
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        if (succeeded) {
            EXPECT_NE(d.Summary.find("sound saved game"), std::string::npos) << d.Summary;
        } else {
            // The window words the library's own failure as its own.
            EXPECT_TRUE(error == "Out of memory while expanding memory stream" || error == "std::bad_alloc")
                << error;
            EXPECT_TRUE(test::StateOf(d) == before) << d.Summary;
        }
    }
    EXPECT_TRUE(succeeded);
}

} // namespace
} // namespace qmv
