// What a subcommand of queldran-tool is: its name, synopsis, help text and
// file count beside the function that runs it, so that each command's file
// says all of its interface and the dispatcher only lists them.  Options
// are bound by name to the fields of the command's own options.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMAND_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMAND_H_

#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace queldran::tool {

// Exit codes of the tool.
constexpr int kToolOk = 0;
constexpr int kToolFailed = 1;    // a file could not be read or written
constexpr int kToolBadUsage = 2;  // the command line is wrong

struct Io {
  Env& env;
  std::ostream& out;
  std::ostream& err;
  const char* command;  // "export", ...
  // What "-" reads; none where the caller has no standard input to give.
  std::istream* in = nullptr;
};

// The message as the one line on standard error; answers kToolFailed.
int Fail(Io& io, const std::string& message);

// The same for a wrong command line; answers kToolBadUsage.
int BadUsage(Io& io, const std::string& message);

struct Command {
  const char* name;      // "export"
  const char* summary;   // what it does, the line the overview gives it
  const char* synopsis;  // what follows "queldran-tool NAME " in the usage
  size_t files;          // how many file arguments it takes
  const char* help;      // what --help prints after the usage line
  // Reads the arguments after the name (ReadCommandLine) and runs;
  // answers the exit code.
  int (*main)(Io& io, const Command& self,
              const std::vector<std::string>& args);
};

// "queldran-tool NAME SYNOPSIS"
std::string UsageLine(const Command& command);

// One option a command takes, bound to a field of its options: a flag
// ("--force") sets a bool; a value option ("--encoding=437") sets a string
// to one of its choices.
struct Option {
  static Option Flag(const char* name, bool* set);
  static Option Value(const char* name, std::string* value,
                      std::initializer_list<const char*> choices);
  // A value option whose values are too many, or too loosely spelt, to
  // list: `accepts` tells, and `takes` is what the refusal says it takes.
  static Option Checked(const char* name, std::string* value,
                        bool (*accepts)(std::string_view), const char* takes);

  const char* name = "";
  bool* flag = nullptr;
  std::string* value = nullptr;
  std::vector<std::string> choices;
  bool (*accepts)(std::string_view) = nullptr;
  const char* takes = nullptr;
};

// The arguments after the command's name: each option into its field, the
// rest into *files ("--" ends the options, "-" is a file).  Empty when the
// command is to run; else the exit code it ends with, after --help printed
// its help or the one line that says what is wrong (an option it does not
// take, a value not among the choices, the wrong number of files) was
// written.
std::optional<int> ReadCommandLine(Io& io, const Command& command,
                                   const std::vector<std::string>& args,
                                   const std::vector<Option>& options,
                                   std::vector<std::string>* files);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMAND_H_
