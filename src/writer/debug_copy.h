// The diagnostic copy: a framed mirror of the stream in numbered files.
#ifndef DRAVIK_WRITER_DEBUG_COPY_H
#define DRAVIK_WRITER_DEBUG_COPY_H

#include "Dravik.h"
#include "writer/header_text.h"

namespace dravik::writer {

enum class CopyDrive {
  kStandard,
  kRateBased
};

// Starts a new copy under the first free number (closing the one held) and
// writes `header` to it. Does nothing when the copy is off.
void StartDebugCopy(CDravik& writer, CopyDrive drive, const HeaderText& header);

// Mirrors one frame record of `frame` (the writer's frame size); failures
// are not looked at.
void MirrorFrame(CDravik& writer, const unsigned char* frame);

}  // namespace dravik::writer

#endif
