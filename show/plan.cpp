/*
 * Works out what a show would hold from picture headers alone, writing no output. The show is
 * first scaled if a length is given; its durations become frame counts, and one pass over the
 * pictures then reads each header, gathers warnings and adds up the frames. Running time and
 * stream size follow from that total. Trouble with a single picture ends up as a warning, while a
 * show that is too long sets the refusal, so callers must look at that before using the totals.
 */
#include "plan.h"

#include <cmath>
#include <string>

#include "encode/settings.h"
#include "picture/picture.h"
#include "show_writer.h"

namespace dravik::show {
namespace {

std::string RateText(FrameRate rate) {
  // 25/1 reads as 25, while 30000/1001 stays a fraction.
  if (rate.num % rate.den == 0) return std::to_string(rate.num / rate.den);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string SecondsText(int64_t micros) {
  std::string text = std::to_string(micros / kMicrosPerSecond);
  const int64_t fraction = micros % kMicrosPerSecond;
  if (fraction == 0) return text;
  // Adding a whole second keeps the fraction's leading zeros: 50000 becomes 1050000, then 050000,
  // then 05 once the trailing zeros go.
  std::string digits = std::to_string(kMicrosPerSecond + fraction).substr(1);
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::string WindowText(const WindowSpec& w) {
  auto number = [](double v) { return std::to_string(static_cast<long long>(std::llround(v))); };
  return number(w.width) + "x" + number(w.height) + "+" + number(w.x) + "+" + number(w.y);
}

// A window given in picture pixels whose rectangle, grown to the display
// shape, reaches past the picture.
void CheckWindow(const std::optional<WindowSpec>& window, const char* which, const PlannedPicture& picture,
                 double displayAspect, std::vector<std::string>& warnings) {
  if (!window || window->kind != WindowSpec::Kind::kPixels) return;
  // The header is used without a test, so callers must pass only pictures whose header was read.
  const int width = picture.header->width, height = picture.header->height;
  const Window shown = ResolveWindow(*window, width, height, displayAspect);
  constexpr double kSlack = 0.5;  // growing to the display shape rounds
  if (shown.x < -kSlack || shown.y < -kSlack || shown.x + shown.width > width + kSlack ||
      shown.y + shown.height > height + kSlack) {
    warnings.push_back(picture.path + ": the " + which + " window " + WindowText(*window) +
                       " reaches outside the picture (" + std::to_string(width) + " x " +
                       std::to_string(height) + "); that part shows the background");
  }
}

}  // namespace

ShowPlan PlanShow(const ShowSpec& asked) {
  ShowPlan plan;
  plan.encoded = asked.output != "-" && HasEncodedExtension(asked.output);
  if (asked.fitToAudio) {
    plan.warnings.push_back(
        "the show is fitted to its music, which a dry run does not read: the times are "
        "the pictures' own");
  }
  // The show as it would be written: scaled to its length when one is given.
  std::optional<ShowSpec> scaled;
  if (asked.lengthMicros) {
    scaled = ScaledShow(asked, *asked.lengthMicros);
    if (!scaled) {
      plan.refusal = "the show is too long (at most " +
                     std::to_string(kMaxDurationMicros / kMicrosPerSecond) + " seconds)";
      // Leaves before any picture is listed; the refusal further down still lets the loop run.
      return plan;
    }
  }
  // Everything below must use spec, not asked, or the counts would miss the scaling.
  const ShowSpec& spec = scaled ? *scaled : asked;
  std::vector<int64_t> durations;
  for (const PictureEntry& entry : spec.pictures) {
    durations.push_back(entry.durationMicros.value_or(spec.defaultDurationMicros));
  }
  const auto counts = FrameCounts(durations, spec.rate);
  if (!counts) {
    // No return here: the loop still reads the headers, so unreadable files are reported too, with
    // every frame count at 0.
    plan.refusal = "the show is too long (at most " + std::to_string(kMaxDurationMicros / kMicrosPerSecond) +
                   " seconds)";
  }
  // A 720 x 480 frame with 40:33 pixels gives 720 x 40/33 / 480, about 1.82.
  const double displayAspect =
      static_cast<double>(spec.frame.width) * PixelAspect(spec.sampleAspect) / spec.frame.height;
  for (size_t i = 0; i < spec.pictures.size(); ++i) {
    PlannedPicture picture;
    picture.path = spec.pictures[i].path;
    picture.durationMicros = durations[i];
    picture.frames = counts ? (*counts)[i] : 0;
    try {
      picture.header = ReadPictureHeader(picture.path);
    } catch (const PictureError& error) {
      picture.error = error.what();
    }
    // Without counts the zero means unknown, not dropped, so no warning is due.
    if (counts && picture.frames == 0) {
      plan.warnings.push_back(picture.path + " gets no frame: " + SecondsText(durations[i]) +
                              " s ends within the frame before it at " + RateText(spec.rate) +
                              " frames per second");
    }
    if (picture.header) {
      const MotionSpec wanted = spec.pictures[i].motion.SpecOver(spec.motion);
      CheckWindow(wanted.start, "start", picture, displayAspect, plan.warnings);
      CheckWindow(wanted.end, "end", picture, displayAspect, plan.warnings);
    } else {
      ++plan.unreadable;
      plan.warnings.push_back(picture.path + " cannot be read: " + picture.error);
    }
    plan.framesTotal += picture.frames;
    plan.pictures.push_back(std::move(picture));
  }
  // 300 frames at 30000/1001 give 300 x 1001 / 30000 = 10.01 seconds.
  plan.seconds = static_cast<double>(plan.framesTotal) * static_cast<double>(spec.rate.den) /
                 static_cast<double>(spec.rate.num);
  plan.streamBytes = StreamHeaderText(spec).size() +
                     static_cast<uint64_t>(plan.framesTotal) * static_cast<uint64_t>(StreamRecordBytes(spec));
  return plan;
}

}  // namespace dravik::show
