/*
 * Runs the picture queue with small preparation functions in place of real decoding, and checks
 * that Take() returns results in index order, whatever order they were made in. A preparation's
 * exception must come out of the Take() for its index, and large pictures must wait their turn.
 * Atomics shared with the preparations are declared before the queue, so they outlive it.
 */
#include "show/picture_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "show/fitted_picture.h"

namespace dravik::show {
namespace {

// Carries the index in the width, so a taken picture tells which preparation made it.
FittedPicture Numbered(size_t index) {
  FittedPicture picture;
  picture.size = {static_cast<int>(index), 0};
  return picture;
}

TEST(PictureQueue, HandsPicturesOverInOrderWithTheirErrors) {
  PictureQueue<FittedPicture> queue(
      20,
      [](size_t index, const std::function<void(uint64_t)>&) {
        // Indices 3, 10 and 17 fail; the pictures after each must still arrive.
        if (index % 7 == 3) throw PictureError("broken " + std::to_string(index));
        return Numbered(index);
      },
      4);
  for (size_t index = 0; index < 20; ++index) {
    if (index % 7 == 3) {
      EXPECT_THROW(
          try { queue.Take(); } catch (const PictureError& error) {
            // Checks the message, then throws again so that EXPECT_THROW still sees the type.
            EXPECT_EQ(std::string(error.what()), "broken " + std::to_string(index));
            throw;
          },
          PictureError);
    } else {
      EXPECT_EQ(queue.Take().size.width, static_cast<int>(index));
    }
  }
}

TEST(PictureQueue, HandsOverWhateverThePreparationMakes) {
  // A result that can only be moved arrives whole, each to its own index.
  PictureQueue<std::unique_ptr<size_t>> queue(
      12, [](size_t index, const std::function<void(uint64_t)>&) { return std::make_unique<size_t>(index); },
      3);
  for (size_t index = 0; index < 12; ++index) {
    const std::unique_ptr<size_t> value = queue.Take();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, index);
  }
}

TEST(PictureQueue, LargePicturesWaitUntilTheyAreNextInLine) {
  std::atomic<size_t> taken{0};
  std::atomic<bool> early{false};
  PictureQueue<FittedPicture> queue(
      8,
      [&](size_t index, const std::function<void(uint64_t)>& makeRoom) {
        // One byte over the limit makes the picture large. The check below relies on this call
        // holding the preparation back until its turn.
        makeRoom(kLargePictureBytes + 1);
        // Only the next in line: at most one past those taken (Take() moves
        // the line before this test counts the picture).
        if (index > taken.load() + 1) early = true;
        return Numbered(index);
      },
      4);
  for (size_t index = 0; index < 8; ++index) {
    EXPECT_EQ(queue.Take().size.width, static_cast<int>(index));
    taken = index + 1;
  }
  EXPECT_FALSE(early);
}

TEST(PictureQueue, StopsWithPicturesNotTaken) {
  std::atomic<int> prepared{0};
  {
    PictureQueue<FittedPicture> queue(
        1000,
        [&](size_t index, const std::function<void(uint64_t)>& makeRoom) {
          // Counted before makeRoom, so preparations still waiting there count too. Leaving the
          // scope destroys the queue with 999 pictures not taken, and that must neither hang nor
          // prepare the rest.
          ++prepared;
          makeRoom(kLargePictureBytes + 1);
          return Numbered(index);
        },
        4);
    queue.Take();
  }
  EXPECT_LE(prepared.load(), 6);
}

}  // namespace
}  // namespace dravik::show
