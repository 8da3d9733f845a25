// Drawing a window of a prepared picture into a frame, and blending frames.
//
// Positions are fixed point with 32 fraction bits, computed once a frame from
// the window; integers decide every byte from there on (doubles only where
// both builds round them alike). A window that enlarges the picture samples
// it at 1/128 of a pixel; one that reduces it goes through the reduction's
// weights (reduce.h), made for the frame's columns and lines, from a halving
// only where the reduction is 4 times or more. A pixel the picture's edge
// crosses is laid over the background by the share covered; the rest is the
// background.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "../reduce_rows.h"
#include "prepared.h"
#include "rows.h"
#include "threshold_map.h"

#if defined(__i386__) && defined(_WIN32)
// Threads and callers on 32-bit Windows may arrive with a 4-byte aligned stack.
#  define DRAVIK_RENDER_ENTRY __attribute__((force_align_arg_pointer))
#else
#  define DRAVIK_RENDER_ENTRY
#endif

namespace dravik::show::render {
namespace {

constexpr uint64_t kMaxCanvasBytes = uint64_t{1} << 30;
constexpr double kMaxWindowCoordinate = 16777216.0;  // 2^24
constexpr int kFractionBits = 32;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
// A window that reduces the picture by this or more draws from a halving.
// From 2 times on it would halve the taps there, but measured on a slow zoom
// over noise at 4.4 times the frames change 2.5 x as much as in a Lanczos
// rendering (0.87 x from 4), and the sharpness jumps where the halving
// takes over.
constexpr double kHalvingFrom = 4.0;
constexpr int kMaxThreads = 8;
// A band is at least this many frame pixels (and 16 rows): waking a thread
// costs more than drawing fewer.
constexpr int64_t kMinBandPixels = 65536;
constexpr int kMinBandRows = 16;
constexpr int kAlphaBits = 8;
constexpr int kAlphaOne = 1 << kAlphaBits;
// Blends go in a few large bands: they are bound by memory, not arithmetic.
constexpr size_t kMinBlendBandBytes = size_t{1} << 18;

bool UsableSize(int width, int height) {
  return width > 0 && height > 0 &&
         uint64_t{3} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxCanvasBytes;
}

size_t RowBytes(int width) {
  return static_cast<size_t>(width) * 3;
}

bool UsableWindow(const Window& w) {
  const double values[] = {w.x, w.y, w.width, w.height};
  for (double v : values) {
    if (!std::isfinite(v) || std::fabs(v) > kMaxWindowCoordinate) return false;
  }
  return w.width > 0 && w.height > 0;
}

// A colour's bytes in a frame of the order given.
void BackgroundBytes(uint32_t colour, FrameOrder order, uint8_t bytes[3]) {
  const bool rgb = order == FrameOrder::kTopDownRgb;
  bytes[rgb ? 2 : 0] = static_cast<uint8_t>(colour >> 16);
  bytes[1] = static_cast<uint8_t>(colour >> 8);
  bytes[rgb ? 0 : 2] = static_cast<uint8_t>(colour);
}

// Where frame row y (from the top) of height rows starts, in rows.
size_t RowIndex(FrameOrder order, int y, int height) {
  return static_cast<size_t>(order == FrameOrder::kTopDownRgb ? y : height - 1 - y);
}

// Swaps the first and third byte of count pixels in place.
void SwapOuter(uint8_t* pixels, int count) {
  for (int i = 0; i < count; ++i, pixels += 3) std::swap(pixels[0], pixels[2]);
}

// How a sample weighs the pixel right of it. Where a frame pixel is smaller
// than a level pixel, the weight is the share of the frame pixel's footprint
// that the right pixel covers (ramp = the footprint's width), so a moving or
// growing shape keeps its size and centre exactly; up to twice the size the
// ramp is the footprint, beyond that it widens back towards bilinear.
// Otherwise it is bilinear (ramp 1). In 1/65536 of a pixel over the ramp.
int64_t InverseRamp(double levelStep) {
  double ramp = 1.0;
  if (levelStep < 1.0) ramp = levelStep >= 0.5 ? levelStep : 1.0 - levelStep;
  return std::llround(65536.0 / ramp);
}

// One level sample of a position in full-picture pixels (fixed point): the
// pixel at or left of it and the weight of the next one, in 1/128.
struct Sample {
  int index;
  int weight;
};

Sample LevelSample(int64_t position, int levelShift, int levelSize, int64_t inverseRamp) {
  int64_t s = (position >> levelShift) - kOne / 2;  // pixel centres sit at +0.5
  s = std::clamp<int64_t>(s, 0, static_cast<int64_t>(levelSize - 1) << kFractionBits);
  int index = static_cast<int>(s >> kFractionBits);
  const int64_t fraction = s & (kOne - 1);
  int64_t share = (((fraction - kOne / 2) * inverseRamp) >> 16) + kOne / 2;
  share = std::clamp<int64_t>(share, 0, kOne);
  constexpr int kDrop = kFractionBits - kWeightBits;
  int weight = static_cast<int>((share + (int64_t{1} << (kDrop - 1))) >> kDrop);
  if (weight == kWeightOne) {
    ++index;
    weight = 0;
  }
  if (index >= levelSize - 1) return {levelSize - 1, 0};
  return {index, weight};
}

// The position of frame pixel 0's centre and the step from one to the next.
struct Axis {
  int64_t first;
  int64_t step;

  int64_t At(int i) const { return first + step * i; }
};

Axis MakeAxis(double start, double length, int pixels) {
  const double step = length / pixels;
  return {std::llround((start + 0.5 * step) * static_cast<double>(kOne)),
          std::llround(step * static_cast<double>(kOne))};
}

// The frame pixels [begin, end) that the picture [0, size) covers at least
// in part, and how much of the first and the last it covers, in 1/256. Only
// those two can be covered in part: the pixels' footprints tile the axis.
struct Coverage {
  int begin = 0;
  int end = 0;
  int first = 0;
  int last = 0;
};

int CoveredShare(const Axis& axis, int i, int64_t limit) {
  const int64_t half = axis.step / 2;
  const int64_t low = std::max<int64_t>(axis.At(i) - half, 0);
  const int64_t high = std::min<int64_t>(axis.At(i) + (axis.step - half), limit);
  if (axis.step == 0) return kAlphaOne;  // footprints of no width: a point inside
  if (high <= low) return 0;
  return static_cast<int>(
      std::llround(static_cast<double>(high - low) / static_cast<double>(axis.step) * kAlphaOne));
}

Coverage CoveredRange(const Axis& axis, int pixels, int size) {
  const int64_t limit = static_cast<int64_t>(size) << kFractionBits;
  const int64_t half = axis.step / 2;
  Coverage c;
  while (c.begin < pixels && axis.At(c.begin) + (axis.step - half) <= 0) ++c.begin;
  c.end = c.begin;
  while (c.end < pixels && axis.At(c.end) - half < limit) ++c.end;
  if (c.begin < c.end) {
    c.first = CoveredShare(axis, c.begin, limit);
    c.last = CoveredShare(axis, c.end - 1, limit);
  }
  return c;
}

// A sampled pixel over the background by the share a of 256 it is covered.
void Cover(uint8_t* pixel, const uint8_t background[3], int a) {
  for (int c = 0; c < 3; ++c) {
    pixel[c] =
        static_cast<uint8_t>((pixel[c] * a + background[c] * (kAlphaOne - a) + kAlphaOne / 2) >> kAlphaBits);
  }
}

// How one level is sampled for a frame: its columns once, its lines as drawn.
struct LevelPlan {
  const Level* level = nullptr;
  int shift = 0;
  int64_t rampDown = 0;
  int spanBegin = 0;
  int spanBytes = 0;
  std::vector<int32_t> column;  // per covered frame column, from spanBegin
  std::vector<uint32_t> weight;
};

// Fills the plan's column tables for frame columns [left, left + count).
void PlanColumns(const Axis& across, int left, int count, int64_t rampAcross, LevelPlan& plan) {
  const Level& level = *plan.level;
  plan.column.resize(static_cast<size_t>(count));
  plan.weight.resize(static_cast<size_t>(count));
  // Samples never move left: the first is the span's start.
  plan.spanBegin = LevelSample(across.At(left), plan.shift, level.width, rampAcross).index;
  int spanEnd = 0;
  for (int i = 0; i < count; ++i) {
    const Sample s = LevelSample(across.At(left + i), plan.shift, level.width, rampAcross);
    plan.column[static_cast<size_t>(i)] = s.index - plan.spanBegin;
    plan.weight[static_cast<size_t>(i)] =
        static_cast<uint32_t>(kWeightOne - s.weight) | (static_cast<uint32_t>(s.weight) << 16);
    spanEnd = std::max(spanEnd, s.index + 1);
  }
  spanEnd = std::min(spanEnd + 1, level.width);
  plan.spanBytes = (spanEnd - plan.spanBegin) * kLevelPixelBytes;
}

// Frame line y of the level into count pixels at out.
void DrawLine(const Rows& rows, const LevelPlan& plan, const Axis& down, int y, int count, int16_t* temp,
              uint8_t* out) {
  const Level& level = *plan.level;
  const Sample s = LevelSample(down.At(y), plan.shift, level.height, plan.rampDown);
  const size_t offset = static_cast<size_t>(plan.spanBegin) * kLevelPixelBytes;
  const uint8_t* top = level.Row(s.index) + offset;
  const uint8_t* bottom = level.Row(std::min(s.index + 1, level.height - 1)) + offset;
  rows.vertical(top, bottom, plan.spanBytes, s.weight, temp);
  // The pixel past the span stands for the last one; it is read with weight 0.
  std::memcpy(temp + plan.spanBytes, temp + plan.spanBytes - kLevelPixelBytes,
              kLevelPixelBytes * sizeof(int16_t));
  rows.horizontal(temp, plan.column.data(), plan.weight.data(), count, out);
}

// How a reducing window is drawn for a frame: the weights of its covered
// columns (first counted from spanBegin) and lines, on one level.
struct ReducePlan {
  const Level* level = nullptr;
  int spanBegin = 0;
  int spanBytes = 0;
  ReduceAxis columns;
  ReduceAxis lines;
};

// The weights of frame pixels [begin, end) on an axis of `size` level
// pixels: the reduction's where the window reduces the level, else the
// enlargement's two samples (as PlanColumns).
void AxisWeights(const Axis& axis, double start, double step, int begin, int end, int shift, int size,
                 ReduceAxis& out) {
  const double scale = 1.0 / static_cast<double>(int64_t{1} << shift);
  const double levelStep = step * scale;
  if (levelStep > 1.0) {
    ReduceWindowWeights((start + begin * step) * scale, levelStep, end - begin, size, out);
    return;
  }
  const int64_t ramp = InverseRamp(levelStep);
  out.taps.resize(static_cast<size_t>(end - begin));
  out.weights.resize(2 * static_cast<size_t>(end - begin));
  out.widest = 2;
  constexpr int kToReduce = kReduceShift - kWeightBits;
  for (int i = begin; i < end; ++i) {
    const Sample s = LevelSample(axis.At(i), shift, size, ramp);
    ReduceTaps& taps = out.taps[static_cast<size_t>(i - begin)];
    taps.first = s.index;
    taps.offset = 2 * (i - begin);
    // The last pixel's sample has no right neighbour: its weight is 0.
    taps.count = s.index + 1 < size ? 2 : 1;
    out.weights[static_cast<size_t>(taps.offset)] =
        static_cast<int16_t>((kWeightOne - s.weight) << kToReduce);
    out.weights[static_cast<size_t>(taps.offset) + 1] = static_cast<int16_t>(s.weight << kToReduce);
  }
}

// Frame line y (line j of the covered ones) of a reducing window into
// count pixels at out: the level's rows filtered down into temp, its pixels
// packed to 3 samples in packed, then filtered across.
void DrawReducedLine(const ReduceRows& rows, const ReducePlan& plan, int j, int count, int16_t* temp,
                     int16_t* packed, uint8_t* out) {
  const ReduceTaps& taps = plan.lines.taps[static_cast<size_t>(j)];
  const Level& level = *plan.level;
  const uint8_t* src = level.Row(taps.first) + static_cast<size_t>(plan.spanBegin) * kLevelPixelBytes;
  const size_t step = static_cast<size_t>(level.width) * kLevelPixelBytes;
  rows.columns(src, step, plan.lines.weights.data() + taps.offset, taps.count, plan.spanBytes, temp);
  const int pixels = plan.spanBytes / kLevelPixelBytes;
  for (int i = 0; i < pixels; ++i) {
    packed[3 * i] = temp[kLevelPixelBytes * i];
    packed[3 * i + 1] = temp[kLevelPixelBytes * i + 1];
    packed[3 * i + 2] = temp[kLevelPixelBytes * i + 2];
  }
  rows.pixels(packed, pixels, plan.columns.taps.data(), plan.columns.weights.data(), count, out);
}

}  // namespace

double DisplayShape(const FrameGeometry& frame) {
  return frame.width * frame.pixelAspect / frame.height;
}

struct Renderer::Pool {
  explicit Pool(int threads);
  ~Pool();

  // A task to run, without allocating.
  struct Task {
    void* context;
    void (*call)(void* context, int index, int worker);
  };

  // Runs task(i, worker) for every i in [0, count) over the threads, worker
  // 0 being the calling thread; returns when every task is done.
  template <class F>
  void Run(int count, F& task) {
    RunTask(count, {&task, [](void* c, int i, int w) { (*static_cast<F*>(c))(i, w); }});
  }
  void RunTask(int count, Task task);

  int threadCount = 1;
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  Task task{nullptr, nullptr};
  int taskCount = 0;
  int nextTask = 0;
  int doneTasks = 0;
  uint64_t generation = 0;
  bool stop = false;

  Rows rows = ActiveRows();
  ReduceRows reduceRows = ActiveReduceRows();

  // A frame's work, kept between frames.
  std::vector<std::vector<int16_t>> temps;   // one per thread
  std::vector<std::vector<int16_t>> packed;  // one per thread: a reduced line in 3 samples a pixel
  LevelPlan plan;                            // a window that enlarges
  ReducePlan reduce;                         // a window that reduces
  std::vector<uint8_t> backgroundRow;

 private:
  void Work(int worker);
  void Drain(int worker);
};

Renderer::Pool::Pool(int threads) {
  temps.resize(static_cast<size_t>(threads));
  packed.resize(static_cast<size_t>(threads));
  for (int i = 1; i < threads; ++i) {
    try {
      workers.emplace_back([this, i] { Work(i); });
    } catch (const std::exception&) {
      break;  // fewer threads, same output
    }
  }
  threadCount = static_cast<int>(workers.size()) + 1;
}

Renderer::Pool::~Pool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  wake.notify_all();
  for (std::thread& t : workers) t.join();
}

// Runs tasks until none is left to start. A worker that wakes late may find
// the tasks of a later run: it takes them with that run's task.
void Renderer::Pool::Drain(int worker) {
  for (;;) {
    int i;
    Task current;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (nextTask >= taskCount) return;
      i = nextTask++;
      current = task;
    }
    current.call(current.context, i, worker);
    std::lock_guard<std::mutex> lock(mutex);
    if (++doneTasks == taskCount) finished.notify_one();
  }
}

DRAVIK_RENDER_ENTRY void Renderer::Pool::Work(int worker) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
    }
    Drain(worker);
  }
}

void Renderer::Pool::RunTask(int count, Task fn) {
  if (workers.empty() || count <= 1) {
    for (int i = 0; i < count; ++i) fn.call(fn.context, i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    task = fn;
    taskCount = count;
    nextTask = 0;
    doneTasks = 0;
    ++generation;
  }
  // As many threads as there are tasks besides the caller's first.
  const int helpers = std::min(count - 1, static_cast<int>(workers.size()));
  for (int i = 0; i < helpers; ++i) wake.notify_one();
  Drain(0);
  // Done when every task is, whether or not every worker woke for them.
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return doneTasks == taskCount; });
}

Renderer::Renderer(int threads) {
  if (threads <= 0) {
    threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, kMaxThreads);
  }
  pool_ = std::make_unique<Pool>(threads);
}

Renderer::~Renderer() = default;

int Renderer::threads() const {
  return pool_->threadCount;
}

DRAVIK_RENDER_ENTRY bool Renderer::RenderWindow(const PreparedPicture& picture, const Window& window,
                                                const FrameGeometry& frame, uint32_t background,
                                                const Canvas& canvas) {
  if (canvas.bgr == nullptr || !UsableSize(canvas.width, canvas.height) || frame.width != canvas.width ||
      frame.height != canvas.height || !UsableWindow(window)) {
    return false;
  }
  const int frameWidth = canvas.width;
  const int frameHeight = canvas.height;
  Pool& pool = *pool_;
  const Rows& rows = pool.rows;

  uint8_t bg[3];
  BackgroundBytes(background, canvas.order, bg);
  try {
    pool.backgroundRow.resize(RowBytes(frameWidth));
  } catch (const std::bad_alloc&) {
    throw RenderError("Not enough memory to render a frame.");
  }
  for (int x = 0; x < frameWidth; ++x) std::memcpy(&pool.backgroundRow[3 * static_cast<size_t>(x)], bg, 3);

  // The frame pixels the picture covers, and the level they sample.
  const PreparedPicture::Data* data = picture.data();
  const Axis across = MakeAxis(window.x, window.width, frameWidth);
  const Axis down = MakeAxis(window.y, window.height, frameHeight);
  Coverage columns;
  Coverage lines;
  if (data != nullptr) {
    columns = CoveredRange(across, frameWidth, data->width);
    lines = CoveredRange(down, frameHeight, data->height);
  }
  const bool any = columns.begin < columns.end && lines.begin < lines.end;
  // Levels kept in the other channel order are swapped line by line.
  const bool swap = data != nullptr && data->rgb != (canvas.order == FrameOrder::kTopDownRgb);
  const int insideLeft = columns.begin;
  const int insideRight = columns.end;
  const int insideTop = lines.begin;
  const int insideBottom = lines.end;

  const int count = insideRight - insideLeft;
  const double stepAcross = window.width / frameWidth;
  const double stepDown = window.height / frameHeight;
  const bool reduced = stepAcross > 1.0 || stepDown > 1.0;
  if (any) {
    try {
      size_t tempPixels = 0;
      if (reduced) {
        const double shrink = std::max(stepAcross, stepDown);
        int shift = 0;
        const int levels = static_cast<int>(data->levels.size());
        while (shrink >= kHalvingFrom * static_cast<double>(int64_t{1} << shift) && shift + 1 < levels) {
          ++shift;
        }
        ReducePlan& plan = pool.reduce;
        plan.level = &data->levels[static_cast<size_t>(shift)];
        AxisWeights(across, window.x, stepAcross, insideLeft, insideRight, shift, plan.level->width,
                    plan.columns);
        AxisWeights(down, window.y, stepDown, insideTop, insideBottom, shift, plan.level->height, plan.lines);
        // Columns are never sampled right to left: the first tap starts the span.
        plan.spanBegin = plan.columns.taps.front().first;
        int spanEnd = plan.spanBegin;
        for (ReduceTaps& taps : plan.columns.taps) {
          spanEnd = std::max(spanEnd, taps.first + taps.count);
          taps.first -= plan.spanBegin;
        }
        plan.spanBytes = (spanEnd - plan.spanBegin) * kLevelPixelBytes;
        tempPixels = static_cast<size_t>(spanEnd - plan.spanBegin);
        for (std::vector<int16_t>& line : pool.packed) line.resize(3 * tempPixels);
      } else {
        LevelPlan& plan = pool.plan;
        plan.shift = 0;
        plan.level = &data->levels[0];
        plan.rampDown = InverseRamp(stepDown);
        PlanColumns(across, insideLeft, count, InverseRamp(stepAcross), plan);
        tempPixels = static_cast<size_t>(plan.level->width) + 1;
      }
      for (std::vector<int16_t>& temp : pool.temps) temp.resize(tempPixels * kLevelPixelBytes);
    } catch (const std::bad_alloc&) {
      throw RenderError("Not enough memory to render a frame.");
    }
  }

  const size_t rowBytes = RowBytes(frameWidth);
  const int bandRows =
      static_cast<int>(std::max<int64_t>(kMinBandRows, (kMinBandPixels + frameWidth - 1) / frameWidth));
  auto band = [&](int index, int worker) {
    const int first = index * bandRows;
    const int last = std::min(first + bandRows, frameHeight);
    int16_t* temp = pool.temps[static_cast<size_t>(worker)].data();
    for (int y = first; y < last; ++y) {
      uint8_t* out = canvas.bgr + RowIndex(canvas.order, y, frameHeight) * rowBytes;
      if (!any || y < insideTop || y >= insideBottom) {
        std::memcpy(out, pool.backgroundRow.data(), rowBytes);
        continue;
      }
      std::memcpy(out, pool.backgroundRow.data(), 3 * static_cast<size_t>(insideLeft));
      std::memcpy(out + 3 * static_cast<size_t>(insideRight), pool.backgroundRow.data(),
                  3 * static_cast<size_t>(frameWidth - insideRight));
      uint8_t* covered = out + 3 * static_cast<size_t>(insideLeft);
      if (reduced) {
        DrawReducedLine(pool.reduceRows, pool.reduce, y - insideTop, count, temp,
                        pool.packed[static_cast<size_t>(worker)].data(), covered);
      } else {
        DrawLine(rows, pool.plan, down, y, count, temp, covered);
      }
      if (swap) SwapOuter(covered, count);
      // Pixels the picture's edge crosses.
      const int line = y == insideTop ? lines.first : y == insideBottom - 1 ? lines.last : kAlphaOne;
      if (line < kAlphaOne) {
        for (int x = insideLeft + 1; x < insideRight - 1; ++x) {
          Cover(out + 3 * static_cast<size_t>(x), bg, line);
        }
      }
      const int left = (columns.first * line + kAlphaOne / 2) >> kAlphaBits;
      if (left < kAlphaOne) Cover(covered, bg, left);
      if (insideRight - 1 > insideLeft) {
        const int right = (columns.last * line + kAlphaOne / 2) >> kAlphaBits;
        if (right < kAlphaOne) Cover(out + 3 * static_cast<size_t>(insideRight - 1), bg, right);
      }
    }
  };
  pool.Run((frameHeight + bandRows - 1) / bandRows, band);
  return true;
}

DRAVIK_RENDER_ENTRY bool Renderer::Blend(PictureView a, PictureView b, int k, int n, const Canvas& out) {
  if (a.bgr == nullptr || b.bgr == nullptr || out.bgr == nullptr || !UsableSize(out.width, out.height) ||
      a.width != out.width || b.width != out.width || a.height != out.height || b.height != out.height ||
      a.order != out.order || b.order != out.order || n <= 0 || k < 0 || k > n) {
    return false;
  }
  const int w = static_cast<int>((int64_t{2} * kBlendOne * k + n) / (int64_t{2} * n));
  const size_t total = RowBytes(out.width) * static_cast<size_t>(out.height);
  const Rows& rows = pool_->rows;
  const size_t bandBytes =
      std::max(kMinBlendBandBytes, (total / static_cast<size_t>(pool_->threadCount) + 63) / 64 * 64);
  const int bands = static_cast<int>((total + bandBytes - 1) / bandBytes);
  auto band = [&](int index, int) {
    const size_t begin = static_cast<size_t>(index) * bandBytes;
    const size_t count = std::min(bandBytes, total - begin);
    rows.blend(a.bgr + begin, b.bgr + begin, count, w, out.bgr + begin);
  };
  pool_->Run(bands, band);
  return true;
}

DRAVIK_RENDER_ENTRY bool Renderer::MaskedBlend(PictureView a, PictureView b, const ThresholdMap& map, int k,
                                               int n, const Canvas& out) {
  if (a.bgr == nullptr || b.bgr == nullptr || out.bgr == nullptr || !UsableSize(out.width, out.height) ||
      a.width != out.width || b.width != out.width || a.height != out.height || b.height != out.height ||
      a.order != out.order || b.order != out.order || map.width != out.width || map.height != out.height ||
      n <= 0 || k < 0 || k > n) {
    return false;
  }
  const int position = map.Position(k, n);
  const Rows& rows = pool_->rows;
  const int width = out.width;
  const int height = out.height;
  const int perRow = map.BlocksPerRow();
  const size_t rowBytes = RowBytes(width);
  const int bandRows =
      static_cast<int>(std::max<int64_t>(kMinBandRows, (kMinBandPixels + width - 1) / width));
  // Blocks wholly before or past the ramp are copies; the others go through
  // the row in runs.
  auto band = [&](int index, int) {
    const int first = index * bandRows;
    const int last = std::min(first + bandRows, height);
    for (int y = first; y < last; ++y) {
      const size_t offset = RowIndex(out.order, y, height) * rowBytes;
      const uint8_t* rowA = a.bgr + offset;
      const uint8_t* rowB = b.bgr + offset;
      uint8_t* rowOut = out.bgr + offset;
      const MaskBlock* blocks = map.blocks.data() + static_cast<size_t>(y) * perRow;
      const uint16_t* t = map.t.data() + static_cast<size_t>(y) * width;
      int block = 0;
      while (block < perRow) {
        auto kind = [&](const MaskBlock& m) {
          const int shifted = std::max(position - m.lag, 0);
          if (shifted <= m.low) return 0;
          if (shifted - m.high >= m.band) return 2;
          return 1;
        };
        const int what = kind(blocks[block]);
        int end = block + 1;
        while (end < perRow && kind(blocks[end]) == what) ++end;
        const int x0 = block * kMaskBlock;
        const int x1 = std::min(width, end * kMaskBlock);
        const size_t from = 3 * static_cast<size_t>(x0);
        const size_t bytes = 3 * static_cast<size_t>(x1 - x0);
        if (what == 1) {
          rows.maskedBlend(rowA + from, rowB + from, t + x0, blocks + block, x1 - x0, position, map.smooth,
                           rowOut + from);
        } else {
          const uint8_t* source = what == 0 ? rowA : rowB;
          if (source != rowOut) std::memmove(rowOut + from, source + from, bytes);
        }
        block = end;
      }
    }
  };
  pool_->Run((height + bandRows - 1) / bandRows, band);
  return true;
}

void RendererTesting::UseRows(Renderer& renderer, const Rows& rows) {
  renderer.pool_->rows = rows;
}

bool Fill(const Canvas& canvas, uint32_t colour) {
  if (canvas.bgr == nullptr || !UsableSize(canvas.width, canvas.height)) return false;
  uint8_t bg[3];
  BackgroundBytes(colour, canvas.order, bg);
  const size_t rowBytes = RowBytes(canvas.width);
  for (int x = 0; x < canvas.width; ++x) std::memcpy(canvas.bgr + 3 * static_cast<size_t>(x), bg, 3);
  for (int y = 1; y < canvas.height; ++y) {
    std::memcpy(canvas.bgr + static_cast<size_t>(y) * rowBytes, canvas.bgr, rowBytes);
  }
  return true;
}

namespace {

Renderer& OneThread() {
  static thread_local Renderer renderer(1);
  return renderer;
}

}  // namespace

bool RenderWindow(const PreparedPicture& picture, const Window& window, const FrameGeometry& frame,
                  uint32_t background, const Canvas& canvas) {
  return OneThread().RenderWindow(picture, window, frame, background, canvas);
}

bool Blend(PictureView a, PictureView b, int k, int n, const Canvas& out) {
  return OneThread().Blend(a, b, k, n, out);
}

bool MaskedBlend(PictureView a, PictureView b, const ThresholdMap& map, int k, int n, const Canvas& out) {
  return OneThread().MaskedBlend(a, b, map, k, n, out);
}

void Cover(uint8_t* bgr, const uint8_t* coverage, int count, const uint8_t colour[3], int opacity) {
  ActiveRows().cover(bgr, coverage, count, colour, opacity);
}

bool Join(PictureView a, PictureView b, int at, bool across, const Canvas& out) {
  if (a.bgr == nullptr || b.bgr == nullptr || out.bgr == nullptr || !UsableSize(out.width, out.height) ||
      a.width != out.width || b.width != out.width || a.height != out.height || b.height != out.height ||
      a.order != out.order || b.order != out.order) {
    return false;
  }
  const size_t rowBytes = RowBytes(out.width);
  auto copy = [](uint8_t* to, const uint8_t* from, size_t bytes) {
    if (to != from && bytes > 0) std::memmove(to, from, bytes);
  };
  if (across) {
    const size_t split = 3 * static_cast<size_t>(std::clamp(at, 0, out.width));
    for (int y = 0; y < out.height; ++y) {
      const size_t offset = static_cast<size_t>(y) * rowBytes;
      copy(out.bgr + offset, a.bgr + offset, split);
      copy(out.bgr + offset + split, b.bgr + offset + split, rowBytes - split);
    }
    return true;
  }
  const int split = std::clamp(at, 0, out.height);
  if (out.order == FrameOrder::kTopDownRgb) {
    const size_t fromA = static_cast<size_t>(split) * rowBytes;
    copy(out.bgr, a.bgr, fromA);
    copy(out.bgr + fromA, b.bgr + fromA, static_cast<size_t>(out.height - split) * rowBytes);
    return true;
  }
  // Rows from the top: memory holds the bottom row first.
  const size_t fromB = static_cast<size_t>(out.height - split) * rowBytes;
  copy(out.bgr, b.bgr, fromB);
  copy(out.bgr + fromB, a.bgr + fromB, static_cast<size_t>(split) * rowBytes);
  return true;
}

}  // namespace dravik::show::render
