// Frames on their way from the render thread to the writing one: drawn
// ahead into a few buffers and converted there by converting threads, so
// that drawing, converting and writing overlap. Each buffer is free, or
// drawn and waiting for its conversion, or converted and waiting to be
// written; warnings travel in order with the frames. Frames are drawn top
// row first in red, green, blue order and converted in one pass
// (ShowWriter::ConvertTopDownRgb).
#ifndef DRAVIK_SHOW_FRAME_PIPELINE_H
#define DRAVIK_SHOW_FRAME_PIPELINE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fitted_picture.h"
#include "show_writer.h"

namespace dravik::show {

class FramePipeline {
 public:
  // What the render thread hands over: a frame drawn into buffer, to be
  // written repeat times, or a warning alone (buffer -1).
  struct Handed {
    int buffer = -1;
    int64_t repeat = 0;
    int picture = 0;
    std::string warning;
  };
  enum class Stage {
    kDrawn,
    kConverted,
    kNoMemory  // the conversion's memory could not be had
  };

  // One frame being drawn, one being written and one for each of converters
  // converting threads: a fixed number in flight, allocated here.
  FramePipeline(Size frame, int converters);
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // The render thread: runs render, keeping what it throws for Rethrow(),
  // then tells the writing thread that no more frames come.
  void Produce(const std::function<void()>& render);
  // Draws a frame of picture into a free buffer with draw and hands it
  // over; false when the writing thread wants no more frames.
  bool Emit(int64_t repeat, int picture, const std::function<void(std::vector<unsigned char>&)>& draw);
  // A warning, in order with the frames; any thread.
  void Warn(std::string text);
  // Tells the warnings handed over so far, before the frames start.
  void TellWarnings(const std::function<void(const std::string&)>& tell);

  // Starts the converting threads, as many as asked for as can be had, at
  // least one (else throws).
  void StartConverters();
  // Asks for no more frames and waits for the converting threads to end.
  void StopConverters();
  // Conversions may start: the stream is open.
  void StreamOpened(const ShowWriter& writer);

  // The writing thread: waits for the next hand-over; false once the render
  // thread is done and everything was taken.
  bool Next(Handed& next);
  // Waits for the buffer's conversion to end.
  Stage WaitConverted(int buffer);
  const std::vector<unsigned char>& Converted(int buffer) const { return converted_[buffer]; }
  // The buffer is written (or dropped); with stop, no more frames are
  // drawn.
  void Done(int buffer, bool stop);
  // Throws again what the render thread threw.
  void Rethrow() const;

 private:
  // A converting thread: frames drawn, in the order drawn, into their
  // converted frames, once the stream is open.
  void ConvertFrames();

  const int wanted_;  // converting threads
  const ShowWriter* writer_ = nullptr;
  std::vector<FittedPicture> buffers_;
  std::vector<std::vector<unsigned char>> converted_;  // by buffer
  std::vector<Stage> stages_;                          // by buffer
  std::vector<std::thread> converters_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Handed> handed_;
  std::deque<int> toConvert_;  // buffers drawn, oldest first
  std::vector<int> free_;
  bool produced_ = false;    // the render thread is done
  bool stopping_ = false;    // the writing thread wants no more frames
  bool streamOpen_ = false;  // conversions may start
  std::exception_ptr thrown_;
};

}  // namespace dravik::show

#endif
