// A proof sheet of a show: one thumbnail per picture, in show order, left to
// right and top to bottom, each made from the frame the stream carries for
// the picture (fitted, on the background, converted to I420 by the writer,
// then back to pixels by the display converters) and scaled down.
//
//   StoryboardSpec board{"sheet.png", 160};
//   ShowResult result = WriteStoryboard(spec, board, cancelEvent, observer);
//
// Layout: thumbnails of `width` x round(width x frame height / (frame width
// x pixel aspect)) pixels, kStoryboardGap pixels apart and from the sheet's
// edges, on kStoryboardColour; as many columns as bring the sheet nearest to
// 4:3. Pictures that move are shown as they are fitted, without motion.
#ifndef DRAVIK_SHOW_STORYBOARD_H
#define DRAVIK_SHOW_STORYBOARD_H

#include <string>

#include "show.h"

namespace dravik::show {

constexpr int kStoryboardGap = 4;
constexpr unsigned kStoryboardColour = 0x404040;  // 0x00BBGGRR
constexpr int kMinStoryboardWidth = 16;
constexpr int kMaxStoryboardWidth = 2048;

struct StoryboardSpec {
  std::string path;  // a PNG file to create or replace
  int width = 160;   // of each thumbnail, kMinStoryboardWidth to kMaxStoryboardWidth
  // One thumbnail for each change of picture instead: the middle frame of
  // its transition (motion left out).
  bool transitions = false;
};

// On a sheet of pictures, a bar of this colour in the gap before a
// thumbnail marks a transition into that picture.
constexpr unsigned kStoryboardMarkColour = 0xC0C0C0;

// Where each thumbnail goes.
struct StoryboardLayout {
  int thumbWidth, thumbHeight;
  int columns, rows;
  int sheetWidth, sheetHeight;
  int X(int index) const { return kStoryboardGap + (index % columns) * (thumbWidth + kStoryboardGap); }
  int Y(int index) const { return kStoryboardGap + (index / columns) * (thumbHeight + kStoryboardGap); }
};

StoryboardLayout PlanStoryboard(int thumbnails, int thumbWidth, Size frame, double pixelAspect);

// Reads the pictures as RunShow does (keepGoing skips those that cannot be
// read, with a warning, and leaves them off the sheet) and writes the sheet.
// kFinished once it is written; kCancelled (nothing written) when cancel is
// set between pictures; kFailed with the reason (a picture, memory, the
// file); kRefused when the sheet's name is "-", one of the pictures or list
// files, the stream's output, or has an extension other than .png, or the
// sheet of every picture would take more than 256 MiB. The sheet takes its
// name only once it is whole (StagedFile).
ShowResult WriteStoryboard(const ShowSpec& spec, const StoryboardSpec& board, HANDLE cancel,
                           ShowObserver& observer);

}  // namespace dravik::show

#endif
