// ImageToYUV and ConvertToYUV: flip to top-down, swap to red-green-blue,
// convert to I420, a band of rows at a time so that the band stays in the
// second-level cache between the three passes. ConvertRGBToYUV: a picture
// already top-down in red, green, blue order, converted in one pass.
#include <cstddef>
#include <cstdint>

#include "Dravik.h"
#include "imaging/imaging.h"
#include "thread_storage/thread_storage.h"
#include "writer/frame_layout.h"
#include "writer/result.h"

#ifdef _WIN32
#  include <windows.h>

#  include <vector>
#else
#  include <unistd.h>
#endif

namespace {

constexpr long kDefaultCacheBytes = 256 * 1024;

// The second-level cache of one core in bytes, or kDefaultCacheBytes when the
// system does not say.
long SecondLevelCacheBytes() {
#ifdef _WIN32
  DWORD bytes = 0;
  GetLogicalProcessorInformation(nullptr, &bytes);
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(bytes /
                                                            sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
  if (entries.empty() || GetLogicalProcessorInformation(entries.data(), &bytes) == 0)
    return kDefaultCacheBytes;
  for (const auto& entry : entries) {
    if (entry.Relationship == RelationCache && entry.Cache.Level == 2 && entry.Cache.Size > 0) {
      return static_cast<long>(entry.Cache.Size);
    }
  }
  return kDefaultCacheBytes;
#elif defined(_SC_LEVEL2_CACHE_SIZE)
  long bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
  return bytes > 0 ? bytes : kDefaultCacheBytes;
#else
  return kDefaultCacheBytes;
#endif
}

// Rows of a band: an even count whose 3-byte rows fill an eighth of the
// cache, so that the band, the source rows it is flipped from and the
// frame's rows it becomes stay there beside the caller's data; at least two.
int BandRows(int width) {
  static const long cacheBytes = SecondLevelCacheBytes();
  const long rows = cacheBytes / 8 / (3 * static_cast<long>(width));
  return rows < 2 ? 2 : static_cast<int>(rows & ~1L);
}

// The conversion both calls share; working holds at least one band. The
// flip reads the picture's bottom band first; each band is converted into
// its own rows of the frame. Bands start at even rows, so every row pair of
// the conversion lies in one band.
void Convert(const unsigned char* source, int width, int height, unsigned char* working,
             unsigned char* frame) {
  const dravik::imaging::Planes planes = dravik::writer::FramePlanes(frame, width, height);
  const ptrdiff_t rowBytes = 3 * static_cast<ptrdiff_t>(width);
  const int band = BandRows(width);
  for (int top = 0; top < height; top += band) {
    const int rows = height - top < band ? height - top : band;
    dravik::imaging::Picture from{source + (height - top - rows) * rowBytes, width, rows};
    dravik::imaging::Canvas flipped{working, width, rows};
    dravik::imaging::FlipRows(from, flipped);
    dravik::imaging::SwapRedBlue(flipped);
    dravik::imaging::Planes part = planes;
    part.start[0] += static_cast<ptrdiff_t>(top) * planes.step[0];
    for (int p = 1; p < 3; ++p) part.start[p] += static_cast<ptrdiff_t>(top / 2) * planes.step[p];
    dravik::imaging::ToYCbCr420(dravik::imaging::Picture{working, width, rows}, part);
  }
}

}  // namespace

int CDravik::ImageToYUV(const unsigned char* source, unsigned char* frame) {
  using dravik::writer::Failed;
  if (m_pFlipped == nullptr) return dravik::writer::Report(*this, Failed(kDravikCauseNotOpen));
  if (source == nullptr || frame == nullptr)
    return dravik::writer::Report(*this, Failed(kDravikCauseArgument));
  Convert(source, m_nWidth, m_nHeight, m_pFlipped, frame);
  return dravik::writer::Report(*this, dravik::writer::Done());
}

int CDravik::ConvertToYUV(const unsigned char* source, unsigned char* frame) const {
  using dravik::writer::Failed;
  if (source == nullptr || frame == nullptr)
    return dravik::writer::Report(*this, Failed(kDravikCauseArgument));
  auto* working = static_cast<unsigned char*>(
      thread_storage::ForThisThread(dravik::writer::PixelBufferBytes(m_nLumaSize)));
  if (working == nullptr) return dravik::writer::Report(*this, Failed(kDravikCauseNoMemory));
  Convert(source, m_nWidth, m_nHeight, working, frame);
  return dravik::writer::Report(*this, dravik::writer::Done());
}

int CDravik::ConvertRGBToYUV(const unsigned char* rgb, unsigned char* frame) const {
  if (rgb == nullptr || frame == nullptr)
    return dravik::writer::Report(*this, dravik::writer::Failed(kDravikCauseArgument));
  const dravik::imaging::Planes planes = dravik::writer::FramePlanes(frame, m_nWidth, m_nHeight);
  dravik::imaging::ToYCbCr420(dravik::imaging::Picture{rgb, m_nWidth, m_nHeight}, planes);
  return dravik::writer::Report(*this, dravik::writer::Done());
}
