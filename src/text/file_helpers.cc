// The three file questions: does a file exist, how large is it, copy it.
// A failure to open is answered by the result; a failure after a
// successful open is not expected of a healthy disk and ends the process
// at once (UncheckedIoFailure), as it always has.
#include <string>

#include "platform/io_errors.h"
#include "text/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// The host files run to megabytes; 64 KiB blocks copy them in a few dozen
// calls where 2 KiB blocks took thousands.
constexpr uint32_t kCopyBlock = 65536;

void Check(uint8_t err, const char* where) {
  if (err != kIoOk) UncheckedIoFailure(err, where);
}

}  // namespace

bool FileExists(Env& env, std::string_view name) {
  return env.FindFirst(std::string(name));
}

int64_t FileSizeOf(Env& env, std::string_view name, uint8_t* openError) {
  FileHandle file = kNoFile;
  const uint8_t err = env.OpenFile(std::string(name), OpenMode::kReadWrite,
                                   &file);
  if (err != kIoOk) {
    if (openError != nullptr) *openError = err;
    return -1;
  }
  uint64_t size = 0;
  Check(env.FileSize(file, &size), "file size");
  Check(env.CloseFile(file), "file size close");
  // No host file reaches 2^63 bytes; a size that did would read as a
  // failure here rather than as a small file.
  return size > static_cast<uint64_t>(INT64_MAX) ? -1
                                                  : static_cast<int64_t>(size);
}

uint8_t FileCopy(Env& env, std::string_view source, std::string_view target,
                 uint8_t* ioError) {
  uint8_t unused = kIoOk;
  uint8_t& why = ioError != nullptr ? *ioError : unused;
  if (source == target) return kCopySameName;
  const std::string from(source);
  const std::string to(target);

  FileHandle in = kNoFile;
  if ((why = env.OpenFile(from, OpenMode::kReadWrite, &in)) != kIoOk) {
    return kCopySourceFailed;
  }
  // The target is made new: the caller has erased the old one, and a link
  // that appeared under its name since is refused, never written through.
  FileHandle out = kNoFile;
  if ((why = env.CreateNewFile(to, &out)) != kIoOk) {
    // Nothing was written; the source is let go again so that the caller's
    // report does not leave it open behind it.
    Check(env.CloseFile(in), "copy close");
    return kCopyTargetFailed;
  }

  uint8_t buffer[kCopyBlock];
  bool shortWrite = false;
  for (;;) {
    uint32_t got = 0;
    Check(env.ReadFile(in, buffer, kCopyBlock, &got), "copy read");
    if (got == 0) break;
    uint32_t put = 0;
    Check(env.WriteFile(out, buffer, got, &put), "copy write");
    if (put < got) {
      why = kIoDiskFull;
      shortWrite = true;
      break;
    }
  }

  // The copies are the backups that the run changes the originals behind:
  // a backup that a crash or power cut could still lose is no backup.  So
  // the target's data and then its directory entry are forced onto the
  // disk.  A sync that fails means the backup may not be there, which is a
  // failed copy (the caller's "problem occurred when copying" report), not
  // a reason to end the run without a word.
  if (!shortWrite && (why = env.SyncFile(out)) != kIoOk) shortWrite = true;
  Check(env.CloseFile(in), "copy close");
  Check(env.CloseFile(out), "copy close");
  if (!shortWrite && (why = env.SyncDirectoryOf(to)) != kIoOk) {
    shortWrite = true;
  }
  return shortWrite ? kCopyShortWrite : kCopyOk;
}

}  // namespace queldran
