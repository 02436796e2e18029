#include <gtest/gtest.h>

#include <thread>

#include "platform/Cpu.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace qmv {
namespace {

TEST(Cpu, UsableProcessorsIsAtLeastOne) { EXPECT_GE(UsableProcessors(), 1u); }

#if defined(__linux__)
// A thread pinned to one processor is the process pinned as the encoder
// sees it: it asks each time, so a narrower affinity counts at once.
TEST(Cpu, UsableProcessorsFollowsTheAffinity) {
    unsigned before = 0, pinned = 0, after = 0;
    std::thread([&] {
        before = UsableProcessors();
        cpu_set_t all, one;
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        pinned = UsableProcessors();
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        after = UsableProcessors();
    }).join();
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(after, before);
}
#endif

} // namespace
} // namespace qmv
