#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace dravik::test {
namespace {

unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

std::filesystem::path NewFolder() {
  static std::atomic<unsigned> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "dravik-test-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++) +
                             "-" + std::to_string(ticks % 1000000);
    const auto path = base / name;
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("no unique temporary folder under " + base.string());
}

}  // namespace

TempDir::TempDir() : path_(NewFolder()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const {
  return (path_ / name).string();
}

std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFileText(const std::filesystem::path& file) {
  const auto bytes = ReadFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

void WriteFileBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteFileText(const std::filesystem::path& file, const std::string& text) {
  WriteFileBytes(file, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace dravik::test
