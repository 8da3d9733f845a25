// The show's C door: the settings parsed as the command line parses them,
// the show written by the engine's RunShow, as the program writes it.
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dravik_show_c.h"
#include "folders.h"
#include "list_file.h"
#include "options.h"
#include "show/encode/encoder.h"
#include "show/picture/file_bytes.h"
#include "show/show.h"

// The added count rises with each successful add, of a file or of pixels, and numbers the latter
// in messages: after two files, the next pixels are "picture 3".
struct dravik_show {
  cli::Options options;  // the settings; the pictures added go into options.spec
  int added = 0;
  std::string warnings;  // of the last write, one a line
};

namespace {

using dravik::show::ShowResult;
using dravik::show::ShowStatus;

// One per thread, so a caller reads the text of its own last failure. Success doesn't clear it;
// the returned code tells whether it applies.
thread_local std::string lastError;

int32_t Failed(int32_t code, std::string text) {
  lastError = std::move(text);
  return code;
}

// No exception leaves the door; each one is a code and its text.
template <typename Body>
int32_t Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Failed(DRAVIK_ERROR_NO_MEMORY, "not enough memory");
  } catch (const std::exception& error) {
    // Copying the text can itself run out of memory. Then the code goes back alone, and lastError
    // may still hold an earlier text.
    try {
      return Failed(DRAVIK_ERROR_INTERNAL, error.what());
    } catch (...) {
      return DRAVIK_ERROR_INTERNAL;
    }
  } catch (...) {
    return DRAVIK_ERROR_INTERNAL;
  }
}

std::string ReadListFile(const std::string& path) {
  const std::vector<unsigned char> bytes = dravik::show::ReadAnyFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Parses the settings before touching the show, so a refused picture leaves it as it was. For a
// file, pixels is null and path names it; for host pixels, path is only the made-up name.
int32_t AddEntry(dravik_show* show, const std::string& path, const char* settings, const std::string& where,
                 std::shared_ptr<const dravik::show::Picture> pixels) {
  dravik::show::PictureEntry entry;
  try {
    entry = cli::ParsePictureSettings(path, settings ? settings : "", where);
  } catch (const cli::DurationError& error) {
    return Failed(DRAVIK_ERROR_REFUSED, error.what());
  } catch (const cli::ListError& error) {
    return Failed(DRAVIK_ERROR_REFUSED, error.what());
  }
  entry.pixels = std::move(pixels);
  show->options.spec.pictures.push_back(std::move(entry));
  ++show->added;
  return DRAVIK_OK;
}

// Host pixels into the engine's picture: B,G,R, bottom row first, packed.
dravik::show::Picture Copied(const uint8_t* pixels, int32_t width, int32_t height, size_t step, bool rgb,
                             bool topDown) {
  // The caller has checked that width and height are positive, that step covers a row and that the
  // buffer is long enough; nothing is checked again here.
  dravik::show::Picture picture = dravik::show::AllocatePicture(width, height);
  const size_t row = size_t{3} * static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    // The result starts with the bottom row, so a top-down source is read backwards: with 4 rows,
    // row 0 comes from host row 3. A bottom-up source keeps its order.
    const int32_t stored = topDown ? height - 1 - y : y;
    const uint8_t* from = pixels + static_cast<size_t>(stored) * step;
    unsigned char* to = picture.bgr.data() + static_cast<size_t>(y) * row;
    if (!rgb) {
      // Copies only the row's pixels; padding between host rows is left behind, as the result is
      // packed.
      std::memcpy(to, from, row);
      continue;
    }
    for (size_t x = 0; x < row; x += 3) {
      // Exchanges red and blue: 10, 20, 30 becomes 30, 20, 10.
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
    }
  }
  return picture;
}

// The program's show as it is written to output: folders expanded, in the
// order, shuffle and repeats asked for, then the title cards. Throws
// UsageError and FolderError.
dravik::show::ShowSpec ShowFor(const dravik_show* show, const std::string& output) {
  // Works on a copy, so expanded folders and title cards don't pile up in the show, and it can be
  // written again or given more pictures. Host pixels are shared through their pointers, not
  // duplicated.
  cli::Options options = show->options;
  options.spec.output = output;
  cli::ExpandPictures(options);
  return cli::CompleteShow(options);
}

// Passes progress on to the host's callback, which may be null, and gathers the warnings one a
// line. Write moves them into the show once RunShow is done.
class ProgressObserver : public dravik::show::ShowObserver {
 public:
  ProgressObserver(dravik_show_progress progress, void* context) : progress_(progress), context_(context) {}
  void OnProgress(const dravik::show::ShowProgress& state, bool final) override {
    (void) final;
    if (progress_) progress_(state.framesWritten, state.framesTotal, context_);
  }
  void OnWarning(const std::string& text) override { warnings += text + "\n"; }

  std::string warnings;

 private:
  dravik_show_progress progress_;
  void* context_;
};

// Turns the engine's result into a code and keeps its message for dravik_show_last_error. Only
// kFailed leaves the switch, to be split into memory and output failures below.
int32_t Written(const ShowResult& result) {
  switch (result.status) {
    case ShowStatus::kFinished:
      return DRAVIK_OK;
    case ShowStatus::kCancelled:
      return Failed(DRAVIK_SHOW_CANCELLED, result.message);
    case ShowStatus::kRefused:
      return Failed(DRAVIK_ERROR_REFUSED, result.message);
    case ShowStatus::kFailed:
      break;
  }
  // 17 is the length of "not enough memory", so a message that goes on after those words matches
  // too. The test depends on the engine's wording: any other text is reported as an I/O error.
  if (result.message.compare(0, 17, "not enough memory") == 0) {
    return Failed(DRAVIK_ERROR_NO_MEMORY, result.message);
  }
  return Failed(DRAVIK_ERROR_IO, result.message);
}

int32_t Write(dravik_show* show, dravik::show::ShowSpec spec, dravik_show_progress progress, void* context,
              dravik_event* cancel) {
  ProgressObserver observer(progress, context);
  const ShowResult result = dravik::show::RunShow(spec, reinterpret_cast<HANDLE>(cancel), observer);
  // Stored before the status is looked at, so the warnings of a cancelled or failed show can be
  // read as well.
  show->warnings = std::move(observer.warnings);
  return Written(result);
}

}  // namespace

extern "C" {

DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_create(const char* settings, dravik_show** show) {
  if (show == nullptr) return Failed(DRAVIK_ERROR_ARGUMENT, "no place for the show (show is null)");
  *show = nullptr;
  // *show is already null here, so the host finds null after any failure. The unique_ptr frees the
  // half-made show if parsing throws, and is released only on success.
  return Guarded([&] {
    auto made = std::make_unique<dravik_show>();
    try {
      made->options = cli::ParseShowSettings(settings ? settings : "", ReadListFile);
    } catch (const cli::UsageError& error) {
      return Failed(DRAVIK_ERROR_REFUSED, error.what());
    }
    *show = made.release();
    return DRAVIK_OK;
  });
}

DRAVIK_SHOW_API void DRAVIK_CALL dravik_show_destroy(dravik_show* show) {
  delete show;
}

DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_add_file(dravik_show* show, const char* path,
                                                         const char* settings) {
  if (show == nullptr || path == nullptr) return Failed(DRAVIK_ERROR_ARGUMENT, "show or path is null");
  return Guarded([&] { return AddEntry(show, path, settings, path, nullptr); });
}

DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_add_pixels(dravik_show* show, const uint8_t* pixels,
                                                           uint64_t pixels_bytes, int32_t width,
                                                           int32_t height, int32_t row_step, int32_t channels,
                                                           int32_t layout, const char* settings) {
  if (show == nullptr || pixels == nullptr) return Failed(DRAVIK_ERROR_ARGUMENT, "show or pixels is null");
  return Guarded([&] {
    const std::string name = "picture " + std::to_string(show->added + 1);
    if (width <= 0 || height <= 0) {
      return Failed(DRAVIK_ERROR_REFUSED, name + ": " + std::to_string(width) + " x " +
                                              std::to_string(height) +
                                              " pixels: give a positive width and height");
    }
    const uint64_t row = uint64_t{3} * static_cast<uint64_t>(width);
    // Taken in 64 bits, the product can't wrap: two int32 sides give less than 3 * 2^62, which is
    // below 2^64. The limit also bounds what Copied allocates.
    if (uint64_t{3} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
        dravik::show::kMaxPictureBytes) {
      return Failed(DRAVIK_ERROR_REFUSED, name + ": " + std::to_string(width) + " x " +
                                              std::to_string(height) +
                                              " pixels is more than a picture may hold (1 GiB)");
    }
    // Zero means packed rows. For width 5 a row is 15 bytes, so 16 passes and 14 is refused. The
    // sign is tested first because a negative step cast to uint64_t would look huge and pass.
    if (row_step != 0 && (row_step < 0 || static_cast<uint64_t>(row_step) < row)) {
      return Failed(DRAVIK_ERROR_REFUSED, name + ": a row step of " + std::to_string(row_step) +
                                              " bytes is shorter than a row (" + std::to_string(row) + ")");
    }
    if (channels != DRAVIK_SHOW_BGR && channels != DRAVIK_SHOW_RGB) {
      return Failed(DRAVIK_ERROR_REFUSED, name + ": channels must be DRAVIK_SHOW_BGR or DRAVIK_SHOW_RGB");
    }
    if (layout != DRAVIK_LAYOUT_TOP_DOWN && layout != DRAVIK_LAYOUT_BOTTOM_UP) {
      return Failed(DRAVIK_ERROR_REFUSED,
                    name + ": layout must be DRAVIK_LAYOUT_TOP_DOWN or DRAVIK_LAYOUT_BOTTOM_UP");
    }
    const uint64_t step = row_step == 0 ? row : static_cast<uint64_t>(row_step);
    // The last row needs no padding after it: width 5, height 3 and step 16 need 2 * 16 + 15 = 47
    // bytes, not 48.
    const uint64_t needed = static_cast<uint64_t>(height - 1) * step + row;
    if (pixels_bytes < needed) {
      return Failed(DRAVIK_ERROR_ARGUMENT, name + ": " + std::to_string(pixels_bytes) + " bytes given, " +
                                               std::to_string(needed) + " needed");
    }
    // The pixels are copied, so the host may free or reuse its buffer once the call returns.
    auto picture = std::make_shared<dravik::show::Picture>(
        Copied(pixels, width, height, static_cast<size_t>(step), channels == DRAVIK_SHOW_RGB,
               layout == DRAVIK_LAYOUT_TOP_DOWN));
    return AddEntry(show, name, settings, name, std::move(picture));
  });
}

// Runs the preparation of a write without writing: folders, title cards, scaling, then frame
// counts. The three results are optional and are stored after the last check that can refuse, so a
// failure leaves them unchanged.
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_measure(dravik_show* show, int32_t* pictures, int64_t* frames,
                                                        int64_t* micros) {
  if (show == nullptr) return Failed(DRAVIK_ERROR_ARGUMENT, "show is null");
  return Guarded([&] {
    int64_t total = 0;
    cli::Options options = show->options;
    try {
      cli::ExpandPictures(options);
    } catch (const cli::UsageError& error) {
      return Failed(DRAVIK_ERROR_REFUSED, error.what());
    } catch (const cli::FolderError& error) {
      return Failed(DRAVIK_ERROR_IO, error.what());
    }
    // Taken after the folders are expanded but before the title cards, so the cards add to frames
    // and micros and not to pictures. With no pictures the show measures 0, without cards.
    const size_t added = options.spec.pictures.size();
    if (added > 0) {
      dravik::show::ShowSpec spec = options.spec;
      cli::AddTitleCards(options.titles, spec);
      if (spec.lengthMicros || spec.fitToAudio) {
        // When both are set, the length of the music replaces the length asked for.
        int64_t length = spec.lengthMicros.value_or(0);
        if (spec.fitToAudio) {
          try {
            length = dravik::show::MusicMicros(spec.encode.audio);
          } catch (const dravik::show::EncoderError& error) {
            return Failed(DRAVIK_ERROR_REFUSED, error.what());
          }
        }
        auto scaled = dravik::show::ScaledShow(spec, length);
        if (!scaled) return Failed(DRAVIK_ERROR_REFUSED, "the show is too long");
        spec = std::move(*scaled);
      }
      const auto counts = dravik::show::ShowFrameCounts(spec);
      if (!counts) return Failed(DRAVIK_ERROR_REFUSED, "the show is too long");
      for (int64_t count : *counts) total += count;
      // Frames times den over num, in microseconds: 300 frames at 30000/1001 last 10,010,000.
      // Doubles keep the product from overflowing int64_t, and llround rounds to the nearest.
      if (micros) {
        *micros = std::llround(static_cast<double>(total) * 1e6 * static_cast<double>(spec.rate.den) /
                               static_cast<double>(spec.rate.num));
      }
    } else if (micros) {
      *micros = 0;
    }
    if (pictures) *pictures = static_cast<int32_t>(added);
    if (frames) *frames = total;
    return DRAVIK_OK;
  });
}

DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_write_file(dravik_show* show, const char* path,
                                                           dravik_show_progress progress, void* context,
                                                           dravik_event* cancel) {
  if (show == nullptr || path == nullptr) return Failed(DRAVIK_ERROR_ARGUMENT, "show or path is null");
  // Cleared first, so a write refused before it starts doesn't show the warnings of the one
  // before.
  show->warnings.clear();
  return Guarded([&] {
    dravik::show::ShowSpec spec;
    try {
      spec = ShowFor(show, path);
    } catch (const cli::UsageError& error) {
      return Failed(DRAVIK_ERROR_REFUSED, error.what());
    } catch (const cli::FolderError& error) {
      return Failed(DRAVIK_ERROR_IO, error.what());
    }
    return Write(show, std::move(spec), progress, context, cancel);
  });
}

// Takes over the handle whatever the outcome: it is closed here even when show is null, so the
// host must not close it again.
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_write_output(dravik_show* show, void* output,
                                                             dravik_show_progress progress, void* context,
                                                             dravik_event* cancel) {
  const HANDLE handle = static_cast<HANDLE>(output);
  if (show == nullptr || handle == nullptr) {
    if (handle) CloseHandle(handle);
    return Failed(DRAVIK_ERROR_ARGUMENT, "show or output is null");
  }
  show->warnings.clear();
  // Tells who closes the handle: true once the engine has taken it over. It is shared because the
  // spec that carries it is moved into Write and gone before the flag is read.
  auto adopted = std::make_shared<bool>(false);
  const int32_t result = Guarded([&] {
    dravik::show::ShowSpec spec;
    try {
      spec = ShowFor(show, "-");
    } catch (const cli::UsageError& error) {
      return Failed(DRAVIK_ERROR_REFUSED, error.what());
    } catch (const cli::FolderError& error) {
      return Failed(DRAVIK_ERROR_IO, error.what());
    }
    spec.outputHandle = handle;
    spec.outputHandleAdopted = adopted;
    return Write(show, std::move(spec), progress, context, cancel);
  });
  // Covers failures before the engine took the handle, such as a bad folder. Without the test it
  // would be closed twice. Guarded lets no exception out, so this line is always reached.
  if (!*adopted) CloseHandle(handle);
  return result;
}

// The text belongs to the show: the pointer holds until the next write or until the show is
// destroyed.
DRAVIK_SHOW_API const char* DRAVIK_CALL dravik_show_warnings(const dravik_show* show) {
  return show ? show->warnings.c_str() : "";
}

// Points into this thread's string, so copy it before another failing call on the same thread
// replaces it. Before the first failure it is empty.
DRAVIK_SHOW_API const char* DRAVIK_CALL dravik_show_last_error(void) {
  return lastError.c_str();
}

}  // extern "C"
