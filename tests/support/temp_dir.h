// A temporary directory for one test, removed again at its end, with small
// helpers to lay out and read back the files of a board.
#ifndef QUELDRAN_TESTS_SUPPORT_TEMP_DIR_H_
#define QUELDRAN_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <vector>

namespace queldran::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Every entry of the directory, sorted.
  std::vector<std::string> List() const;
  // Every entry of any directory, sorted.
  static std::vector<std::string> ListOf(const std::string& directory);

 private:
  std::string path_;
};

// Runs `command` with /bin/sh in `directory`; returns the exit code
// (or 128 + signal).  Standard output and error go to `output` when given.
int RunIn(const std::string& directory, const std::string& command,
          std::string* output = nullptr);

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_SUPPORT_TEMP_DIR_H_
