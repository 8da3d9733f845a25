// The C door's result when the writer's memory runs out: told apart from a
// refusal and from a failed write, on the static library with malloc wrapped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Dravik.h"
#include "dravik_c.h"
#include "support/alloc_fail.h"
#include "support/temp_dir.h"

namespace dravik::test {
namespace {

// CreateFileA's result goes back unchecked. CREATE_ALWAYS empties a file that is already there, so
// an output that still has no bytes at the end was never written to.
HANDLE NewFile(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(CDoorMemory, AFrameBufferThatCannotBeHadIsNoMemoryAndLeavesTheWriterNotOpen) {
  const dravik_stream_format format = {64, 32, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED};
  // One signature for all five ways to open lets the loop treat them alike; each lambda ignores
  // the argument it has no use for. The "stream" one holds `format` by reference, so `format` must
  // outlive the table.
  const std::vector<std::pair<const char*, std::function<int32_t(dravik_writer*, void*, const std::string&)>>>
      openings = {
          {"standard", [](dravik_writer* w, void* out,
                          const std::string&) { return dravik_writer_open(w, out, 64, 32, 1, 0); }},
          {"interlaced",
           [](dravik_writer* w, void* out, const std::string&) {
             return dravik_writer_open_interlaced(w, out, 64, 32, 1, 0, 1, 0);
           }},
          {"rate", [](dravik_writer* w, void* out,
                      const std::string&) { return dravik_writer_open_rate(w, out, 64, 32, 25.0, 0, 0); }},
          {"stream", [&](dravik_writer* w, void* out,
                         const std::string&) { return dravik_writer_open_stream(w, out, &format, 0); }},
          {"by path",
           [](dravik_writer* w, void*, const std::string& path) {
             return dravik_writer_create_file(w, path.c_str(), 64, 32);
           }},
      };
  const std::vector<uint8_t> picture(64 * 32 * 3, 0x80);
  for (const auto& [name, open] : openings) {
    SCOPED_TRACE(name);
    TempDir dir;
    // Created before the failure is armed, so the writer's own memory is there and it is the
    // opening that runs short.
    dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
    ASSERT_NE(writer, nullptr);
    HANDLE output = NewFile(dir.File("o"));
    int32_t result;
    {
      AllocFailure fail(1);  // the frame buffer of the new size
      result = open(writer, output, dir.File("p"));
    }
    EXPECT_EQ(result, DRAVIK_ERROR_NO_MEMORY);
    // The picture is a full 64 x 32 x 3 = 6144 bytes, so its size is no reason to turn it away:
    // the result can only speak of the writer's state after the failed opening.
    EXPECT_EQ(dravik_writer_append(writer, picture.data(), picture.size(), 64, 32, 1, nullptr),
              DRAVIK_ERROR_NOT_OPEN);
    dravik_writer_close(writer);
    dravik_writer_destroy(writer);
    // The path opening held a file of its own; the others adopted this one.
    if (std::string(name) == "by path") dravik_output_close(output);
    // Read after the output is closed, by the writer or by the line above. Not even a header may
    // have reached the file.
    EXPECT_TRUE(ReadFileBytes(dir.File("o")).empty());
  }
}

// An 8 x 4 picture takes 8 x 4 x 3 = 96 bytes. With all 96 the call gets as far as asking for
// memory and is refused; with 95 it must return before any allocation, which the count of calls
// shows.
TEST(CDoorMemory, AResampleBufferThatCannotBeHadGivesNoBufferAndAShortPictureAsksForNone) {
  const std::vector<uint8_t> picture(8 * 4 * 3, 0x40);
  const struct {
    size_t bytes;
    int32_t result;
    bool allocates;
  } cases[] = {
      {picture.size(), DRAVIK_ERROR_REFUSED, true},
      {picture.size() - 1, DRAVIK_ERROR_ARGUMENT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    uint8_t* resampled = nullptr;
    int32_t result;
    unsigned calls;
    {
      AllocFailure fail;
      result = dravik_resample(picture.data(), c.bytes, 8, 4, 16, 8, &resampled);
      // Read while the guard is still alive, and kept for the checks, which stand outside its
      // scope so that their own allocations are not affected.
      calls = fail.Calls();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(resampled, nullptr);
    EXPECT_EQ(calls > 0, c.allocates);
  }
}

}  // namespace
}  // namespace dravik::test
