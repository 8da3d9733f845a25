#include "picture_queue.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "processors.h"

namespace dravik::show {

PictureQueue::PictureQueue(size_t count, Prepare prepare, unsigned workers)
    : count_(count), prepare_(std::move(prepare)), lookahead_(std::max(1u, workers)), done_(count) {
  // Fewer threads read the same pictures; without any, nothing started
  // is left running when the error leaves.
  for (size_t i = 0; i < lookahead_ && i < count_; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) throw std::bad_alloc();
      break;
    } catch (const std::bad_alloc&) {
      if (threads_.empty()) throw;
      break;
    }
  }
}

PictureQueue::~PictureQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

FittedPicture PictureQueue::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t index = nextToTake_;
  changed_.wait(lock, [&] { return done_[index].has_value(); });
  Result result = std::move(*done_[index]);
  done_[index].reset();
  ++nextToTake_;
  lock.unlock();
  changed_.notify_all();
  if (!result.picture) {
    if (result.outOfMemory) {
      throw PictureMemoryError(result.error.empty() ? "not enough memory to read the picture" : result.error);
    }
    throw PictureError(result.error);
  }
  return std::move(*result.picture);
}

void PictureQueue::WaitTurn(size_t index, uint64_t bytes) {
  if (bytes <= kLargePictureBytes) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || index == nextToTake_; });
  if (stopping_) throw Stopped{};
}

void PictureQueue::Work() {
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return stopping_ || nextToStart_ >= count_ || nextToStart_ < nextToTake_ + lookahead_;
      });
      if (stopping_ || nextToStart_ >= count_) return;
      index = nextToStart_++;
    }
    Result result;
    try {
      try {
        result.picture = prepare_(index, [this, index](uint64_t bytes) { WaitTurn(index, bytes); });
      } catch (const PictureMemoryError& error) {
        result.outOfMemory = true;
        result.error = error.what();
      } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
      } catch (const std::exception& error) {
        result.error = error.what();
      }
    } catch (const Stopped&) {
      return;
    } catch (const std::bad_alloc&) {  // no room for the message
      result.outOfMemory = true;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_[index] = std::move(result);
    }
    changed_.notify_all();
  }
}

unsigned PictureWorkers() {
  return static_cast<unsigned>(std::clamp(UsableProcessors(), 1, 4));
}

}  // namespace dravik::show
