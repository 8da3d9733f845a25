// The floor under a still show: its pictures decoded at the scales the show
// decodes them at, on as many threads, and nothing else (no fit, no
// conversion, no output). Takes the program's own options:
//   decode_floor [OPTIONS] PICTURES...   (as dravik; the output is ignored)
// and prints the wall time of the decoding in seconds.
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "show/show.h"

namespace {

std::string ReadList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dravik::show;
  try {
    const cli::Options options = cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), ReadList);
    const ShowSpec spec = cli::CompleteShow(options);
    const auto start = std::chrono::steady_clock::now();
    PictureQueue<FittedPicture> queue(
        spec.pictures.size(),
        [&spec](size_t index, const std::function<void(uint64_t)>& makeRoom) {
          LoadRequest request;
          request.background = spec.background;
          request.wanted = [&spec](Size upright) {
            return NeededSize(upright, spec.frame, spec.fit, PixelAspect(spec.sampleAspect));
          };
          request.makeRoom = makeRoom;
          FittedPicture decoded;
          if (!spec.pictures[index].caption.titleCard)
            decoded.read = LoadEntryPicture(spec.pictures[index], request);
          return decoded;
        },
        PictureWorkers());
    size_t pixels = 0;
    for (size_t i = 0; i < spec.pictures.size(); ++i) {
      const FittedPicture decoded = queue.Take();
      pixels += static_cast<size_t>(decoded.read.width) * decoded.read.height;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", seconds);
    std::fprintf(stderr, "decode_floor: %zu pictures, %zu pixels decoded\n", spec.pictures.size(), pixels);
    return pixels > 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "decode_floor: %s\n", error.what());
    return 2;
  }
}
