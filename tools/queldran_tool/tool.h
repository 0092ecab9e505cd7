// queldran-tool: the companion of queldran for sysops without dBase III.
// It makes, fills, reads and checks USERLOG.DBF tables; queldran itself
// stays the program that takes no arguments.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran::tool {

// One run of the tool: `args` without the program name.  Board files go
// through `env`; reports to `out`, errors and warnings to `err`.  Answers
// the exit code.
int RunTool(const std::vector<std::string>& args, Env& env, std::ostream& out,
            std::ostream& err);

// The same with `in` as what "-" reads.
int RunTool(const std::vector<std::string>& args, Env& env, std::istream& in,
            std::ostream& out, std::ostream& err);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_H_
