// An Env that tells how a command went through its files: the largest
// single read and write, and how many bytes of each file it has read so
// far.  A command that holds a file whole shows it here as one write of
// the whole file, or as a result given out only after the whole file was
// read.  Reads can be cut short, as a pipe or a network file system cuts
// them, to show that pieces are put together right.
#ifndef QUELDRAN_TESTS_TOOL_PIECE_ENV_H_
#define QUELDRAN_TESTS_TOOL_PIECE_ENV_H_

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "platform/env.h"

namespace queldran::testing {

class PieceEnv : public EnvWrapper {
 public:
  explicit PieceEnv(Env& target, uint32_t readLimit = 0)
      : EnvWrapper(target), readLimit_(readLimit) {}

  uint32_t LargestRead() const { return largestRead_; }
  uint32_t LargestWrite() const { return largestWrite_; }
  // By the name the file was opened under.
  uint64_t BytesRead(const std::string& name) const {
    auto it = read_.find(name);
    return it == read_.end() ? 0 : it->second;
  }

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override {
    return Named(name, Target().OpenFile(name, mode, out), out);
  }
  uint8_t CreateFile(const std::string& name, FileHandle* out) override {
    return Named(name, Target().CreateFile(name, out), out);
  }
  uint8_t CreateNewFile(const std::string& name, FileHandle* out) override {
    return Named(name, Target().CreateNewFile(name, out), out);
  }
  uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                   uint32_t* got) override {
    if (readLimit_ != 0) n = std::min(n, readLimit_);
    const uint8_t err = Target().ReadFile(file, buffer, n, got);
    largestRead_ = std::max(largestRead_, *got);
    read_[names_[file]] += *got;
    return err;
  }
  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    largestWrite_ = std::max(largestWrite_, n);
    return Target().WriteFile(file, buffer, n, put);
  }

 private:
  uint8_t Named(const std::string& name, uint8_t err, FileHandle* out) {
    if (err == 0) names_[*out] = name;
    return err;
  }

  uint32_t readLimit_;
  uint32_t largestRead_ = 0, largestWrite_ = 0;
  std::map<FileHandle, std::string> names_;
  std::map<std::string, uint64_t> read_;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_TOOL_PIECE_ENV_H_
