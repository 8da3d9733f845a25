/*
 * Passes debug text to one process-wide sink. The mutex keeps sink and context a matching pair and
 * stays held during the call, so a sink must not call either function itself.
 */
#include <mutex>

#include "Dravik.h"

namespace {

std::mutex sinkMutex;
DravikDebugSink sink = nullptr;
void* sinkContext = nullptr;

}  // namespace

extern "C" {

DRAVIK_API void DravikSetDebugSink(DravikDebugSink newSink, void* context) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  sink = newSink;
  sinkContext = context;
}

DRAVIK_API void DravikOutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> lock(sinkMutex);
  if (sink != nullptr) sink(text, sinkContext);
}

}  // extern "C"
