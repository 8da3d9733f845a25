/*
 * Mirrors the stream into a numbered file while m_bDebugCopy is set. StartDebugCopy opens the file
 * and writes the header; MirrorFrame then adds a marker and a frame per call. They share
 * m_hDebugCopy: null means that no copy is running, and MirrorFrame does nothing.
 */
#include "writer/debug_copy.h"

#include <cstdio>

#include "writer/frame_layout.h"
#include "writer/output.h"

namespace dravik::writer {
namespace {

constexpr int kLastNumber = 200;

bool Exists(const char* name) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(name, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// The first free name from 1, or the name for 200 when all are taken.
void ProbeName(const char* pattern, char (&name)[MAX_PATH]) {
  // With out_01.yuv and out_02.yuv present the loop stops at 3. When it runs out, name still holds
  // number 200, and CREATE_ALWAYS then overwrites that file.
  for (int number = 1; number <= kLastNumber; ++number) {
    std::snprintf(name, sizeof name, pattern, number);
    if (!Exists(name)) return;
  }
}

}  // namespace

void StartDebugCopy(CDravik& writer, CopyDrive drive, const HeaderText& header) {
  if (writer.m_bDebugCopy == 0) return;
  if (writer.m_hDebugCopy != nullptr) {
    CloseHandle(writer.m_hDebugCopy);
    writer.m_hDebugCopy = nullptr;
  }
  const char* pattern = drive == CopyDrive::kRateBased ? "D:\\1\\out_%02d.yuv" : "P:\\1\\out_%02d.yuv";
  char name[MAX_PATH];
  ProbeName(pattern, name);
  HANDLE copy = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (copy == INVALID_HANDLE_VALUE) {
    if (drive == CopyDrive::kRateBased) {
      std::printf("Could not open file (error %d)\n", static_cast<int>(GetLastError()));
      std::fflush(stdout);
    }
    return;
  }
  // Stored only after a successful open: INVALID_HANDLE_VALUE is not null and would pass
  // MirrorFrame's test.
  writer.m_hDebugCopy = copy;
  WriteBlock(copy, header.text, static_cast<uint32_t>(header.length));
}

void MirrorFrame(CDravik& writer, const unsigned char* frame) {
  if (writer.m_bDebugCopy == 0 || writer.m_hDebugCopy == nullptr) return;
  WriteBlock(writer.m_hDebugCopy, kFrameMarker, kFrameMarkerBytes);
  WriteBlock(writer.m_hDebugCopy, frame, FrameBytes(writer.m_nLumaSize));
}

}  // namespace dravik::writer
