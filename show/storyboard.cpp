/*
 * Builds the proof sheet in memory and writes it as one PNG. WriteStoryboard drops the pictures
 * that get no frame and hands the rest to WriteSheet, which makes its refusals first and then
 * takes the pictures from a queue in show order. FrameMaker turns each into the stream's I420
 * frame, which is converted back to BGR and reduced to a thumbnail, or in transitions mode blended
 * with the frame before it. Thumbnails are collected first and laid out by PlanStoryboard once
 * their number is known, because unreadable pictures may fall out on the way. The file is opened
 * only after the whole sheet is encoded, so a failure or cancel before that leaves nothing
 * written.
 */
#include "storyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "caption/show_text.h"
#include "caption/text_painter.h"
#include "dravik_display.h"
#include "error_text.h"
#include "motion_show.h"
#include "output.h"
#include "picture/grey_map.h"
#include "picture_queue.h"
#include "reduce.h"
#include "sheet_png.h"
#include "show_stream.h"
#include "show_writer.h"

namespace dravik::show {
namespace {

// The largest sheet: 256 MiB of pixels.
constexpr int64_t kMaxSheetBytes = int64_t{256} << 20;

// Passes no writer to ShowEnded, since a storyboard has no stream whose frames could be counted.
ShowResult Ended(ShowStatus status, std::string message, int picturesRead) {
  return ShowEnded(status, std::move(message), nullptr, picturesRead);
}

// The frame the stream carries for a picture: the writer's own fitting and
// conversion, through a writer for raw output that is never asked for a
// copy. Its handle is never written to; an event is a handle both systems
// make without touching a file.
class FrameMaker {
 public:
  explicit FrameMaker(const ShowSpec& spec) : writer_(0), frame_(spec.frame) {
    HANDLE placeholder = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DravikStreamFormat format = StreamFormat(spec.frame, FrameRate{25, 1});
    // The order of the tests matters: without an event the writer is never opened. Once the stream
    // is open its handle belongs to the writer, and the destructor lets CloseFile release it; when
    // opening fails, the constructor closes the event itself. Each path therefore closes it once.
    open_ = placeholder != nullptr && writer_.InitYUVStream(placeholder, &format, spec.background) == 1;
    if (!open_ && placeholder != nullptr) CloseHandle(placeholder);
  }
  ~FrameMaker() {
    if (open_) writer_.CloseFile();
  }
  // A copy would close the same writer handle a second time.
  FrameMaker(const FrameMaker&) = delete;
  FrameMaker& operator=(const FrameMaker&) = delete;

  bool Open() const { return open_; }

  // The picture's I420 frame, valid until the next call.
  const unsigned char* Frame(const FittedPicture& picture) {
    // A repeat count of 0 converts the picture into the writer's own buffer and appends nothing.
    // Any result but 1 becomes null, which WriteSheet reports as a lack of memory.
    if (writer_.AppendFrame(picture.Pixels(), picture.size.width, picture.size.height, 0, nullptr) != 1) {
      return nullptr;
    }
    return writer_.m_pFrame;
  }

 private:
  CDravik writer_;
  Size frame_;
  bool open_ = false;
};

// The frame reduced to width x height by the show's reduction, into rows
// of exactly width pixels at out. False when its memory cannot be had.
bool Thumbnail(const std::vector<unsigned char>& bgr, Size frame, int width, int height, unsigned char* out) {
  return ReducePicture(bgr.data(), frame.width, frame.height, out, width, height);
}

// Returns the reason for a failure, or what Commit returns; the caller takes an empty result as
// success. Commit is reached only after every byte is written and the handle has closed without
// error.
std::optional<std::string> WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::optional<Output> output;
  try {
    output.emplace(Output::Open(path));
  } catch (const OutputError& error) {
    return std::string(error.what());
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // WriteFile counts in a DWORD, so the bytes go out in pieces of at most 16 MiB: 40 MiB are
    // written as 16, 16 and 8. A piece written short counts as a failure and ends the loop.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, size_t{1} << 24));
    DWORD written = 0;
    ok = WriteFile(output->Handle(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  // The error text is fetched before CloseHandle, which may replace the thread's last error.
  const std::string reason = ok ? std::string() : LastErrorText();
  // A close that fails after good writes is a failure too, as data may be lost there. After a
  // failed write the earlier reason is reported instead.
  if (!CloseHandle(output->Handle()) && ok) {
    return "cannot write " + path + ": " + LastErrorText() + output->FailureNote();
  }
  if (!ok) return "cannot write " + path + ": " + reason + output->FailureNote();
  return output->Commit();
}

// spec: the pictures that get frames; given: all of them.
ShowResult WriteSheet(const ShowSpec& spec, const ShowSpec& given, const StoryboardSpec& board, HANDLE cancel,
                      ShowObserver& observer);

}  // namespace

// Tries every column count from 1 to the number of thumbnails and keeps the one whose sheet comes
// nearest to 4:3. The thumbnail size does not depend on the count, which lets WriteSheet reduce
// pictures before it knows how many there will be.
StoryboardLayout PlanStoryboard(int thumbnails, int thumbWidth, Size frame, double pixelAspect) {
  StoryboardLayout layout{};
  layout.thumbWidth = thumbWidth;
  // The pixel aspect widens the frame to its displayed shape: 720 x 576 at 16/15 displays as 768 x
  // 576, so a width of 160 gives a height of 120. A very wide frame still gets one row.
  layout.thumbHeight =
      std::max(1, static_cast<int>(std::lround(thumbWidth * static_cast<double>(frame.height) /
                                               (frame.width * pixelAspect))));
  // No thumbnails are planned as one, so the loop runs at least once and columns, by which X and Y
  // divide, is never 0.
  const int count = std::max(thumbnails, 1);
  double best = 0;
  for (int columns = 1; columns <= count; ++columns) {
    // Rounded up, so a last row that is only partly filled still counts: 12 thumbnails in 5
    // columns take 3 rows.
    const int rows = (count + columns - 1) / columns;
    const double width = kStoryboardGap + columns * static_cast<double>(thumbWidth + kStoryboardGap);
    const double height = kStoryboardGap + rows * static_cast<double>(layout.thumbHeight + kStoryboardGap);
    // The logarithm weighs too wide and too tall alike: twice 4:3 and half of it miss by the same
    // amount. For 12 thumbnails of 160 x 90, 3 columns give 496 x 380 and a miss of about 0.02,
    // while 4 columns give 660 x 286 and about 0.55, so 3 win.
    const double miss = std::fabs(std::log(width / height / (4.0 / 3.0)));
    // The first column count is taken whatever its miss, as best has no meaning before it. On a
    // tie the smaller count stays.
    if (columns == 1 || miss < best) {
      best = miss;
      layout.columns = columns;
      layout.rows = rows;
    }
  }
  layout.sheetWidth = kStoryboardGap + layout.columns * (thumbWidth + kStoryboardGap);
  layout.sheetHeight = kStoryboardGap + layout.rows * (layout.thumbHeight + kStoryboardGap);
  return layout;
}

ShowResult WriteStoryboard(const ShowSpec& given, const StoryboardSpec& board, HANDLE cancel,
                           ShowObserver& observer) {
  // Pictures that get no frame are not in the stream, nor on the sheet.
  const auto counts = ShowFrameCounts(given);
  // Without counts the copy keeps all pictures. With them, indexes into spec and given differ
  // after the first picture dropped, so the warning uses given and WriteSheet's loops use spec.
  ShowSpec spec = given;
  if (counts) {
    spec.pictures.clear();
    for (size_t i = 0; i < counts->size(); ++i) {
      if ((*counts)[i] > 0) {
        spec.pictures.push_back(given.pictures[i]);
      } else {
        observer.OnWarning(NoFrameWarning(given, i));
      }
    }
  }
  // Running out of memory anywhere in WriteSheet ends in the shared message below the handlers. A
  // system_error is treated the same only when a thread could not be started for want of
  // resources; others pass on to the caller.
  try {
    return WriteSheet(spec, given, board, cancel, observer);
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error& error) {  // threads that cannot be started
    if (error.code() != std::errc::resource_unavailable_try_again) throw;
  }
  return Ended(ShowStatus::kFailed,
               "not enough memory for the storyboard of frames of " + std::to_string(spec.frame.width) +
                   " x " + std::to_string(spec.frame.height) + " pixels (nothing written)",
               0);
}

namespace {

ShowResult WriteSheet(const ShowSpec& spec, const ShowSpec& given, const StoryboardSpec& board, HANDLE cancel,
                      ShowObserver& observer) {
  if (board.path == "-")
    return Ended(ShowStatus::kRefused, "give the storyboard a file name, as sheet.png", 0);
  std::vector<std::string> inputs;
  // Checked against given, not spec: a picture that gets no frame is still a file of the user's
  // that the sheet must not replace. Title cards are left out of the comparison.
  for (const PictureEntry& entry : given.pictures) {
    if (!entry.caption.titleCard) inputs.push_back(entry.path);
  }
  if (auto input = InputAtOutput(board.path, inputs)) {
    return Ended(ShowStatus::kRefused,
                 "the storyboard " + board.path + " is the picture " + *input + ": give it a file of its own",
                 0);
  }
  if (auto list = InputAtOutput(board.path, spec.listFiles)) {
    return Ended(
        ShowStatus::kRefused,
        "the storyboard " + board.path + " is the list file " + *list + ": give it a file of its own", 0);
  }
  // The plain comparison catches equal names by itself, whatever InputAtOutput finds. An output of
  // "-" is no file and cannot clash.
  if (spec.output != "-" && (board.path == spec.output || InputAtOutput(board.path, {spec.output}))) {
    return Ended(ShowStatus::kRefused,
                 "the storyboard " + board.path + " is the stream's output: give it a file of its own", 0);
  }
  // A name without an extension is accepted as it stands.
  const std::string extension = ExtensionOf(board.path);
  if (!extension.empty() && extension != "png") {
    return Ended(ShowStatus::kRefused,
                 "the storyboard " + board.path + " must be a .png file: give it a name as sheet.png", 0);
  }
  // The sheet of every picture bounds the thumbnails' memory as well.
  const StoryboardLayout largest = PlanStoryboard(static_cast<int>(spec.pictures.size()), board.width,
                                                  spec.frame, PixelAspect(spec.sampleAspect));
  // Three bytes a pixel, multiplied in 64 bits so that large sides cannot overflow an int before
  // the comparison. The test comes before any picture is taken from the queue.
  if (int64_t{3} * largest.sheetWidth * largest.sheetHeight > kMaxSheetBytes) {
    return Ended(ShowStatus::kRefused,
                 "the storyboard would be " + std::to_string(largest.sheetWidth) + " x " +
                     std::to_string(largest.sheetHeight) + " pixels: give a smaller --storyboard-width",
                 0);
  }
  if (auto refusal = TextRefusal(spec)) return Ended(ShowStatus::kRefused, *refusal, 0);
  if (auto unreadable = UnreadablePicture(spec)) return Ended(ShowStatus::kFailed, *unreadable, 0);
  std::optional<ShowText> text;
  if (HasText(spec)) {
    try {
      // Text that cannot be set up is a refusal here, while a CaptionError inside the picture loop
      // ends the show as failed.
      text.emplace(spec, [&observer](const std::string& warning) { observer.OnWarning(warning); });
    } catch (const CaptionError& error) {
      return Ended(ShowStatus::kRefused, error.what(), 0);
    }
  }
  FrameMaker maker(spec);
  if (!maker.Open()) {
    return Ended(ShowStatus::kFailed,
                 "not enough memory for frames of " + std::to_string(spec.frame.width) + " x " +
                     std::to_string(spec.frame.height) + " pixels",
                 0);
  }
  const int pictures = static_cast<int>(spec.pictures.size());
  const Size frame = spec.frame;
  std::vector<unsigned char> bgr(static_cast<size_t>(frame.width) * frame.height * 3);
  // Thumbnails as they come, placed once their count is known.
  const StoryboardLayout one = PlanStoryboard(1, board.width, frame, PixelAspect(spec.sampleAspect));
  const size_t thumbBytes = size_t{3} * one.thumbWidth * one.thumbHeight;
  std::vector<std::vector<unsigned char>> thumbs;
  std::vector<int> thumbPictures;  // the picture of each thumbnail
  const std::vector<Change> changes = ResolveChanges(spec);
  // A luma map that cannot be read is refused before anything, as the stream refuses it.
  for (size_t i = 1; board.transitions && i < changes.size(); ++i) {
    // A change that takes no time is a cut and needs no map.
    if (changes[i].transition != Transition::kLuma || ChangeMicros(spec, i) <= 0) continue;
    if (changes[i].lumaPath.empty()) {
      return Ended(ShowStatus::kRefused,
                   "the transition luma needs a grey picture: give luma=FILE (or --luma FILE)", 0);
    }
    try {
      // The map is read only to learn whether it can be; the result is dropped.
      ReadGreyMap(changes[i].lumaPath);
    } catch (const PictureError& error) {
      return Ended(ShowStatus::kRefused, "luma map " + changes[i].lumaPath + ": " + error.what(), 0);
    }
  }
  std::vector<unsigned char> before;  // the frame of the picture before, for a change
  int beforePicture = -1;
  std::vector<unsigned char> middle(bgr.size());
  PictureQueue<FittedPicture> queue = ShowPictureQueue(spec, cancel);
  int picturesRead = 0;
  for (int i = 0; i < pictures; ++i) {
    if (CancelSet(cancel)) break;
    const std::string& path = spec.pictures[i].path;
    try {
      // Pictures are matched to index i by order alone, so each turn of the loop must take exactly
      // one. One that throws is not counted as read.
      FittedPicture picture = queue.Take();
      ++picturesRead;
      if (text) picture = text->Framed(std::move(picture), i);
      const unsigned char* i420 = maker.Frame(picture);
      if (i420 == nullptr)
        return Ended(ShowStatus::kFailed, "not enough memory to fit " + path, picturesRead);
      // I420 holds the luma plane, then two chroma planes of a quarter its size each. For 640 x
      // 480 luma takes 307200 bytes, so the chroma planes start at 307200 and 384000.
      const int64_t luma = int64_t{frame.width} * frame.height;
      DravikI420ToBgr24(i420, frame.width, i420 + luma, frame.width / 2, i420 + luma + luma / 4,
                        frame.width / 2, frame.width, frame.height, bgr.data(), 3 * frame.width);
      if (board.transitions) {
        // A picture skipped leaves no change on either side of it.
        if (beforePicture == i - 1 && ChangeMicros(spec, static_cast<size_t>(i)) > 0) {
          MiddleOfChange(spec, changes[static_cast<size_t>(i)], before.data(), bgr.data(), middle.data());
          thumbs.emplace_back(thumbBytes);
          thumbPictures.push_back(i);
          if (!Thumbnail(middle, frame, one.thumbWidth, one.thumbHeight, thumbs.back().data())) {
            return Ended(ShowStatus::kFailed, "not enough memory to reduce the change into " + path,
                         picturesRead);
          }
        }
        before = bgr;
        // Set only for a picture that was read. If picture 1 is skipped, picture 2 finds 0 here
        // instead of 1 and gets no thumbnail for its change.
        beforePicture = i;
        continue;
      }
      thumbs.emplace_back(thumbBytes);
      // Grows together with thumbs, so entry t of both belongs to the same thumbnail; the marks
      // below rely on it.
      thumbPictures.push_back(i);
      if (!Thumbnail(bgr, frame, one.thumbWidth, one.thumbHeight, thumbs.back().data())) {
        return Ended(ShowStatus::kFailed, "not enough memory to reduce " + path, picturesRead);
      }
    } catch (const CaptionError& error) {
      return Ended(ShowStatus::kFailed, error.what(), picturesRead);
    } catch (const PictureError& error) {
      // OnUnread decides whether the show goes on. If it neither stops nor is cancelled, the loop
      // moves to the next picture and this one leaves no thumbnail.
      const Unread unread = OnUnread(spec, cancel, path, error,
                                     [&](const std::string& warning) { observer.OnWarning(warning); });
      if (unread == Unread::kCancelled) break;
      if (unread == Unread::kStops) {
        const bool memory = dynamic_cast<const PictureMemoryError*>(&error) != nullptr;
        return Ended(ShowStatus::kFailed, path + ": " + error.what() + (memory ? " (nothing written)" : ""),
                     picturesRead);
      }
    }
  }
  // Reached by both breaks and also when cancel comes during the last picture. The event must
  // still be set here for a break to be reported as cancelled.
  if (CancelSet(cancel)) {
    return Ended(ShowStatus::kCancelled, "cancelled before the storyboard was written", picturesRead);
  }
  if (thumbs.empty()) {
    return Ended(ShowStatus::kFailed,
                 board.transitions && picturesRead > 0 ? "the show has no transition to show"
                                                       : "no picture could be read",
                 picturesRead);
  }

  const int count = static_cast<int>(thumbs.size());
  // Planned again for the thumbnails that were really made, so skipped pictures leave no holes.
  const StoryboardLayout layout = PlanStoryboard(count, board.width, frame, PixelAspect(spec.sampleAspect));
  std::vector<unsigned char> sheet(size_t{3} * layout.sheetWidth * layout.sheetHeight);
  // The colour constants are 0x00BBGGRR and the sheet is stored blue first, like the thumbnails,
  // so the highest of the three bytes goes first.
  for (size_t p = 0; p < sheet.size(); p += 3) {
    sheet[p] = static_cast<unsigned char>(kStoryboardColour >> 16);
    sheet[p + 1] = static_cast<unsigned char>(kStoryboardColour >> 8);
    sheet[p + 2] = static_cast<unsigned char>(kStoryboardColour);
  }
  const size_t sheetStep = size_t{3} * layout.sheetWidth;
  for (int t = 0; t < count; ++t) {
    const size_t rowBytes = size_t{3} * layout.thumbWidth;
    for (int y = 0; y < layout.thumbHeight; ++y) {
      // In a 496 x 380 sheet of 160 x 90 thumbnails in 3 columns, thumbnail 4 lies in column 1,
      // row 1, at X 168 and Y 98. Its first row starts at byte 98 * 1488 + 504 = 146328.
      std::memcpy(&sheet[(layout.Y(t) + static_cast<size_t>(y)) * sheetStep + size_t{3} * layout.X(t)],
                  &thumbs[t][y * rowBytes], rowBytes);
    }
  }
  // A transition into a picture: a bar in the gap before its thumbnail.
  for (int t = 0; t < count && !board.transitions; ++t) {
    // Looks up the picture's index in spec, as t falls behind it once a picture has been skipped.
    if (ChangeMicros(spec, static_cast<size_t>(thumbPictures[t])) <= 0) continue;
    // The bar spans the middle half of the height: for 90 rows, 22 are left free above and below
    // and 46 are marked.
    const int top = layout.Y(t) + layout.thumbHeight / 4;
    const int bottom = layout.Y(t) + layout.thumbHeight - layout.thumbHeight / 4;
    for (int y = top; y < bottom; ++y) {
      // Of the 4 gap pixels the middle two are coloured, leaving one of background on each side.
      // In the first column the bar falls in the sheet's left margin, at x 1 and 2.
      for (int x = layout.X(t) - kStoryboardGap + 1; x < layout.X(t) - 1; ++x) {
        unsigned char* p = &sheet[static_cast<size_t>(y) * sheetStep + size_t{3} * x];
        p[0] = static_cast<unsigned char>(kStoryboardMarkColour >> 16);
        p[1] = static_cast<unsigned char>(kStoryboardMarkColour >> 8);
        p[2] = static_cast<unsigned char>(kStoryboardMarkColour);
      }
    }
  }
  std::vector<unsigned char> png;
  try {
    png = EncodePng(layout.sheetWidth, layout.sheetHeight, sheet.data());
  } catch (const EncodeError& error) {
    return Ended(ShowStatus::kFailed, "storyboard " + board.path + ": " + error.what(), picturesRead);
  }
  if (auto failure = WriteFileBytes(board.path, png))
    return Ended(ShowStatus::kFailed, *failure, picturesRead);
  return Ended(ShowStatus::kFinished, {}, picturesRead);
}

}  // namespace

}  // namespace dravik::show
