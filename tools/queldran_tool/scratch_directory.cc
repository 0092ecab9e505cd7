#include "scratch_directory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace queldran::tool {

std::unique_ptr<ScratchDirectory> ScratchDirectory::Make(
    const std::string& parent, std::string* error) {
  std::string pattern = parent + "/queldran-preview-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a temporary directory in " + parent + ": " +
             std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ScratchDirectory>(new ScratchDirectory(pattern));
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool ScratchDirectory::MakeSubdirectory(const std::string& name,
                                        std::string* error) const {
  std::string p = path_ + "/" + name;
  if (mkdir(p.c_str(), 0700) == 0) return true;
  *error = "cannot make " + p + ": " + std::strerror(errno);
  return false;
}

}  // namespace queldran::tool
