// repair: a table that LibreOffice or another dBase program saved, written
// back in the layout queldran takes.
#include <ostream>

#include "code_pages.h"
#include "commands.h"
#include "tables/dbf_table.h"
#include "platform/io_errors.h"
#include "table_files.h"
#include "table_repair.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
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
    "or flag of asterisks (dBase's \"no value\") is empty, a flag so no; a\n"
    "value of NUL bytes (R's missing text) is empty, and a text wider than\n"
    "its field (R widens a field to its name) loses the blanks and NULs\n"
    "behind; a missing end-of-file byte is accepted; every such change is\n"
    "named on standard error, a NUL shown as \\0.\n"
    "Texts are converted to code page 437, with a note, from the character\n"
    "set the table declares: a .cpg file beside it (GDAL, ESRI), else its\n"
    "header's language-driver byte (GDAL writes 1252 by default).  A\n"
    "table that declares none and whose bytes above 0x7F are all UTF-8\n"
    "(LibreOffice saving with UTF-8) is converted from UTF-8; any other is\n"
    "taken as code page 437.  A character 437 has no place for is an error\n"
    "naming the record and field.  --encoding=NAME overrides what the\n"
    "table declares: utf-8, 437, 850, 852, 1252 or iso-8859-1, spelt as\n"
    ".cpg files spell them too (UTF8, CP1252, ANSI 1252, 88591 ...).\n";

struct RepairOptions {
  bool force = false;
  std::string encoding;  // a code page's name, or empty (the table's own)
};

// The .cpg file GDAL and ESRI write beside a table: its name with the
// extension .cpg, in the case of the table's own extension.  The Env finds
// a name in any case of its letters, as DOS would.
std::string CpgName(const std::string& table) {
  size_t slash = table.find_last_of("/\\");
  size_t dot = table.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return table + ".cpg";
  }
  bool upper = table.find_first_of("abcdefghijklmnopqrstuvwxyz", dot) ==
               std::string::npos;
  return table.substr(0, dot) + (upper ? ".CPG" : ".cpg");
}

// What the table's .cpg file says into *encoding; false (and the line
// written) when one is there but cannot be read.  Standard input has none.
bool ReadCpg(Io& io, const std::string& table, TableEncoding* encoding) {
  if (table == "-") return true;
  const std::string name = CpgName(table);
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, name, &bytes);
  if (err == kIoFileNotFound || err == kIoPathNotFound) return true;
  if (err != kIoOk) {
    Fail(io, FileError(name, err));
    return false;
  }
  encoding->cpgName = name;
  encoding->cpg = bytes;
  return true;
}

// "UTF-8", "code page 1252"
std::string SetName(CodePage page) {
  if (page == CodePage::kUtf8 || page == CodePage::kIso8859_1) {
    return CodePageName(page);
  }
  return std::string("code page ") + CodePageName(page);
}

int Repair(Io& io, const RepairOptions& options, const std::string& in,
           const std::string& out) {
  InputFile input;
  uint8_t err = input.Open(io, in);
  if (err != kIoOk) return Fail(io, FileError(in, err));
  // The table is read again for each look instead of held: once to check
  // every value (and, where nothing declares it, to tell its character
  // set), once for the changes when there are any, once to write it.
  TableFile source(input);
  source.Start();
  if (source.StartError() != kIoOk) {
    return Fail(io, FileError(in, source.StartError()));
  }
  TableEncoding encoding;
  CodePage given;
  if (ParseCodePageName(options.encoding, &given)) {
    encoding.given = given;
  } else if (!ReadCpg(io, in, &encoding)) {
    return kToolFailed;
  }
  TableRepair repair(source, in);
  std::string error;
  if (!repair.Check(encoding, &error)) return Fail(io, error);
  const RepairedTable& table = repair.Table();
  if (table.codePage != CodePage::k437) {
    io.err << "queldran-tool repair: note: " << in;
    if (encoding.given) {
      io.err << ": its texts are read as " << SetName(table.codePage);
    } else if (!table.declaredBy.empty()) {
      io.err << ": its texts are " << SetName(table.codePage) << ", as "
             << table.declaredBy << " says";
    } else {
      io.err << ": its texts are UTF-8 (as LibreOffice saves with that "
                "character set)";
    }
    io.err << "; they are stored in code page 437, which queldran reads "
              "(--encoding=437 takes the bytes as they are)\n";
  }
  for (const std::string& w : table.warnings) {
    io.err << "queldran-tool " << io.command << ": warning: " << in << ": "
           << w << "\n";
  }
  if (!repair.ChangeLines(
          [&](const std::string& c) {
            io.err << "queldran-tool " << io.command << ": changed: " << in
                   << ": " << c << "\n";
          },
          &error)) {
    return Fail(io, error);
  }
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  const size_t n = table.recordCount;
  OutputFile written(io, out);
  written.Write(ToolTableHeader(static_cast<uint32_t>(n), Today(io.env)));
  if (!repair.Records(
          [&](const DbfRecord& r) {
            written.Write(std::string_view(
                reinterpret_cast<const char*>(r.data()), r.size()));
          },
          &error)) {
    return Fail(io, error);
  }
  written.Write(std::string(1, static_cast<char>(kDbfEndOfFile)));
  input.Close();
  if (!written.Finish()) return kToolFailed;
  ReportTo(io, out) << out << ": " << n
                    << " table records in the layout queldran takes, of which "
                       "it would process "
                    << (n > 0 ? n - 1 : 0) << " (record 0 is never imported)\n";
  return kToolOk;
}

int RepairMain(Io& io, const Command& self,
               const std::vector<std::string>& args) {
  RepairOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(
          io, self, args,
          {Option::Flag("--force", &options.force),
           Option::Checked("--encoding", &options.encoding, IsCodePageName,
                           kCodePageChoices)},
          &files)) {
    return *end;
  }
  return Repair(io, options, files[0], files[1]);
}

}  // namespace

const Command kRepairCommand = {
    "repair",
    "makes a table of queldran's layout from a dBase table",
    "[--force] [--encoding=NAME] IN.DBF OUT.DBF",
    2,
    kHelp,
    RepairMain};

}  // namespace queldran::tool
