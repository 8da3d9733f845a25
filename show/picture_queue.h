// Reads and prepares the pictures of the show ahead of their use, on a few
// threads, handing each result over in order. The result is whatever the
// show makes of a picture: a fitted picture, or pixels ready to render.
#ifndef DRAVIK_SHOW_PICTURE_QUEUE_H
#define DRAVIK_SHOW_PICTURE_QUEUE_H

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "picture/picture.h"

namespace dravik::show {

// Pictures whose file or pixels take more than this are read only when
// they are next in line, so that memory holds few of them at once.
constexpr uint64_t kLargePictureBytes = uint64_t{64} << 20;

// Throws the PictureError a preparation left (a PictureMemoryError for want
// of memory, in error's words or the default ones).
[[noreturn]] void ThrowPreparationError(const std::string& error, bool outOfMemory);

template <typename T>
class PictureQueue {
 public:
  // Makes picture index; makeRoom (for LoadRequest) may wait for its turn.
  using Prepare = std::function<T(size_t index, const std::function<void(uint64_t)>& makeRoom)>;

  // workers threads prepare up to that many pictures ahead of Take(); fewer
  // when no more can be started. Throws std::bad_alloc when none can.
  PictureQueue(size_t count, Prepare prepare, unsigned workers)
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
  // Stops the threads once their current picture is done.
  ~PictureQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PictureQueue(const PictureQueue&) = delete;
  PictureQueue& operator=(const PictureQueue&) = delete;

  // Waits for the next picture, in order; throws its PictureError (a
  // PictureMemoryError for want of memory).
  T Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t index = nextToTake_;
    changed_.wait(lock, [&] { return done_[index].has_value(); });
    Result result = std::move(*done_[index]);
    done_[index].reset();
    ++nextToTake_;
    lock.unlock();
    changed_.notify_all();
    if (!result.value) ThrowPreparationError(result.error, result.outOfMemory);
    return std::move(*result.value);
  }

 private:
  struct Result {
    std::optional<T> value;
    std::string error;
    bool outOfMemory = false;
  };
  struct Stopped {};

  // Waits until index is the next to be taken, or the queue stops.
  void WaitTurn(size_t index, uint64_t bytes) {
    if (bytes <= kLargePictureBytes) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || index == nextToTake_; });
    if (stopping_) throw Stopped{};
  }

  void Work() {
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
          result.value.emplace(prepare_(index, [this, index](uint64_t bytes) { WaitTurn(index, bytes); }));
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

  const size_t count_;
  const Prepare prepare_;
  const size_t lookahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t nextToStart_ = 0;
  size_t nextToTake_ = 0;
  bool stopping_ = false;
  // By index, made up front: handing a result over allocates nothing.
  std::vector<std::optional<Result>> done_;
  std::vector<std::thread> threads_;
};

// Threads worth using here: the processors this process may use, at most four.
unsigned PictureWorkers();

}  // namespace dravik::show

#endif
