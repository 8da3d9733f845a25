/*
 * Puts a finished show plan into words and derives the exit status from the same plan. Both
 * functions only read the options and the plan, and the text is returned for the caller to print.
 * The helpers above them format counts, times, sizes and rates.
 */
#include "dry_run.h"

#include <cstdio>

namespace cli {
namespace {

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right: 1234567 becomes 1234,567 and then 1,234,567. The index is signed so that
  // numbers of three digits or fewer skip the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string Seconds(double seconds) {
  char text[64];
  const long long whole = static_cast<long long>(seconds);
  // 3725.5 gives "3725.500 s (1:02:05.500)": whole minutes are taken off the full value, so the
  // last field keeps the fraction.
  std::snprintf(text, sizeof text, "%.3f s (%lld:%02lld:%06.3f)", seconds, whole / 3600, whole / 60 % 60,
                seconds - static_cast<double>(whole / 60 * 60));
  return text;
}

std::string BytesText(uint64_t bytes) {
  char text[64];
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (mib >= 1024.0) {
    std::snprintf(text, sizeof text, "%.2f GiB", mib / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", mib);
  }
  return text;
}

std::string RateText(dravik::show::FrameRate rate) {
  // The denominator must not be 0. 50/2 prints as 25, while 30000/1001 stays a fraction.
  if (rate.num % rate.den == 0) return std::to_string(rate.num / rate.den);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

}  // namespace

std::string PlanText(const Options& options, const dravik::show::ShowPlan& plan) {
  std::string text;
  int number = 0;
  for (const dravik::show::PlannedPicture& picture : plan.pictures) {
    text += std::to_string(++number) + "  " + picture.path + "  ";
    if (picture.header) {
      text += std::string(dravik::show::PictureKindName(picture.header->kind)) + " " +
              std::to_string(picture.header->width) + " x " + std::to_string(picture.header->height);
    } else {
      text += "cannot be read";
    }
    text += ", " + std::to_string(picture.frames) + (picture.frames == 1 ? " frame\n" : " frames\n");
  }
  const auto& spec = options.spec;
  text += "pictures: " + std::to_string(plan.pictures.size());
  if (plan.unreadable > 0) text += " (" + std::to_string(plan.unreadable) + " cannot be read)";
  text += "\nframes: " + Grouped(static_cast<uint64_t>(plan.framesTotal)) + " at " + RateText(spec.rate) +
          " frames per second\n";
  text += "running time: " + Seconds(plan.seconds) + "\n";
  if (plan.encoded) text += "output: " + spec.output + ", encoded: its size is the encoder's to tell\n";
  // With an encoder, streamBytes is the size of what goes into it, so the label changes and the
  // output line above gives no size.
  text += std::string(plan.encoded ? "into the encoder: " : "stream: ") + std::to_string(spec.frame.width) +
          " x " + std::to_string(spec.frame.height) + ", " + Grouped(plan.streamBytes) + " bytes (" +
          BytesText(plan.streamBytes) + ")" + (spec.raw ? ", raw frames\n" : "\n");
  for (const std::string& warning : plan.warnings) text += "warning: " + warning + "\n";
  if (!plan.refusal.empty()) text += "refused: " + plan.refusal + "\n";
  return text;
}

int PlanStatus(const Options& options, const dravik::show::ShowPlan& plan) {
  // A refusal outranks unreadable pictures, whatever keepGoing says.
  if (!plan.refusal.empty()) return 2;
  if (plan.unreadable == 0) return 0;
  // With keepGoing, 2 unreadable pictures of 3 give 0, but 3 of 3 fall through to 1.
  if (options.spec.keepGoing && plan.unreadable < static_cast<int>(plan.pictures.size())) return 0;
  return 1;
}

}  // namespace cli
