// Preparing a picture: the picture in 4-byte pixels, then halvings, each
// level pixel the (1, 3, 3, 1) / 8 weighing of the four rows and columns
// about it (the pixels past an edge repeat the edge): a box would let fine
// detail through as bands that move when a window reduces the halving.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "prepared.h"
#include "rows.h"

namespace dravik::show::render {
namespace {

constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 30;
// Halvings of a picture of at most 2^30 pixels a side, and the picture.
constexpr int kMaxLevels = 32;

uint64_t CheckedPictureBytes(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw RenderError("The picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
                      ").");
  }
  const uint64_t bytes = uint64_t{3} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (bytes > kMaxPictureBytes) {
    throw RenderError("The picture is too large to show (" + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels).");
  }
  return bytes;
}

[[noreturn]] void ThrowNoMemory(int width, int height) {
  throw RenderError("Not enough memory to prepare a picture of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels.");
}

// Source rows are bottom-up unless topDown, 3 bytes a pixel; level rows
// top-down, 4 bytes, the first and third byte swapped when swap is set.
void ConvertPicture(const unsigned char* bgr, int width, int height, bool topDown, bool swap, Level& level) {
  level.Allocate(width, height);
  const size_t srcStep = static_cast<size_t>(width) * 3;
  const int first = swap ? 2 : 0;
  const int third = 2 - first;
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = bgr + static_cast<size_t>(topDown ? y : height - 1 - y) * srcStep;
    uint8_t* dst = level.Row(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = src[3 * x + first] | (src[3 * x + 1] << 8) | (src[3 * x + third] << 16);
      std::memcpy(dst + 4 * x, &pixel, 4);
    }
  }
}

// Level pixel j weighs pixels 2j - 1 .. 2j + 2 (clamped to [0, size)).
inline int Clamped(int i, int size) {
  return std::clamp(i, 0, size - 1);
}

void Halve(const Level& src, Level& dst) {
  dst.Allocate((src.width + 1) / 2, (src.height + 1) / 2);
  const int bytes = dst.width * kLevelPixelBytes;
  // The four source rows of a level row, each weighed across first.
  std::vector<uint16_t> across(static_cast<size_t>(bytes) * 4);
  auto weighAcross = [&](int y, uint16_t* out) {
    const uint8_t* row = src.Row(y);
    for (int x = 0; x < dst.width; ++x) {
      const uint8_t* p[4];
      for (int k = 0; k < 4; ++k) p[k] = row + Clamped(2 * x - 1 + k, src.width) * kLevelPixelBytes;
      for (int c = 0; c < kLevelPixelBytes; ++c) {
        out[x * kLevelPixelBytes + c] = static_cast<uint16_t>(p[0][c] + 3 * (p[1][c] + p[2][c]) + p[3][c]);
      }
    }
  };
  for (int y = 0; y < dst.height; ++y) {
    uint16_t* rows[4];
    for (int k = 0; k < 4; ++k) {
      rows[k] = across.data() + static_cast<size_t>(k) * bytes;
      weighAcross(Clamped(2 * y - 1 + k, src.height), rows[k]);
    }
    uint8_t* out = dst.Row(y);
    for (int i = 0; i < bytes; ++i) {
      out[i] = static_cast<uint8_t>((rows[0][i] + 3 * (rows[1][i] + rows[2][i]) + rows[3][i] + 32) >> 6);
    }
  }
}

// Calls release, when given, once the picture is converted. from: the
// picture's order; to: the frames' it is kept for.
std::unique_ptr<PreparedPicture::Data> Build(const unsigned char* bgr, int width, int height, FrameOrder from,
                                             FrameOrder to, const std::function<void()>* release) {
  try {
    auto data = std::make_unique<PreparedPicture::Data>();
    data->width = width;
    data->height = height;
    data->rgb = to == FrameOrder::kTopDownRgb;
    data->levels.reserve(kMaxLevels);
    data->levels.emplace_back();
    ConvertPicture(bgr, width, height, from == FrameOrder::kTopDownRgb, from != to, data->levels.back());
    if (release != nullptr && *release) (*release)();
    while (data->levels.back().width > 1 || data->levels.back().height > 1) {
      Level next;
      Halve(data->levels.back(), next);
      data->levels.push_back(std::move(next));
    }
    return data;
  } catch (const std::bad_alloc&) {
    ThrowNoMemory(width, height);
  }
}

}  // namespace

PreparedPicture::PreparedPicture() = default;
PreparedPicture::~PreparedPicture() = default;
PreparedPicture::PreparedPicture(PreparedPicture&&) noexcept = default;
PreparedPicture& PreparedPicture::operator=(PreparedPicture&&) noexcept = default;

int PreparedPicture::width() const {
  return data_ ? data_->width : 0;
}

int PreparedPicture::height() const {
  return data_ ? data_->height : 0;
}

int PreparedPicture::levels() const {
  return data_ ? static_cast<int>(data_->levels.size()) : 0;
}

size_t PreparedPicture::bytes() const {
  size_t total = 0;
  if (data_) {
    for (const Level& level : data_->levels) total += level.Bytes();
  }
  return total;
}

PreparedPicture Prepare(PictureView picture) {
  CheckedPictureBytes(picture.width, picture.height);
  if (picture.bgr == nullptr) throw RenderError("The picture has no pixel data.");
  PreparedPicture prepared;
  prepared.data_ = Build(picture.bgr, picture.width, picture.height, picture.order, picture.order, nullptr);
  return prepared;
}

PreparedPicture Prepare(const unsigned char* bgr, size_t size, int width, int height, FrameOrder drawnInto,
                        const std::function<void()>& release) {
  const uint64_t bytes = CheckedPictureBytes(width, height);
  if (bgr == nullptr || size < bytes) throw RenderError("The picture's pixel data is shorter than its size.");
  PreparedPicture prepared;
  prepared.data_ = Build(bgr, width, height, FrameOrder::kBottomUpBgr, drawnInto, &release);
  return prepared;
}

}  // namespace dravik::show::render
