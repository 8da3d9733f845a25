/*
 * Sends strings through OutputDebugStringA and checks what a live DebugCapture recorded.
 */
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Dravik.h"

namespace dravik::test {
namespace {

TEST(DebugCapture, KeepsEveryMessageInOrderByteForByte) {
  DebugCapture capture;
  OutputDebugStringA("first line\n");
  OutputDebugStringA("");
  // Joining at once fixes the order: this message is sent before the next one.
  std::thread([] { OutputDebugStringA("from a thread"); }).join();
  OutputDebugStringA("\x01\x7f\x80\xff");

  const std::vector<std::string> expected = {"first line\n", "", "from a thread", "\x01\x7f\x80\xff"};
  EXPECT_EQ(expected, capture.Messages());
  EXPECT_EQ("first line\nfrom a thread\x01\x7f\x80\xff", capture.Text());
}

TEST(DebugCapture, StopsWhenDestroyed) {
  { DebugCapture first; }
  OutputDebugStringA("nobody listens");
  // This constructor would throw if the first capture had not given up the single slot.
  DebugCapture second;
  OutputDebugStringA("heard");
  EXPECT_EQ(std::vector<std::string>{"heard"}, second.Messages());
}

}  // namespace
}  // namespace dravik::test
