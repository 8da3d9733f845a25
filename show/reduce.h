// The show's own scaling of a picture to a smaller size: a separable filter
// whose support grows with the reduction, so that fine detail turns into
// even grey instead of beating into stripes.
#ifndef DRAVIK_SHOW_REDUCE_H
#define DRAVIK_SHOW_REDUCE_H

#include <cstdint>
#include <vector>

namespace dravik::show {

// The taps of one output sample: weights[0..count) for the source samples
// first..first+count-1, in fixed point summing to kReduceOne.
struct ReduceTaps {
  int first = 0;
  int count = 0;
  int offset = 0;  // index of the first weight in ReduceAxis::weights
};

constexpr int kReduceShift = 14;
constexpr int kReduceOne = 1 << kReduceShift;

struct ReduceAxis {
  std::vector<ReduceTaps> taps;
  std::vector<int16_t> weights;
  int widest = 0;  // largest count
};

// The weights that take `from` samples to `to` samples (both positive).
// Reductions filter with the reduction's kernel; enlargements interpolate
// linearly. Computed in plain double arithmetic, so every build gets the same
// weights.
ReduceAxis ReduceWeights(int from, int to);

// The weights of `count` output samples `step` source samples wide, the
// first one's left edge at source position `start` (0 is the left edge of
// source sample 0), over `from` source samples: the same kernel as
// ReduceWeights, read from a table so that a moving window's weights are
// cheap to make every frame. Fills `axis`, keeping its memory; throws
// std::bad_alloc.
void ReduceWindowWeights(double start, double step, int count, int from, ReduceAxis& axis);

// Scales a picture of B,G,R rows (rows exactly width x 3 bytes) to
// toWidth x toHeight into `out` (toWidth x 3 bytes a row). Returns false
// when its working memory cannot be had.
bool ReducePicture(const unsigned char* bgr, int width, int height, unsigned char* out, int toWidth,
                   int toHeight);

}  // namespace dravik::show

#endif
