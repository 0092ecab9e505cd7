/*
 * Reads a subcommand's arguments and writes its usage and error lines. The command describes its
 * options with the Option builders, each tied to a variable of its own, and ReadCommandLine fills
 * those variables and the file list in one pass. An empty result means the command goes on; a
 * number is the exit code to end with.
 */
#include "command.h"

#include <ostream>

namespace queldran::tool {

namespace {

// "utf-8 or 437", "a, b or c"
std::string Alternatives(const std::vector<std::string>& choices) {
  std::string text;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += choices[i];
  }
  return text;
}

// False (and the line written) when the option is not one the command
// takes or its value is not one of its choices.
bool TakeOption(Io& io, const std::string& arg,
                const std::vector<Option>& options) {
  for (const Option& o : options) {
    const std::string name = o.name;
    if (o.flag != nullptr && arg == name) {
      *o.flag = true;
      return true;
    }
    // The "=" belongs to the match, so a value option given bare ends as unknown. The value is
    // stored before it is checked and stays stored when refused.
    if (o.value != nullptr && arg.starts_with(name + "=")) {
      *o.value = arg.substr(name.size() + 1);
      // An option needs a check or at least one choice, or no value would be taken.
      if (o.accepts != nullptr && o.accepts(*o.value)) return true;
      for (const std::string& choice : o.choices) {
        if (*o.value == choice) return true;
      }
      BadUsage(io, name + " takes " +
                       (o.takes != nullptr ? std::string(o.takes)
                                           : Alternatives(o.choices)) +
                       ", not \"" + *o.value + "\"");
      return false;
    }
  }
  BadUsage(io, "unknown option " + arg);
  return false;
}

}  // namespace

int Fail(Io& io, const std::string& message) {
  io.err << "queldran-tool " << io.command << ": " << message << "\n";
  return kToolFailed;
}

int BadUsage(Io& io, const std::string& message) {
  io.err << "queldran-tool " << io.command << ": " << message
         << " (see queldran-tool " << io.command << " --help)\n";
  return kToolBadUsage;
}

std::string UsageLine(const Command& command) {
  return std::string("queldran-tool ") + command.name +
         (*command.synopsis != '\0' ? " " : "") + command.synopsis;
}

Option Option::Flag(const char* name, bool* set) {
  Option o;
  o.name = name;
  o.flag = set;
  return o;
}

// `value` is kept as a pointer, so the variable must outlive the parsing.
Option Option::Value(const char* name, std::string* value,
                     std::initializer_list<const char*> choices) {
  Option o;
  o.name = name;
  o.value = value;
  o.choices.assign(choices.begin(), choices.end());
  return o;
}

Option Option::Checked(const char* name, std::string* value,
                       bool (*accepts)(std::string_view), const char* takes) {
  Option o;
  o.name = name;
  o.value = value;
  o.accepts = accepts;
  o.takes = takes;
  return o;
}

std::optional<int> ReadCommandLine(Io& io, const Command& command,
                                   const std::vector<std::string>& args,
                                   const std::vector<Option>& options,
                                   std::vector<std::string>* files) {
  bool optionsEnd = false;
  bool help = false;
  for (const std::string& a : args) {
    // A lone "-" and an empty argument count as files. After "--" everything does, so a file named
    // "-x" can be given.
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      files->push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      // Only noted here: a bad option later on the line still fails, but a wrong number of files
      // does not keep the help from being shown.
      help = true;
    } else if (!TakeOption(io, a, options)) {
      return kToolBadUsage;
    }
  }
  if (help) {
    io.out << "usage: " << UsageLine(command) << "\n\n" << command.help;
    return kToolOk;
  }
  // The files were appended, so the caller's list must start empty for this count to hold. Two
  // files where none belong give "takes no files, not 2 file arguments".
  if (files->size() != command.files) {
    std::string takes = command.files == 0 ? "no files" : command.synopsis;
    return BadUsage(io, "takes " + takes + ", not " +
                            std::to_string(files->size()) + " file argument" +
                            (files->size() == 1 ? "" : "s"));
  }
  return std::nullopt;
}

}  // namespace queldran::tool
