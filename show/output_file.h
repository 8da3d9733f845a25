// A file written under a temporary name beside the one it is to become, and
// moved over that name only once it is whole: a run that fails leaves an
// earlier file of the name as it was.
//
//   StagedFile file = StagedFile::Create("show.y4m");   // throws OutputError
//   ... write file.Path(), close every handle to it ...
//   if (auto failure = file.Commit()) report(*failure);
//
// A StagedFile that is never committed removes its temporary file.
#ifndef DRAVIK_SHOW_OUTPUT_FILE_H
#define DRAVIK_SHOW_OUTPUT_FILE_H

#include <optional>
#include <string>

namespace dravik::show {

class StagedFile {
 public:
  // Whether a file written to target (UTF-8) should be staged: it does not
  // exist yet, or it is a regular file. Devices, pipes and the like are
  // written as they are. Throws OutputError for a folder.
  static bool Stages(const std::string& target);

  // Creates an empty temporary file in target's folder (with a symbolic
  // link, the folder of the file it names). Throws OutputError, naming the
  // target.
  static StagedFile Create(const std::string& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The temporary file to write, UTF-8.
  const std::string& Path() const { return path_; }
  // The name as it was given.
  const std::string& Target() const { return target_; }
  // Whether a file of the target's name was there when this was created.
  bool Replaces() const { return replaces_; }

  // Moves the temporary file over the target (Windows: MoveFileExW with
  // replace), once; every handle to it must be closed. On failure the
  // temporary file is kept, and the text says why and where it is.
  std::optional<std::string> Commit();
  // Removes the temporary file unless it was committed; once.
  void Discard();

  // For a failure's message: what became of the target ("show.y4m is left
  // as it was", "show.y4m was not made").
  std::string UntouchedText() const;

 private:
  StagedFile() = default;

  std::string target_;
  std::string final_;  // where the file goes: target_, or what its link names
  std::string path_;
  bool replaces_ = false;
  bool pending_ = false;  // the temporary file is there
};

// Removes at once every temporary file not yet committed or discarded, for
// a signal handler that ends the program: safe in a signal handler on
// Linux (a no-op on Windows, which ends no program from a handler).
void RemoveStagedFilesNow();

}  // namespace dravik::show

#endif
