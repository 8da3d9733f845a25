#include "motion_pictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "caption/show_text.h"
#include "faces/face_finder.h"
#include "picture/load_picture.h"
#include "reduce.h"
#include "show_stream.h"
#include "show_writer.h"

namespace dravik::show {
namespace {

// How much a motion's smallest window may enlarge a JPEG prepared at its
// target: the zoom presets' 1.2 fits, so their frames never reduce (a
// reducing window costs an order of magnitude more than an enlarging one)
// and only the zoom's far end is enlarged.
constexpr double kMaxMotionEnlargement = 1.25;

bool HasJpegName(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif";
}

// The picture reduced to width x height by the show's reduction.
Picture Reduced(const Picture& picture, int width, int height) {
  Picture out = AllocatePicture(width, height);
  if (!ReducePicture(picture.bgr.data(), picture.width, picture.height, out.bgr.data(), width, height)) {
    throw PictureMemoryError("not enough memory to reduce " + std::to_string(picture.width) + " x " +
                             std::to_string(picture.height) + " pixels for motion");
  }
  return out;
}

}  // namespace

bool SaysOutOfMemory(const render::RenderError& error) {
  return std::string(error.what()).rfind("Not enough memory", 0) == 0;
}

MotionPictures::MotionPictures(const ShowSpec& spec, const Timeline& timeline, double displayAspect,
                               HANDLE cancel, std::function<void(std::string)> warn)
    : spec_(spec),
      timeline_(timeline),
      displayAspect_(displayAspect),
      cancel_(cancel),
      warn_(std::move(warn)),
      wantsFaces_(spec.faces.value_or(true)),
      held_(spec.pictures.size()) {}

void MotionPictures::Start(unsigned threads) {
  queue_ = std::make_unique<PictureQueue<LoadedPicture>>(
      spec_.pictures.size(),
      [this](size_t index, const std::function<void(uint64_t)>& makeRoom) { return Load(index, makeRoom); },
      threads);
}

MotionPath MotionPictures::PathFor(size_t index, int width, int height) const {
  const Visible visible = timeline_.VisibleFrames(index);
  const double seconds = static_cast<double>(std::max<int64_t>(0, visible.last - visible.first + 1)) *
                         static_cast<double>(spec_.rate.den) / static_cast<double>(spec_.rate.num);
  const MotionSpec motion = spec_.pictures[index].motion.SpecOver(spec_.motion);
  // Pictures load out of order: a zoom's turn is given when it is taken.
  MotionPath path = PlanMotion(motion, width, height, displayAspect_, 0, seconds);
  if (motion.preset == Preset::kNone && !motion.start && !motion.end) {
    // A picture that does not move is placed as the fit says.
    const Size frame = spec_.frame;
    const bool fits = width <= frame.width && height <= frame.height;
    if (spec_.fit == FitMode::kStretch) {
      path.start = {0, 0, static_cast<double>(width), static_cast<double>(height)};
    } else if (spec_.fit == FitMode::kCenter && fits) {
      path.start = {(width - frame.width) / 2.0, (height - frame.height) / 2.0,
                    static_cast<double>(frame.width), static_cast<double>(frame.height)};
    }
    path.end = path.start;
  }
  return path;
}

Size MotionPictures::Needed(size_t index, Size upright) const {
  // Enough pixels for the smallest window to fill the frame.
  const MotionPath path = PathFor(index, upright.width, upright.height);
  const Window& smallest = path.start.width < path.end.width ? path.start : path.end;
  const double scale = std::max(spec_.frame.width / smallest.width, spec_.frame.height / smallest.height);
  if (scale >= 1) return upright;
  return Size{std::max(1, static_cast<int>(std::ceil(upright.width * scale))),
              std::max(1, static_cast<int>(std::ceil(upright.height * scale)))};
}

Size MotionPictures::Target(size_t index, Size upright) const {
  // Each axis on its own: a window maps to the frame's pixels, whatever
  // their shape.
  const MotionPath path = PathFor(index, upright.width, upright.height);
  const Window& smallest = path.start.width < path.end.width ? path.start : path.end;
  const Window& largest = path.start.width < path.end.width ? path.end : path.start;
  if (!(smallest.width > 0 && smallest.height > 0)) return upright;
  const double fx = spec_.frame.width / largest.width;
  const double fy = spec_.frame.height / largest.height;
  // Never less than a step of kMaxMotionEnlargement below the smallest
  // window's need, so that a long zoom keeps its detail.
  const double lx = spec_.frame.width / smallest.width / kMaxMotionEnlargement;
  const double ly = spec_.frame.height / smallest.height / kMaxMotionEnlargement;
  const double sx = std::min(1.0, std::max(fx, lx));
  const double sy = std::min(1.0, std::max(fy, ly));
  return Size{std::max(1, static_cast<int>(std::ceil(upright.width * sx))),
              std::max(1, static_cast<int>(std::ceil(upright.height * sy)))};
}

LoadedPicture MotionPictures::Load(size_t index, const std::function<void(uint64_t)>& makeRoom) const {
  if (spec_.pictures[index].caption.titleCard) {
    // The card fills the frame however its pixels are shaped.
    Picture card = TitleCardPicture(spec_, index);
    MotionPath path;
    path.start = path.end = {0, 0, static_cast<double>(card.width), static_cast<double>(card.height)};
    const int width = card.width;
    const int height = card.height;
    return LoadedPicture{
        render::Prepare(std::move(card.bgr), width, height, kMotionFrameOrder), path, {width, height}};
  }
  Size upright{0, 0};
  LoadRequest request;
  request.background = spec_.background;
  request.makeRoom = makeRoom;
  request.cancelled = [this] { return CancelSet(cancel_); };
  // Only JPEGs are reduced by their decoder: other formats are reduced below,
  // the same way in both builds (the Windows reader would scale them its own
  // way). The name decides what is only a saving.
  const bool jpeg = HasJpegName(spec_.pictures[index].path);
  request.wanted = [&](Size size) {
    upright = size;
    return jpeg ? Needed(index, size) : size;
  };
  Picture picture = LoadEntryPicture(spec_.pictures[index], request);
  if (upright.width == 0) upright = {picture.width, picture.height};
  // Faces are looked for in the pixels as decoded, before they are reduced.
  std::vector<Window> faces;
  if (wantsFaces_ && PathFor(index, upright.width, upright.height).turns != MotionPath::Turns::kNone) {
    faces = FindFaces(picture);
    const double fx = static_cast<double>(picture.width) / upright.width;
    const double fy = static_cast<double>(picture.height) / upright.height;
    for (Window& face : faces) face = {face.x / fx, face.y / fy, face.width / fx, face.height / fy};
  }
  // Far more pixels than the frames need only take memory: halve the size
  // while it stays at least the need, reduced in one step. A JPEG, which
  // its decoder reduces only in eighths, is reduced to its target.
  int reducedWidth = picture.width;
  int reducedHeight = picture.height;
  if (jpeg) {
    const Size target = Target(index, upright);
    reducedWidth = std::min(reducedWidth, target.width);
    reducedHeight = std::min(reducedHeight, target.height);
  } else {
    const Size needed = Needed(index, upright);
    while (reducedWidth >= 2 * needed.width && reducedHeight >= 2 * needed.height) {
      reducedWidth /= 2;
      reducedHeight /= 2;
    }
  }
  if (reducedWidth != picture.width || reducedHeight != picture.height)
    picture = Reduced(picture, reducedWidth, reducedHeight);
  if (auto refusal = WindowRefusal(spec_.pictures[index].motion.SpecOver(spec_.motion), upright.width,
                                   upright.height, displayAspect_)) {
    throw PictureError(*refusal);
  }
  MotionPath path = PathFor(index, upright.width, upright.height);
  // The decoder may have reduced the picture, and so may the halving:
  // windows follow.
  const double sx = static_cast<double>(picture.width) / upright.width;
  const double sy = static_cast<double>(picture.height) / upright.height;
  path = TowardsFaces(path, faces, upright.width, upright.height, displayAspect_);
  // The place stays in the upright size: a reduced decode's rounded size
  // would move its edges by a part of a row.
  for (Window* w : {&path.start, &path.end}) *w = {w->x * sx, w->y * sy, w->width * sx, w->height * sy};
  const int width = picture.width;
  const int height = picture.height;
  try {
    return LoadedPicture{render::Prepare(std::move(picture.bgr), width, height, kMotionFrameOrder), path,
                         upright};
  } catch (const render::RenderError& error) {
    if (SaysOutOfMemory(error)) {
      throw PictureMemoryError("not enough memory to prepare " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels for motion");
    }
    throw PictureError(error.what());
  }
}

bool MotionPictures::TakeUpTo(int index) {
  while (taken_ <= index) {
    const int i = taken_++;
    try {
      held_[i] = queue_->Take();
      MotionPath& path = held_[i]->path;
      path = path.OnTurn(turns_[static_cast<size_t>(path.turns)]++);
      ++read_;
    } catch (const PictureError& error) {
      const std::string& path = spec_.pictures[i].path;
      const Unread unread = OnUnread(spec_, cancel_, path, error, warn_);
      if (unread == Unread::kCancelled) return false;
      if (unread == Unread::kStops) {
        failure_ = path + ": " + error.what();
        failureIsMemory_ = dynamic_cast<const PictureMemoryError*>(&error) != nullptr;
        return false;
      }
      // Its frames show the background, so the others keep their times.
      held_[i] = LoadedPicture{};
    }
  }
  return true;
}

void MotionPictures::Release(int before) {
  for (int i = 0; i < before; ++i) held_[i].reset();
}

bool MotionPictures::Moves(int picture) const {
  return picture != kBackground && held_[picture] && !held_[picture]->prepared.empty() &&
         held_[picture]->path.Moves();
}

}  // namespace dravik::show
