// The processors a show may use, and how the motion show shares them.
#include "show/processors.h"

#include <gtest/gtest.h>

#include <thread>

#ifndef _WIN32
#  include <sched.h>
#endif

namespace dravik::show {
namespace {

TEST(Processors, ShareNeverOutnumbersTheProcessors) {
  for (int processors = 1; processors <= 64; ++processors) {
    SCOPED_TRACE(processors);
    const ThreadShare share = ShareThreads(processors);
    EXPECT_GE(share.render, 1);
    EXPECT_LE(share.render, 8);
    EXPECT_EQ(share.convert, (share.render + 1) / 2);
    EXPECT_GE(share.read, 1);
    EXPECT_LE(share.read, 4);
    EXPECT_LE(share.render + share.convert + share.read, std::max(processors, 3));
  }
  // A machine of six: three render, two convert, one reads.
  const ThreadShare six = ShareThreads(6);
  EXPECT_EQ(six.render, 3);
  EXPECT_EQ(six.convert, 2);
  EXPECT_EQ(six.read, 1);
}

#ifndef _WIN32
TEST(Processors, CountsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableProcessors(), CPU_COUNT(&all));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  int seen = 0;
  // A thread of its own, so the test's other threads keep their mask.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) seen = UsableProcessors();
  }).join();
  EXPECT_EQ(seen, 1);
}
#endif

}  // namespace
}  // namespace dravik::show
