// A fresh temporary folder for one test, removed with everything in it.
#ifndef DRAVIK_TESTS_SUPPORT_TEMP_DIR_H
#define DRAVIK_TESTS_SUPPORT_TEMP_DIR_H

#include <filesystem>
#include <string>
#include <vector>

namespace dravik::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the folder, as the narrow string the API takes.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& file);
std::string ReadFileText(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);
void WriteFileText(const std::filesystem::path& file, const std::string& text);

}  // namespace dravik::test

#endif
