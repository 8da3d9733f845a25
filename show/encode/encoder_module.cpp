// The engine's side of the encoder: the module loaded on first use.
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

#include "encoder.h"
#include "module.h"

namespace dravik::show {
namespace {

// The folder of the running program.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  // readlink adds no terminating zero, so the string is built from the returned length.
  const std::string program(path, static_cast<size_t>(length));
  // "/opt/bin/show" gives "/opt/bin"; a program in the root, "/show", gives an empty string, which
  // still works because callers append "/" themselves.
  return program.substr(0, program.find_last_of('/'));
}

// The folder of the file that holds this code: the program, or the show's
// C door library loaded by a host of its own (Python).
std::string CodeFolder() {
  Dl_info info{};
  // The address of a function in this file makes dladdr name the object this code was linked into,
  // whichever program is running.
  if (dladdr(reinterpret_cast<void*>(&ProgramFolder), &info) == 0 || info.dli_fname == nullptr) return ".";
  const std::string file = info.dli_fname;
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

// Either module is set, or failure says why not. outOfMemory alone proves nothing: one path may
// have failed that way before a later one loaded.
struct Loaded {
  const EncoderModule* module = nullptr;
  std::string failure;
  bool outOfMemory = false;  // its libraries could not be mapped
};

// Beside the program (the build tree), then in the installed library folder
// seen from it; then beside the library that holds the engine, and in its
// dravik folder (an installed library).
const Loaded& Module() {
  static Loaded loaded;
  static std::once_flag once;
  // The search runs once per process, also when threads arrive together, and its result is kept:
  // after a failure, later calls get the same text and no new attempt.
  std::call_once(once, [] {
    const std::string folder = ProgramFolder();
    const std::string code = CodeFolder();
    std::string errors;
    for (const std::string& path :
         {folder + "/" + kEncoderModuleFile,
          folder + "/" DRAVIK_ENCODER_MODULE_FROM_BIN "/" + kEncoderModuleFile,
          code + "/" + kEncoderModuleFile, code + "/dravik/" + kEncoderModuleFile}) {
      // RTLD_NOW resolves the module's functions here, so a missing one fails the load and not a
      // call in mid-encode. RTLD_LOCAL keeps its symbols from serving libraries loaded later. The
      // handle is not closed after success, since the table and its functions live in that
      // library.
      void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) {
        if (const char* error = dlerror()) {
          // The loader's words when the address space is full.
          if (std::strstr(error, "failed to map segment") || std::strstr(error, "Cannot allocate memory"))
            loaded.outOfMemory = true;
          errors += (errors.empty() ? "" : "; ") + std::string(error);
        }
        continue;
      }
      const auto entry = reinterpret_cast<EncoderModuleEntry>(dlsym(library, kEncoderModuleEntryName));
      const EncoderModule* module = entry ? entry() : nullptr;
      // The version is checked before any function pointer is used: a table of another version may
      // be laid out differently.
      if (module && module->version == kEncoderModuleVersion) {
        loaded.module = module;
        return;
      }
      errors += (errors.empty() ? "" : "; ") + path + " is not this program's encoder";
    }
    loaded.failure = loaded.outOfMemory ? std::string("not enough memory to load the encoder (") +
                                              kEncoderModuleFile + "): " + errors + "; no frame written"
                                        : std::string("the encoder (") + kEncoderModuleFile +
                                              ") cannot be loaded: " + errors;
  });
  return loaded;
}

}  // namespace

bool Encodes(const ShowSpec& spec) {
  return spec.encode.dvd != DvdStandard::kNone || HasEncodedExtension(spec.output);
}

int MachineThreads() {
  // The affinity mask counts the processors this process may use: pinned to 4 of 16, it gets 4.
  // The fallback may report 0 for unknown, hence the floor of 1.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int EncoderThreads(const ShowSpec& spec, int ownThreads) {
  // A positive count in the spec wins. Otherwise the caller's own threads are subtracted: 8 less 2
  // leaves 6, and 2 less 3 is raised to 1.
  if (spec.encode.threads > 0) return spec.encode.threads;
  return std::max(1, MachineThreads() - ownThreads);
}

bool EncoderLacksMemory() {
  const Loaded& loaded = Module();
  // The flag counts only when no path gave a module.
  return !loaded.module && loaded.outOfMemory;
}

std::optional<std::string> EncoderRefusal(const ShowSpec& spec) {
  const Loaded& loaded = Module();
  // A module that cannot be loaded is a refusal like any other; no value means the show can be
  // encoded.
  if (!loaded.module) return loaded.failure;
  std::string why;
  if (loaded.module->refusal(spec, &why)) return why;
  return std::nullopt;
}

int64_t MusicMicros(const std::vector<std::string>& files) {
  const Loaded& loaded = Module();
  if (!loaded.module) throw EncoderError(loaded.failure);
  int64_t micros = 0;
  std::string why;
  // The module reports failure by its return value and why, because exceptions must not cross; the
  // throw happens on this side.
  if (!loaded.module->musicMicros(files, &micros, &why)) throw EncoderError(why);
  return micros;
}

struct Encoder::State {
  const EncoderModule* module = nullptr;
  void* encoder = nullptr;
};

Encoder::Encoder(const ShowSpec& spec, int64_t framesTotal, int threads) : state_(std::make_unique<State>()) {
  const Loaded& loaded = Module();
  if (!loaded.module) throw EncoderError(loaded.failure);
  std::string why;
  state_->module = loaded.module;
  state_->encoder = loaded.module->open(spec, framesTotal, threads, &why);
  // Throwing here skips the destructor, so destroy is not called with a null encoder; state_ still
  // frees the State.
  if (state_->encoder == nullptr) throw EncoderError(why);
}

Encoder::~Encoder() {
  state_->module->destroy(state_->encoder);
}

bool Encoder::Encode(const unsigned char* frame, int64_t copies, HANDLE cancel, int64_t* encoded) {
  return state_->module->encode(state_->encoder, frame, copies, cancel, encoded);
}

bool Encoder::Finish() {
  return state_->module->finish(state_->encoder);
}

void Encoder::Abandon() {
  state_->module->abandon(state_->encoder);
}

const std::string& Encoder::Error() const {
  return state_->module->error(state_->encoder);
}

std::string Encoder::FailureNote() const {
  return state_->module->failureNote(state_->encoder);
}

}  // namespace dravik::show
