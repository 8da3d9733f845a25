/*
 * Passes numbered buffers between a render thread, converting threads and a writing thread. Emit
 * takes a buffer from free_, draws into it and queues it twice: in toConvert_ for the converters
 * and in handed_ for the writer. The writer calls Next, then WaitConverted, then Done, which frees
 * the buffer again. One mutex guards the queues, stages and flags, while drawing and converting
 * run outside it. All waits share one condition variable, so changes are told with notify_all.
 */
#include "frame_pipeline.h"

#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace dravik::show {

FramePipeline::FramePipeline(Size frame, int converters) : wanted_(converters) {
  const size_t convertedBytes = ConvertedFrameBytes(frame);
  // Four converters make six buffers.
  const int buffers = converters + 2;
  buffers_.resize(buffers);
  converted_.resize(buffers);
  stages_.resize(buffers, Stage::kConverted);
  for (int i = 0; i < buffers; ++i) {
    try {
      buffers_[i].drawn.resize(CheckedPictureBytes(frame.width, frame.height));
    } catch (const std::bad_alloc&) {
      throw PictureMemoryError("not enough memory for " + std::to_string(frame.width) + " x " +
                               std::to_string(frame.height) + " pixels");
    }
    buffers_[i].size = frame;
    converted_[i].resize(convertedBytes);
    free_.push_back(i);
  }
}

void FramePipeline::Produce(const std::function<void()>& render) {
  try {
    render();
  } catch (...) {
    // Stored before produced_ is set, so a writer that sees the end also finds the exception.
    std::lock_guard<std::mutex> lock(mutex_);
    thrown_ = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    produced_ = true;
  }
  changed_.notify_all();
}

bool FramePipeline::Emit(int64_t repeat, int picture,
                         const std::function<void(std::vector<unsigned char>&)>& draw) {
  int buffer;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
    if (stopping_) return false;
    buffer = free_.back();
    free_.pop_back();
  }
  // Needs no lock: the buffer is in no queue now, so it belongs to this thread.
  draw(buffers_[buffer].drawn);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set in the same locked step as the hand-over; otherwise the writer could see the stage left
    // from the buffer's last use and write an old frame.
    stages_[buffer] = Stage::kDrawn;
    toConvert_.push_back(buffer);
    handed_.push_back({buffer, repeat, picture, {}});
  }
  changed_.notify_all();
  return true;
}

void FramePipeline::Warn(std::string text) {
  Handed warning;
  warning.warning = std::move(text);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handed_.push_back(std::move(warning));
  }
  changed_.notify_all();
}

void FramePipeline::TellWarnings(const std::function<void(const std::string&)>& tell) {
  std::deque<Handed> warnings;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes the whole queue, frames included, so this has to run before the first Emit. The
    // warnings are told without the lock, so tell may call Warn.
    warnings.swap(handed_);
  }
  for (const Handed& warning : warnings) tell(warning.warning);
}

void FramePipeline::ConvertFrames() {
  for (;;) {
    int buffer;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // writer_ is set together with streamOpen_, so frames drawn earlier wait here. Those still
      // queued when stopping_ is set stay kDrawn; WaitConverted must not be called for them.
      changed_.wait(lock, [&] { return stopping_ || (streamOpen_ && !toConvert_.empty()); });
      if (stopping_) return;
      buffer = toConvert_.front();
      toConvert_.pop_front();
    }
    // Several threads convert different buffers at once and may finish out of order; the writing
    // order comes from handed_.
    const bool converted = writer_->ConvertTopDownRgb(buffers_[buffer], converted_[buffer]);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stages_[buffer] = converted ? Stage::kConverted : Stage::kNoMemory;
    }
    changed_.notify_all();
  }
}

void FramePipeline::StartConverters() {
  for (int i = 0; i < wanted_; ++i) {
    try {
      converters_.emplace_back([this] { ConvertFrames(); });
    } catch (const std::system_error&) {
      // Without a single converter no frame would ever leave kDrawn.
      if (converters_.empty()) throw;
      break;  // fewer threads, the same frames
    }
  }
}

// Must run before the pipeline is destroyed once converters were started, as destroying a joinable
// std::thread ends the program.
void FramePipeline::StopConverters() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined without the lock, which the converters need to see stopping_.
  for (std::thread& converter : converters_) converter.join();
  converters_.clear();
}

void FramePipeline::StreamOpened(const ShowWriter& writer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept as a pointer: the writer must outlive the converting threads.
    writer_ = &writer;
    streamOpen_ = true;
  }
  changed_.notify_all();
}

bool FramePipeline::Next(Handed& next) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return produced_ || !handed_.empty(); });
  // Checked after the wait, so what was queued before the render thread ended is still handed out.
  if (handed_.empty()) return false;
  next = std::move(handed_.front());
  handed_.pop_front();
  return true;
}

FramePipeline::Stage FramePipeline::WaitConverted(int buffer) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stages_[buffer] != Stage::kDrawn; });
  return stages_[buffer];
}

// Converted(buffer) must not be read after this, since the buffer may be drawn and converted anew.
// Setting stopping_ in the same locked step keeps Emit from taking the freed buffer.
void FramePipeline::Done(int buffer, bool stop) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
    if (stop) stopping_ = true;
  }
  changed_.notify_all();
}

void FramePipeline::Rethrow() const {
  // Reads thrown_ without the lock, so call it after Next has returned false or the render thread
  // was joined.
  if (thrown_) std::rethrow_exception(thrown_);
}

}  // namespace dravik::show
