// An Env that tells how a command went through its files: the largest
// single read asked for and write, how many bytes of each file (and of all
// of them) it has read so far, and what it had read when it wrote first.  A command that holds a file whole shows it here as one write of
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
#include "platform/io_errors.h"

namespace queldran::testing {

class PieceEnv : public EnvWrapper {
 public:
  explicit PieceEnv(Env& target, uint32_t readLimit = 0)
      : EnvWrapper(target), readLimit_(readLimit) {}

  uint32_t LargestRead() const { return largestRead_; }
  uint32_t LargestWrite() const { return largestWrite_; }
  uint64_t TotalRead() const { return totalRead_; }
  uint64_t Writes() const { return writes_; }
  uint64_t BytesWritten() const { return bytesWritten_; }
  // What was read when the first write came: a command that held its
  // whole input would have read all of it by then.
  uint64_t ReadBeforeOutput() const { return readBeforeOutput_; }
  // Reads fail once this much has been read: a disk that gives out part
  // way through an input.
  void FailReadsAfter(uint64_t bytes) { failReadsAfter_ = bytes; }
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
    if (totalRead_ >= failReadsAfter_) {
      *got = 0;
      return kIoHardwareFailure;
    }
    if (readLimit_ != 0) n = std::min(n, readLimit_);
    const uint8_t err = Target().ReadFile(file, buffer, n, got);
    largestRead_ = std::max(largestRead_, n);
    read_[names_[file]] += *got;
    totalRead_ += *got;
    return err;
  }
  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    largestWrite_ = std::max(largestWrite_, n);
    if (writes_++ == 0) readBeforeOutput_ = totalRead_;
    bytesWritten_ += n;
    return Target().WriteFile(file, buffer, n, put);
  }

 private:
  uint8_t Named(const std::string& name, uint8_t err, FileHandle* out) {
    if (err == 0) names_[*out] = name;
    return err;
  }

  uint32_t readLimit_;
  uint32_t largestRead_ = 0, largestWrite_ = 0;
  uint64_t totalRead_ = 0, writes_ = 0, bytesWritten_ = 0;
  uint64_t readBeforeOutput_ = 0;
  uint64_t failReadsAfter_ = UINT64_MAX;
  std::map<FileHandle, std::string> names_;
  std::map<std::string, uint64_t> read_;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_TOOL_PIECE_ENV_H_
