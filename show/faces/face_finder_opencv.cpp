#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "face_finder.h"

namespace dravik::show {
namespace {

// A classifier serves one thread at a time: those loaded wait in a pool for
// the next detection, so that each is read once (a tenth of a second).
class Detectors {
 public:
  // Null when the cascade cannot be read.
  std::unique_ptr<cv::CascadeClassifier> Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<cv::CascadeClassifier> detector = std::move(idle_.back());
        idle_.pop_back();
        return detector;
      }
    }
    auto loaded = std::make_unique<cv::CascadeClassifier>();
    try {
      if (!loaded->load(DRAVIK_FACE_CASCADE)) loaded.reset();
    } catch (const cv::Exception&) {
      loaded.reset();
    }
    return loaded;
  }
  void Give(std::unique_ptr<cv::CascadeClassifier> detector) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(detector));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<cv::CascadeClassifier>> idle_;
};

Detectors& Pool() {
  static Detectors pool;
  return pool;
}

// The picture's luma, the top row first.
cv::Mat Luma(const Picture& picture) {
  cv::Mat luma(picture.height, picture.width, CV_8UC1);
  const size_t row = static_cast<size_t>(picture.width) * 3;
  for (int y = 0; y < picture.height; ++y) {
    // Rows are stored bottom first.
    const unsigned char* p = picture.bgr.data() + static_cast<size_t>(picture.height - 1 - y) * row;
    unsigned char* out = luma.ptr<unsigned char>(y);
    for (int x = 0; x < picture.width; ++x, p += 3) {
      out[x] = static_cast<unsigned char>((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
    }
  }
  return luma;
}

}  // namespace

bool FindsFaces() {
  std::unique_ptr<cv::CascadeClassifier> detector = Pool().Take();
  if (!detector) return false;
  Pool().Give(std::move(detector));
  return true;
}

std::string NoFacesReason() {
  return std::string("this build finds no faces: its face detector ") + DRAVIK_FACE_CASCADE +
         " cannot be read (opencv-data)";
}

std::vector<Window> FindFaces(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  std::unique_ptr<cv::CascadeClassifier> detector = Pool().Take();
  if (!detector) return {};
  const int longer = std::max(picture.width, picture.height);
  const double scale = std::min(1.0, static_cast<double>(kFaceSearchSide) / longer);
  std::vector<cv::Rect> found;
  try {
    cv::Mat luma;
    cv::resize(Luma(picture), luma, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::equalizeHist(luma, luma);
    // Faces from 20 pixels: the default frontal cascade missed the test
    // photograph's face below about 80, this one finds it from 45.
    detector->detectMultiScale(luma, found, 1.1, 4, 0, cv::Size(20, 20));
  } catch (const cv::Exception&) {
    found.clear();
  }
  Pool().Give(std::move(detector));
  std::vector<Window> faces;
  for (const cv::Rect& r : found) {
    faces.push_back({r.x / scale, r.y / scale, r.width / scale, r.height / scale});
  }
  return faces;
}

}  // namespace dravik::show
