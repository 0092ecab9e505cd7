#include "tool.h"

#include <ostream>
#include <string_view>

#include "commands.h"

namespace queldran::tool {

namespace {

struct Command {
  const char* name;
  const char* synopsis;  // after "queldran-tool NAME "
  size_t files;          // how many file arguments it takes
  Options options;
  int (*run)(Io&, const Args&);
  const char* help;
};

const Command kCommands[] = {
    {"template", "[--force] OUT.DBF", 1, {true, false}, TemplateCommand,
     "Writes an empty table of the layout queldran takes: the dBase III\n"
     "header with its 125 fields, and record 0, which queldran never\n"
     "imports, holding the name \"(record 0 is never imported)\".  Add the\n"
     "users from record 1 on.\n"},
    {"export", "[--force] [--raw] USERLOG.BBS OUT.DBF", 2,
     {true, false, true, false},
     ExportCommand,
     "Turns a user file into a table: table record k from user record k,\n"
     "record 0 (the sysop's, never imported) included, OLD_NAME and\n"
     "USER_NAME both the user's name.  Run queldran in update mode on the\n"
     "table as it is and USERLOG.BBS stays byte for byte as it was; a user\n"
     "for whom that cannot hold is named on standard error with the values\n"
     "the table cannot carry.  So that every dBase reader reads the table\n"
     "right, a stored date that is no calendar date is written blank and a\n"
     "text up to its NUL (the user is named with the field); --raw keeps\n"
     "both as stored, for tables that only queldran and this tool read.\n"},
    {"dump", "[--json] USERLOG.BBS|TABLE.DBF", 1, {false, true}, DumpCommand,
     "Writes one line per record to standard output, every field decoded,\n"
     "texts in UTF-8: CSV with a header, or JSON lines with --json.  A\n"
     "table is told from a user file by its header.  Record 0 is marked:\n"
     "the sysop's in a user file, never imported in a table.\n"},
    {"to-csv", "[--force] TABLE.DBF OUT.CSV", 2, {true, false}, ToCsvCommand,
     "Writes the table as UTF-8 CSV for a spreadsheet: RECORD, DELETED and\n"
     "the 125 fields; record 0 is the row \"0 (never imported)\".\n"},
    {"from-csv", "[--force] IN.CSV OUT.DBF", 2, {true, false},
     FromCsvCommand,
     "Writes the table that a UTF-8 CSV describes, in the layout queldran\n"
     "takes.  The header names the columns (any of the fields, in any\n"
     "order; RECORD and DELETED as to-csv writes them).  The row marked\n"
     "\"0 (never imported)\" becomes record 0; without one, record 0 is the\n"
     "placeholder and the rows are records 1 on.  Cells are separated by\n"
     "commas, semicolons or tabs, as the header line shows.  Flags take any\n"
     "usual spelling of yes or no (T/F, Y/N, 1/0, true/false); a blank\n"
     "A-flag cell keeps every flag (--------).  A value longer than its\n"
     "field, a character outside code page 437, a number that is not whole\n"
     "or a flag that is no yes or no is an error naming its row and column,\n"
     "and nothing is written.\n"},
    {"repair", "[--force] [--encoding=utf-8|437] IN.DBF OUT.DBF", 2,
     {true, false, false, true}, RepairCommand,
     "Writes a table that LibreOffice or another dBase program saved back\n"
     "in the layout queldran takes.  Such programs keep the fields but\n"
     "rewrite the header, and queldran refuses the table as \"not the\n"
     "correct version\": \"(checksum)\" when the descriptors' reserved\n"
     "bytes were cleared, \"(filesize)\" or \"(recordsize)\" when a field\n"
     "was widened (LibreOffice makes a 10-digit number field 11 wide for a\n"
     "minus sign).  The fields are found by their names, in any\n"
     "order and of any width; each value is stored in its field as dBase\n"
     "stores it, numbers aligned right, the records and their deletion\n"
     "marks kept.  A missing field, or a value that does not fit its field\n"
     "or is no whole number where queldran reads one, is an error naming\n"
     "the record and field, and nothing is written.  Fields queldran does\n"
     "not read are left out with a warning.  A flag field comes out T or F\n"
     "from 1/0, Y/N, true/false (GDAL writes booleans as 1 and 0); a number\n"
     "of asterisks (dBase's \"no value\") is empty; a missing end-of-file\n"
     "byte is accepted; every such change is named on standard error.  A\n"
     "table whose bytes above 0x7F are all UTF-8 (LibreOffice saving with\n"
     "UTF-8) is converted to code page 437 with a note; --encoding=utf-8 or\n"
     "--encoding=437 forces the character set.\n"},
    {"fields", "", 0, {false, false}, FieldsCommand,
     "Prints one line per field of the table: its name, dBase type and\n"
     "width, the bytes of the user record it fills, the rule the import\n"
     "reads it by (with its limit), and what it is for where that is\n"
     "known.\n"},
    {"preview", "[--diff [--json]]", 0, {false, true, false, false, true},
     PreviewCommand,
     "Run where queldran would run: reads the same QUELDRAN.CFG, runs the\n"
     "whole import on copies of the files it names (host files, table,\n"
     "log) in a temporary directory, and prints what queldran would show\n"
     "and log and how it would end.  No file is changed.  Lines of\n"
     "QUELDRAN.CFG that queldran takes without a word but not as meant\n"
     "(an unknown key, blanks around \"=\", MODE=BOTH, ...) are warned\n"
     "about, with their line numbers.  --diff then lists every record of\n"
     "USERLOG.BBS that the run would change, found by comparing the copy\n"
     "before and after it: record number, name, updated, appended or (an\n"
     "overwrite run) removed, and each field that changes with its old and\n"
     "new value as dump names and shows it, one line per field; changed\n"
     "bytes that no field shows are named by their offsets, in hex.  With\n"
     "--json each user is one JSON object on one line.  The last line\n"
     "counts the users updated, appended and unchanged.\n"},
    {"restore", "[--force]", 0, {true, false}, RestoreCommand,
     "Run where queldran runs, after a run that went wrong: puts the\n"
     "backups that run made, ULOGBBS.BAK and ULOGPTR.BAK (under TBBS_PATH\n"
     "from QUELDRAN.CFG), back as USERLOG.BBS and USERLOG.PTR.  Each file is\n"
     "written whole under another name, forced onto the disk and moved over\n"
     "the old one, or the board is left as it was; the files it replaces\n"
     "are kept as USERLOG.BBS.before-restore and USERLOG.PTR.before-restore.\n"
     "A file that already holds its backup is left alone.  It refuses, and\n"
     "changes nothing, when a backup is missing or not a whole file, and,\n"
     "unless --force is given, when the log does not show how the last run\n"
     "ended, when a backup is older than the last run, or when a host file\n"
     "was changed after the last run ended (the host has been running\n"
     "since).  One line per file says what was put back.\n"},
};

void Usage(std::ostream& out) {
  out << "usage: queldran-tool SUBCOMMAND [--help] ...\n";
  for (const Command& c : kCommands) {
    out << "  queldran-tool " << c.name
        << (*c.synopsis != '\0' ? " " : "") << c.synopsis << "\n";
  }
  out << "  queldran-tool --version\n"
      << "No subcommand writes over an existing file without --force.\n";
}

}  // namespace

int RunTool(const std::vector<std::string>& args, Env& env, std::ostream& out,
            std::ostream& err) {
  if (args.empty()) {
    err << "queldran-tool: give a subcommand: template, export, dump, "
           "to-csv, from-csv, repair, fields, preview or restore (see "
           "queldran-tool --help)\n";
    return kToolBadUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(out);
    return kToolOk;
  }
  if (args[0] == "--version") {
    out << "queldran-tool " << QUELDRAN_VERSION << "\n";
    return kToolOk;
  }
  for (const Command& c : kCommands) {
    if (args[0] != c.name) continue;
    Io io{env, out, err, c.name};
    Args parsed;
    if (!ParseArgs(io, args, 1, c.options, &parsed)) return kToolBadUsage;
    if (parsed.help) {
      out << "usage: queldran-tool " << c.name
          << (*c.synopsis != '\0' ? " " : "") << c.synopsis << "\n\n"
          << c.help;
      return kToolOk;
    }
    if (parsed.files.size() != c.files) {
      std::string takes = c.files == 0 ? "no files" : c.synopsis;
      return BadUsage(io, "takes " + takes + ", not " +
                              std::to_string(parsed.files.size()) +
                              " file argument" +
                              (parsed.files.size() == 1 ? "" : "s"));
    }
    return c.run(io, parsed);
  }
  err << "queldran-tool: unknown subcommand \"" << args[0]
      << "\" (see queldran-tool --help)\n";
  return kToolBadUsage;
}

}  // namespace queldran::tool
