/*
 * Gives a test a directory of its own, with helpers to fill, read and list it, and removes it at
 * the end. File names are taken relative to that directory. RunIn stands apart: it runs a shell
 * command in any given directory and returns its exit code.
 */
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace queldran::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // create_directory says whether the name was free, so each test gets a
  // directory of its own.
  std::random_device seed;
  // A fresh seed per object makes test processes running side by side unlikely to try the same
  // names.
  std::mt19937_64 rng(seed());
  const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "queldran-test-";
    // The array's size includes the closing NUL; subtracting 1 leaves the 36 letters and digits.
    for (int i = 0; i < 6; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
    const fs::path p = fs::temp_directory_path() / name;
    if (fs::create_directory(p)) {
      path_ = p.string();
      return;
    }
  }
  throw std::runtime_error("no free name for a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  fs::path p = fs::path(path_) / name;
  // Lets `name` contain subdirectories that do not exist yet.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::Read(const std::string& name) const {
  // A missing file reads as an empty string, just like an empty one; use Exists to tell them
  // apart.
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const {
  return fs::exists(fs::path(path_) / name);
}

std::vector<std::string> TempDir::List() const { return ListOf(path_); }

std::vector<std::string> TempDir::ListOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(directory)) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no specified order, so sorting lets tests compare against a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// The Windows build has no POSIX shell: its programs are run by the test
// script instead.
#ifndef _WIN32
int RunIn(const std::string& directory, const std::string& command,
          std::string* output) {
  // The quotes keep blanks in the path together, and && skips the command if the directory cannot
  // be entered.
  std::string full = "cd '" + directory + "' && " + command + " 2>&1";
  // Redirections apply from left to right: standard error still goes to the pipe, only standard
  // output is dropped.
  if (output == nullptr) full += " >/dev/null";
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buf;
  size_t n;
  // Reads to the end even when nobody wants the text, so the command cannot block on a full pipe.
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) {
    if (output != nullptr) output->append(buf.data(), n);
  }
  int status = pclose(pipe);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a command killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

#endif

}  // namespace queldran::testing
