// AppendFrame: fit, convert once, write the copies. AppendYUVFrame: write
// the copies of a frame converted before.
#include "Dravik.h"
#include "imaging/imaging.h"
#include "writer/buffers.h"
#include "writer/debug_copy.h"
#include "writer/frame_layout.h"
#include "writer/output.h"
#include "writer/result.h"

namespace {

constexpr char kCancelMessage[] = "In CDravik::AppendFrame: User cancelled the operation.";
constexpr char kYuvCancelMessage[] = "In CDravik::AppendYUVFrame: User cancelled the operation.";

bool Cancelled(void* cancelEvent) {
  return cancelEvent != nullptr && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0;
}

// Places the picture on the canvas: stretched when larger in either
// direction, else centred on the background. False when the stretch cannot
// have the memory it works in.
bool Fit(const CDravik& writer, const dravik::imaging::Picture& picture) {
  dravik::imaging::Canvas canvas{writer.m_pCanvas, writer.m_nWidth, writer.m_nHeight};
  dravik::imaging::Fill(canvas, writer.m_crBackground);
  if (picture.width > canvas.width || picture.height > canvas.height) {
    if (dravik::imaging::Stretch(picture, canvas)) return true;
    OutputDebugStringA(dravik::writer::kMallocMessage);
    return false;
  }
  dravik::imaging::Place(picture, canvas, (canvas.width - picture.width) / 2,
                         (canvas.height - picture.height) / 2);
  return true;
}

// Repeats a header owed from a failed opening, then writes repeatCount
// records of frame, polling the cancel event before each.
dravik::writer::Outcome WriteCopies(CDravik& writer, const unsigned char* frame, int repeatCount,
                                    void* cancelEvent, const char* cancelMessage) {
  if (writer.m_bWriteHeaders != 0 && writer.m_bRetryHeader != 0 && writer.m_bHeaderWritten == 0) {
    writer.InitYUV(writer.m_hOutput, writer.m_nWidth, writer.m_nHeight, writer.m_dFrameRate,
                   writer.m_crBackground, 1, 1);
  }
  const uint32_t frameBytes = dravik::writer::FrameBytes(writer.m_nLumaSize);
  for (int copy = 0; copy < repeatCount; ++copy) {
    if (Cancelled(cancelEvent)) {
      OutputDebugStringA(cancelMessage);
      return dravik::writer::Failed(kDravikCauseCancelled, copy);
    }
    if (!dravik::writer::WriteRecord(writer.m_hOutput, writer.m_bWriteHeaders != 0, frame, frameBytes)) {
      if (writer.m_hOutput == nullptr) return dravik::writer::Failed(kDravikCauseNotOpen, copy);
      return dravik::writer::SystemFailure(copy);
    }
    dravik::writer::MirrorFrame(writer, frame);
  }
  return dravik::writer::Done(repeatCount > 0 ? repeatCount : 0);
}

dravik::writer::Outcome Append(CDravik& writer, const unsigned char* picture, int width, int height,
                               int repeatCount, void* cancelEvent) {
  using dravik::writer::Failed;
  bool sameSize = width == writer.m_nWidth && height == writer.m_nHeight;
  if (writer.m_pFrame == nullptr || writer.m_pFlipped == nullptr ||
      (!sameSize && writer.m_pCanvas == nullptr)) {
    // The buffers first: a closed writer refuses any picture.
    return Failed(kDravikCauseNotOpen);
  }
  if (picture == nullptr || !dravik::imaging::PictureSizeFits(width, height)) {
    return Failed(kDravikCauseArgument);
  }
  // A picture that cannot be fitted writes nothing, not even a retried header.
  const unsigned char* source = picture;
  if (!sameSize) {
    if (!Fit(writer, dravik::imaging::Picture{picture, width, height})) return Failed(kDravikCauseNoMemory);
    source = writer.m_pCanvas;
  }
  writer.ImageToYUV(source, writer.m_pFrame);
  return WriteCopies(writer, writer.m_pFrame, repeatCount, cancelEvent, kCancelMessage);
}

}  // namespace

int CDravik::AppendFrame(const unsigned char* picture, int width, int height, int repeatCount,
                         void* cancelEvent) {
  return dravik::writer::Report(*this, Append(*this, picture, width, height, repeatCount, cancelEvent));
}

int CDravik::AppendYUVFrame(const unsigned char* frame, int repeatCount, void* cancelEvent) {
  using dravik::writer::Failed;
  if (m_pFrame == nullptr) return dravik::writer::Report(*this, Failed(kDravikCauseNotOpen));
  if (frame == nullptr) return dravik::writer::Report(*this, Failed(kDravikCauseArgument));
  return dravik::writer::Report(*this,
                                WriteCopies(*this, frame, repeatCount, cancelEvent, kYuvCancelMessage));
}
