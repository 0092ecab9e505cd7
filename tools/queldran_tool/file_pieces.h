// Files read and copied through the Env a piece at a time, for commands
// that look at or copy the board's large files without holding them: a
// user file of 25000 users is 12.8 MB, and the log grows with every run.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_FILE_PIECES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_FILE_PIECES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace queldran::tool {

// The most bytes held of a file at once.
constexpr uint32_t kFilePiece = 65536;

// Reads the file from byte `from` to its end, handing each piece to
// `piece` in order; 0 or the I/O error number (that of the open, a read,
// or the close).  Opened for reading only, so it never changes the file.
uint8_t ReadFilePieces(Env& env, const std::string& name, uint64_t from,
                       const std::function<void(std::string_view)>& piece);

// How many bytes the file holds, counted by reading it through: a file
// that cannot be read to its end fails here as it would when it is used.
uint8_t ReadFileSize(Env& env, const std::string& name, uint64_t* size);

// Copies `from` to `to` as WriteNewFileBytes writes its bytes: whatever
// stands under `to` is erased first (a link itself, never what it points
// at), the file is made new, written, forced onto the disk with its
// directory, and erased again when any step fails.  A write that stores
// less than it was given is a full disk (101).
uint8_t CopyToNewFile(Env& env, const std::string& from,
                      const std::string& to);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_FILE_PIECES_H_
