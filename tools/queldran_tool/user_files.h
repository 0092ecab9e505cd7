// The board's user file as the commands read it: whole 512-byte records,
// and the words for a file a crash or a cut-off copy damaged.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_FILES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "tool_files.h"
#include "convert/records.h"
#include "userlog/userlog_damage.h"

namespace queldran::tool {

// The whole records of the bytes of a user file already read; a trailing
// partial record is left out with a warning, a file above the importer's
// limit is refused.
bool UserRecords(Io& io, const std::string& name, std::string_view bytes,
                 std::vector<UserlogRecord>* users);

// Opens a user file to be read record by record (ForEachRecord): the same
// refusal and warning as UserRecords, from the file's size, before any
// record is read.  *count is the number of whole records.
bool OpenUserFile(Io& io, const std::string& name, InputFile* input,
                  size_t* count);

// The refusal of a user file of `count` whole records above the
// importer's limit: false, and the line written.
bool UserCountAllowed(Io& io, const std::string& name, size_t count);

// What is wrong with a damaged user file: "record 17 (and 3 more) is all
// zero bytes", "it ends 188 bytes into a record (700 bytes, not whole
// records of 512)", or both, joined by "; ".
std::string DamageText(const UserlogDamage& damage);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_FILES_H_
