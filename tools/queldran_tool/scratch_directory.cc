/*
 * Creates a directory under a random name and ties its life to the returned object, whose
 * destructor removes the whole tree. MakeTemporary picks the parent and leaves the rest to Make.
 */
#include "scratch_directory.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace queldran::tool {

namespace fs = std::filesystem;

std::unique_ptr<ScratchDirectory> ScratchDirectory::Make(
    const std::string& parent, std::string* error) {
  // A fresh name each try; create_directory says whether it was taken, so
  // a directory of someone else's is never used.
  std::random_device seed;
  std::mt19937_64 rng(seed());
  const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "queldran-preview-";
    // sizeof counts the terminating zero too, so one is taken off: the index runs from 0 to 35.
    for (int i = 0; i < 6; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
    const fs::path p = fs::path(parent) / name;
    if (fs::create_directory(p, ec)) {
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
      return std::unique_ptr<ScratchDirectory>(
          new ScratchDirectory(p.string()));
    }
    // A taken name gives false with ec clear, and the next name is tried; a real error, such as a
    // missing parent, would come back on each try.
    if (ec) break;
  }
  *error = "cannot make a temporary directory in " + parent + ": " +
           (ec ? ec.message() : std::string("every name tried was taken"));
  return nullptr;
}

std::unique_ptr<ScratchDirectory> ScratchDirectory::MakeTemporary(
    std::string* error) {
  std::error_code ec;
  const fs::path parent = fs::temp_directory_path(ec);
  return Make(ec ? std::string("/tmp") : parent.string(), error);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code form reports a failed removal instead of throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

}  // namespace queldran::tool
