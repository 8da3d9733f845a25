#include "processors.h"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <sched.h>
#endif

namespace dravik::show {

int UsableProcessors() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
#else
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ThreadShare ShareThreads(int processors) {
  // The renderer keeps at most eight threads busy; a reader for every four
  // processors, at most four, keeps pictures ahead of it.
  constexpr int kMostRender = 8;
  ThreadShare share{};
  share.read = std::clamp(processors / 4, 1, 4);
  share.render = std::clamp((processors - share.read) * 2 / 3, 1, kMostRender);
  share.convert = (share.render + 1) / 2;
  return share;
}

}  // namespace dravik::show
