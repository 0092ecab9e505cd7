// A private directory that is removed with everything in it when the
// object goes: where preview writes the copies of what a run changes.
// The tool's own scratch space, not a board file, so it is made with the
// standard library's file system calls rather than through the Env.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_SCRATCH_DIRECTORY_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_SCRATCH_DIRECTORY_H_

#include <memory>
#include <string>

namespace queldran::tool {

class ScratchDirectory {
 public:
  // A new directory "queldran-preview-XXXXXX" under `parent`, or nullptr
  // with the reason in *error.
  static std::unique_ptr<ScratchDirectory> Make(const std::string& parent,
                                                std::string* error);
  // The same under the system's temporary directory (/tmp where it
  // names none).
  static std::unique_ptr<ScratchDirectory> MakeTemporary(std::string* error);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_SCRATCH_DIRECTORY_H_
