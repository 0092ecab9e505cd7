// What each column of the table is: the user-record bytes it fills, the
// rule the import reads it by, and what the host keeps there where that
// is known.  `queldran-tool fields` prints it; the man page carries the
// same lines.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_GUIDE_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_GUIDE_H_

#include <string>
#include <vector>

namespace queldran::tool {

struct FieldGuideLine {
  std::string name;   // the field, as the table names it
  std::string shape;  // "C 30", "N 3", ...
  std::string bytes;  // user-record bytes it fills ("-" for none)
  std::string rule;   // how the import reads it, its limit
  std::string use;    // what it is for, where known; "-" otherwise
};

// One line per field, in the table's order.
std::vector<FieldGuideLine> FieldGuide();

// The guide as aligned text, one field per line under a heading.
std::string FieldGuideText();

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_GUIDE_H_
