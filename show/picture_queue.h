// Reads and fits the pictures of the show ahead of the writer, on a few
// threads, handing them over in order.
#ifndef DRAVIK_SHOW_PICTURE_QUEUE_H
#define DRAVIK_SHOW_PICTURE_QUEUE_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fitted_picture.h"

namespace dravik::show {

// Pictures whose file or pixels take more than this are read only when
// they are next in line, so that memory holds few of them at once.
constexpr uint64_t kLargePictureBytes = uint64_t{64} << 20;

class PictureQueue {
 public:
  // Makes picture index; makeRoom (for LoadRequest) may wait for its turn.
  using Prepare = std::function<FittedPicture(size_t index, const std::function<void(uint64_t)>& makeRoom)>;

  // workers threads prepare up to that many pictures ahead of Take(); fewer
  // when no more can be started. Throws std::bad_alloc when none can.
  PictureQueue(size_t count, Prepare prepare, unsigned workers);
  // Stops the threads once their current picture is done.
  ~PictureQueue();
  PictureQueue(const PictureQueue&) = delete;
  PictureQueue& operator=(const PictureQueue&) = delete;

  // Waits for the next picture, in order; throws its PictureError (a
  // PictureMemoryError for want of memory).
  FittedPicture Take();

 private:
  struct Result {
    std::optional<FittedPicture> picture;
    std::string error;
    bool outOfMemory = false;
  };
  struct Stopped {};

  void Work();
  // Waits until index is the next to be taken, or the queue stops.
  void WaitTurn(size_t index, uint64_t bytes);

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
