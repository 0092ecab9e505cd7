// fields: the guide to the table's fields.
#include <ostream>

#include "commands.h"
#include "field_guide.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Prints each field of the table: its name, dBase type and width, the\n"
    "bytes of the user record it fills, the rule the import reads it by\n"
    "(with its limit), and what it is for where that is known; the long\n"
    "columns wrap, so that the guide fits 80 columns.\n";

// The command takes no options and kFieldsCommand gives a file count of 0, so ReadCommandLine
// settles every argument: --help or a wrong command line ends here with the exit code it answers.
// `files` is passed because the call needs it, and is not read afterwards.
int FieldsMain(Io& io, const Command& self,
               const std::vector<std::string>& args) {
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args, {}, &files)) return *end;
  io.out << FieldGuideText();
  return kToolOk;
}

}  // namespace

const Command kFieldsCommand = {
    "fields",
    "prints the guide to the table's fields",
    "",
    0,
    kHelp,
    FieldsMain};

}  // namespace queldran::tool
