/*
 * Ties a new folder's lifetime to an object and reads and writes whole files for tests. The text
 * functions go through the byte functions, whose binary mode keeps line feeds untranslated.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/temp_folder.h"

namespace dravik::test {

TempDir::TempDir() : path_(NewTempFolder("dravik-test-")) {}

TempDir::~TempDir() {
  // Taking an error code keeps remove_all from throwing a filesystem error out of the destructor;
  // a folder that cannot be removed stays behind.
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
  // A failed open also leaves the stream in a failed state, so this one check covers both opening
  // and writing.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteFileText(const std::filesystem::path& file, const std::string& text) {
  WriteFileBytes(file, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace dravik::test
