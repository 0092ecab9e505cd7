// The lines of QUELDRAN.CFG that queldran takes without a word but not as
// their writer meant: it ignores unknown keys and values and keeps what it
// cannot use, as the original did.  preview names them.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_CONFIG_CHECK_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_CONFIG_CHECK_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace queldran::tool {

// One line per doubtful setting ("line 3: ..."), for the file's bytes
// (code page 437), its lines counted as queldran counts them: an unknown
// key, blanks around "=" or at the end of a value, a MODE other than
// UPDATE, APPEND or OVERWRITE, DEBUG other than TRUE, ON, FALSE or
// OFF, OVERWRITE_POINTERS other than TRUE, FALSE or OFF, a TBBS_PATH without its closing
// "\" or "/", a drive letter that names nothing here (`driveUnmapped`
// answers for a letter, upper case: Env::UnmappedDrive), a value longer
// than the 40 characters queldran keeps.
std::vector<std::string> ConfigWarnings(
    std::string_view text, const std::function<bool(char)>& driveUnmapped);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CONFIG_CHECK_H_
