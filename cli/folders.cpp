/*
 * Replaces folders in the show's picture list with the pictures inside them, then shuffles and
 * repeats the list. ExpandPictures drives it: FolderPictures lists a folder, keeps names with a
 * picture extension and sorts them by natural name or by date, or leaves them as the directory
 * gave them. The shuffle runs once, over the expanded list and before the repeats, so every round
 * has the same order.
 */
#include "folders.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "show/picture/picture.h"
#include "show/picture/picture_header.h"
#ifdef _WIN32
#  include "show/wide_text.h"
#endif

namespace cli {
namespace {

namespace fs = std::filesystem;

// A show of more pictures than this is refused (a folder tree looped).
constexpr size_t kMaxPictures = 1000000;

char Lower(char c) {
  // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8 names
  // can be where char is signed.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The file's own time as Exif writes a date, in local time.
std::string FileTime(const std::string& path) {
  std::time_t when = 0;
#ifdef _WIN32
  struct _stat64 info;
  // A file whose time cannot be had gets an empty text, which sorts before every date.
  if (_wstat64(dravik::show::WideFromUtf8(path).c_str(), &info) != 0) return {};
  when = static_cast<std::time_t>(info.st_mtime);
  std::tm local{};
  if (localtime_s(&local, &when) != 0) return {};
#else
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  when = info.st_mtime;
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
#endif
  char text[32];
  // Year first and fields of fixed width, so comparing the texts as strings puts them in order of
  // time.
  std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
  return text;
}

std::string DateOf(const std::string& path) {
  try {
    const std::string taken = dravik::show::ReadPictureHeader(path, true).dateTaken;
    if (!taken.empty()) return taken;
  } catch (const dravik::show::PictureError&) {
    // Its file time, then; the show says why it cannot be read.
  }
  return FileTime(path);
}

// One folder's pictures: paths as the user's folder name followed by their
// place in it.
std::vector<dravik::show::PictureEntry> FolderPictures(const dravik::show::PictureEntry& folder,
                                                       const Options& options) {
  const fs::path root = fs::u8path(folder.path);
  std::string prefix = folder.path;
  // back() needs a path that is not empty; ExpandPictures gets here only after IsFolder has held
  // for it.
  if (prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  struct Found {
    std::string relative;  // with '/' between folders
    std::string path;
  };
  std::vector<Found> found;
  std::error_code error;
  auto visit = [&](const fs::directory_entry& item) {
    std::error_code ignored;
    // An entry whose type cannot be read is passed over and does not end the listing.
    if (!item.is_regular_file(ignored)) return;
    // The generic form has '/' on Windows too, which HasPictureExtension relies on to tell folders
    // from names.
    const std::string relative = fs::relative(item.path(), root, ignored).generic_u8string();
    if (relative.empty() || !HasPictureExtension(relative)) return;
    found.push_back({relative, prefix + relative});
  };
  const auto listOptions = fs::directory_options::skip_permission_denied;
  if (options.recursive) {
    for (fs::recursive_directory_iterator it(root, listOptions, error), end; !error && it != end;
         it.increment(error)) {
      visit(*it);
    }
  } else {
    for (fs::directory_iterator it(root, listOptions, error), end; !error && it != end; it.increment(error)) {
      visit(*it);
    }
  }
  // The loops stop at the first error without throwing, so a listing cut short is reported here
  // and never used as if it were whole.
  if (error) throw FolderError(folder.path + ": the folder cannot be read: " + error.message());
  if (found.empty()) {
    throw UsageError(folder.path +
                     ": the folder holds no pictures (.jpg, .jpeg, .png, .bmp, .webp, .tif, .tiff, "
                     ".heic, .heif, .avif)" +
                     std::string(options.recursive ? "" : "; --recursive takes its subfolders too"));
  }

  // Sorts indexes, not the files themselves, so that dates[i] keeps belonging to found[i].
  std::vector<size_t> order(found.size());
  std::iota(order.begin(), order.end(), size_t{0});
  auto byName = [&](size_t a, size_t b) { return NaturalLess(found[a].relative, found[b].relative); };
  if (options.order == FolderOrder::kName) {
    std::sort(order.begin(), order.end(), byName);
  } else if (options.order == FolderOrder::kDate) {
    std::vector<std::string> dates;
    // Dates are read once per file before sorting, since DateOf opens files and the comparison
    // runs many times.
    for (const Found& f : found) dates.push_back(DateOf(f.path));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      // Pictures with the same date go by name, which gives a burst within one second a settled
      // order.
      if (dates[a] != dates[b]) return dates[a] < dates[b];
      return byName(a, b);
    });
  }
  std::vector<dravik::show::PictureEntry> pictures;
  for (size_t index : order) {
    // Copying the folder's entry hands its duration, motion and caption to each picture; only the
    // path differs.
    dravik::show::PictureEntry entry = folder;
    entry.path = found[index].path;
    pictures.push_back(std::move(entry));
  }
  return pictures;
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(fs::u8path(path), ignored);
}

// The SplitMix64 generator: state moves on by a fixed step, wrapping at 64 bits, and the result is
// mixed from it. Changing a constant or a shift would change the order that every seed gives.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && IsDigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && IsDigit(b[jEnd])) ++jEnd;
      // Leading zeros do not count; the longer run of digits is the larger.
      size_t iFirst = i, jFirst = j;
      while (iFirst + 1 < iEnd && a[iFirst] == '0') ++iFirst;
      while (jFirst + 1 < jEnd && b[jFirst] == '0') ++jFirst;
      const size_t iDigits = iEnd - iFirst, jDigits = jEnd - jFirst;
      // For img2 and img10 the runs have 1 and 2 digits, so img2 comes first. Comparing lengths
      // and then digits works for numbers too long for any integer type.
      if (iDigits != jDigits) return iDigits < jDigits;
      const int compared = a.compare(iFirst, iDigits, b, jFirst, jDigits);
      if (compared != 0) return compared < 0;
      i = iEnd;
      j = jEnd;
      continue;
    }
    const char x = Lower(a[i]), y = Lower(b[j]);
    // Compared unsigned, so bytes of UTF-8 letters come after ASCII whether or not char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();  // a is a prefix of b
  // img1 and img01 are equal up to here; the bytes put img01 first. Only identical names are left
  // unordered, so a sort by name has one outcome.
  return a < b;
}

bool HasPictureExtension(const std::string& name) {
  static const char* const kExtensions[] = {"jpg",  "jpeg", "jpe",  "jfif", "png",  "bmp", "dib",
                                            "webp", "tif",  "tiff", "heic", "heif", "avif"};
  const size_t dot = name.find_last_of('.');
  // A dot in a folder's name does not count: trip.png/readme has no extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), Lower);
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

std::vector<size_t> ShuffledOrder(size_t n, uint64_t seed) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  uint64_t state = seed;
  for (size_t i = n; i > 1; --i) {
    // A uniform draw from [0, i): the top of the range that does not divide
    // evenly is drawn again.
    const uint64_t bound = i;
    // For a bound of 10, UINT64_MAX leaves a remainder of 5, so the top values are drawn again and
    // limit is a multiple of 10. Without this, low remainders would come up slightly more often.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t draw = 0;
    do {
      draw = SplitMix(state);
    } while (draw >= limit);
    // A Fisher-Yates shuffle: the last open place swaps with a drawn one, perhaps itself. With n
    // of 0 or 1 nothing is drawn.
    std::swap(order[i - 1], order[static_cast<size_t>(draw % bound)]);
  }
  return order;
}

void ExpandPictures(Options& options) {
  std::vector<dravik::show::PictureEntry> pictures;
  for (const dravik::show::PictureEntry& entry : options.spec.pictures) {
    // Entries with pixels and title cards are kept without asking the file system about their
    // path.
    if (entry.pixels || entry.caption.titleCard || !IsFolder(entry.path)) {
      pictures.push_back(entry);
      continue;
    }
    for (dravik::show::PictureEntry& picture : FolderPictures(entry, options)) {
      pictures.push_back(std::move(picture));
    }
    // Stops listing further folders once the limit is passed; the size test below then throws.
    if (pictures.size() > kMaxPictures) break;
  }
  if (options.shuffleSeed) {
    std::vector<dravik::show::PictureEntry> shuffled;
    for (size_t index : ShuffledOrder(pictures.size(), *options.shuffleSeed))
      shuffled.push_back(pictures[index]);
    pictures = std::move(shuffled);
  }
  // Dividing avoids an overflow in size times loop. With loop at 3, 333333 pictures pass and
  // 333334 are refused. loop must be at least 1.
  if (pictures.size() > kMaxPictures / static_cast<size_t>(options.loop)) {
    throw UsageError("the show would have more than " + std::to_string(kMaxPictures) + " pictures");
  }
  // The list is replaced only after the last throw above, so a refused show leaves options as they
  // were.
  options.spec.pictures.clear();
  for (int round = 0; round < options.loop; ++round) {
    options.spec.pictures.insert(options.spec.pictures.end(), pictures.begin(), pictures.end());
  }
}

}  // namespace cli
