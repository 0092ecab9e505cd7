/*
 * Moves file contents through Env in pieces of at most kFilePiece bytes, so the memory used does
 * not grow with the file. ReadFileSize is built on ReadFilePieces, while CopyToNewFile has its own
 * loop with a second handle to write to. In both loops a read that gets 0 bytes is the end of the
 * file, and the first error met is the one returned.
 */
#include "file_pieces.h"

#include "platform/io_errors.h"

namespace queldran::tool {

uint8_t ReadFilePieces(Env& env, const std::string& name, uint64_t from,
                       const std::function<void(std::string_view)>& piece) {
  FileHandle file = kNoFile;
  uint8_t err = env.OpenFile(name, OpenMode::kRead, &file);
  if (err != kIoOk) return err;
  if (from > 0) err = env.SeekFile(file, from);
  std::string buffer(kFilePiece, '\0');
  while (err == kIoOk) {
    uint32_t got = 0;
    err = env.ReadFile(file, reinterpret_cast<uint8_t*>(buffer.data()),
                       kFilePiece, &got);
    if (err != kIoOk || got == 0) break;
    // The view points into the buffer that the next read overwrites, so the callback must copy
    // whatever it wants to keep.
    piece(std::string_view(buffer.data(), got));
  }
  // Also reached after a failed seek or read, so the handle is given back; the close error counts
  // only if nothing failed before.
  const uint8_t closeErr = env.CloseFile(file);
  return err != kIoOk ? err : closeErr;
}

uint8_t ReadFileSize(Env& env, const std::string& name, uint64_t* size) {
  *size = 0;
  return ReadFilePieces(env, name, 0,
                        [size](std::string_view p) { *size += p.size(); });
}

uint8_t CopyToNewFile(Env& env, const std::string& from,
                      const std::string& to) {
  // The target goes before the source is opened, so the two names must not mean the same file.
  uint8_t err = env.EraseFile(to);
  if (err != kIoOk && err != kIoFileNotFound) return err;
  FileHandle out = kNoFile;
  if ((err = env.CreateNewFile(to, &out)) != kIoOk) return err;
  FileHandle in = kNoFile;
  // The target exists by now, so a failed open does not return here but runs on to the close and
  // erase below.
  err = env.OpenFile(from, OpenMode::kRead, &in);
  std::string buffer(err == kIoOk ? kFilePiece : 0, '\0');
  while (err == kIoOk) {
    uint32_t got = 0, put = 0;
    err = env.ReadFile(in, reinterpret_cast<uint8_t*>(buffer.data()),
                       kFilePiece, &got);
    if (err != kIoOk || got == 0) break;
    err = env.WriteFile(out, reinterpret_cast<const uint8_t*>(buffer.data()),
                        got, &put);
    if (err == kIoOk && put < got) err = kIoDiskFull;
  }
  if (in != kNoFile) {
    const uint8_t closeErr = env.CloseFile(in);
    if (err == kIoOk) err = closeErr;
  }
  // Needs the handle still open, so it comes before the close.
  if (err == kIoOk) err = env.SyncFile(out);
  const uint8_t closeErr = env.CloseFile(out);
  if (err == kIoOk) err = closeErr;
  if (err != kIoOk) {
    env.EraseFile(to);
    return err;
  }
  return env.SyncDirectoryOf(to);
}

}  // namespace queldran::tool
