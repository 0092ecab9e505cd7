/*
 * Holds the steps that subcommands share: parsing options, reading user files and tables, and
 * wording what went wrong. The readers fetch a whole file into memory and pass the bytes to
 * UserRecords or ParseTable, which can also be called with bytes already at hand. Problems are
 * written to io.err where they are found, and the bool answer then only tells the caller to stop.
 * Warnings go to the same stream but leave the answer true.
 */
#include "tool_common.h"

#include <ostream>

#include "dbf/dbf_file.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "table_repair.h"
#include "text/text_helpers.h"

namespace queldran::tool {

// The bool helpers below drop this exit code and answer false, so their caller has to return
// kToolFailed itself and should not report the problem again.
int Fail(Io& io, const std::string& message) {
  io.err << "queldran-tool " << io.command << ": " << message << "\n";
  return kToolFailed;
}

int BadUsage(Io& io, const std::string& message) {
  io.err << "queldran-tool " << io.command << ": " << message
         << " (see queldran-tool " << io.command << " --help)\n";
  return kToolBadUsage;
}

// Fields of *out are only set, never reset, so the caller passes a fresh Args. An option that
// exists but is not enabled in `options` falls through to the last branch and is reported as
// unknown.
bool ParseArgs(Io& io, const std::vector<std::string>& args, size_t first,
               const Options& options, Args* out) {
  bool optionsEnd = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as files. After "--" everything does, so "-- --force"
    // names a file called --force.
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      out->files.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--force" && options.force) {
      out->force = true;
    } else if (a == "--json" && options.json) {
      out->json = true;
    } else if (a == "--diff" && options.diff) {
      out->diff = true;
    } else if (a == "--raw" && options.raw) {
      out->raw = true;
    } else if (a.starts_with("--encoding=") && options.encoding) {
      out->encoding = a.substr(a.find('=') + 1);
      // "--encoding=" with nothing behind it is refused here too, because an empty encoding in
      // Args means that none was given.
      if (out->encoding != "utf-8" && out->encoding != "437") {
        BadUsage(io, "--encoding takes utf-8 or 437, not \"" +
                         out->encoding + "\"");
        return false;
      }
    } else {
      BadUsage(io, "unknown option " + a);
      return false;
    }
  }
  return true;
}

std::string IoErrorText(uint8_t ioError) {
  std::string text = IoErrorCause(ioError);
  // queldran names the variable on a line of its own; the tool's message
  // is one line, so the way out goes at its end.
  if (ioError == kIoInvalidDrive) {
    text += "; where drives are folders, map it: QUELDRAN_DRIVE_<letter>=folder";
  }
  return text;
}

std::string FileError(const std::string& name, uint8_t ioError) {
  return name + ": " + IoErrorText(ioError);
}

bool OutputAllowed(Io& io, const std::string& name, bool force) {
  // With force the file is not even looked up. This only checks and creates nothing, so it has to
  // be asked before the output is written.
  if (force || !FileExists(io.env, name)) return true;
  Fail(io, name + " exists (give --force to write over it)");
  return false;
}

DbfDate Today(Env& env) {
  // One reading of the clock supplies all three parts, so they belong to the same day even around
  // midnight.
  ClockReading now = env.Now();
  DbfDate d;
  d.year = now.year;
  d.month = now.month;
  d.day = now.day;
  return d;
}

bool ReadUserFile(Io& io, const std::string& name,
                  std::vector<UserlogRecord>* users) {
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, name, &bytes);
  if (err != kIoOk) {
    Fail(io, FileError(name, err));
    return false;
  }
  return UserRecords(io, name, bytes, users);
}

bool UserRecords(Io& io, const std::string& name, std::string_view bytes,
                 std::vector<UserlogRecord>* users) {
  // The division rounds down: with records of 512 bytes, a file of 700 bytes gives one record and
  // a rest of 188. The limit is checked before the vector is sized, so a refused file leaves
  // *users as it was.
  size_t count = bytes.size() / kUserlogRecordLength;
  if (count > kUserLimit) {
    Fail(io, name + " holds " + std::to_string(count) +
                 " users; queldran takes at most " +
                 std::to_string(kUserLimit));
    return false;
  }
  if (size_t rest = bytes.size() % kUserlogRecordLength; rest != 0) {
    io.err << "queldran-tool " << io.command << ": warning: " << name
           << " ends in a partial record of " << rest
           << " bytes, which queldran does not count and which is left out\n";
  }
  users->assign(count, UserlogRecord{});
  for (size_t k = 0; k < count; ++k) {
    // The offset stays within `bytes` because count covers whole records only.
    bytes.copy(reinterpret_cast<char*>((*users)[k].data()),
               kUserlogRecordLength, k * kUserlogRecordLength);
  }
  return true;
}

// Damage with neither zero records nor partial bytes gives an empty text.
std::string DamageText(const UserlogDamage& damage) {
  std::string text;
  if (damage.zeroRecords > 0) {
    text = "record " + std::to_string(damage.firstZeroRecord);
    // zeroRecords includes the first one, which is already named: 4 of them read "(and 3 more)".
    if (damage.zeroRecords > 1) {
      text += " (and " + std::to_string(damage.zeroRecords - 1) + " more)";
    }
    text += " is all zero bytes";
  }
  if (damage.partialBytes > 0) {
    if (!text.empty()) text += "; ";
    text += "it ends " + std::to_string(damage.partialBytes) +
            (damage.partialBytes == 1 ? " byte" : " bytes") +
            " into a record (" + std::to_string(damage.size) +
            " bytes, not whole records of " +
            std::to_string(kUserlogRecordLength) + ")";
  }
  return text;
}

bool ReadTable(Io& io, const std::string& name, DbfTable* table) {
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, name, &bytes);
  if (err != kIoOk) {
    Fail(io, FileError(name, err));
    return false;
  }
  return ParseTable(io, name, bytes, table);
}

bool ParseTable(Io& io, const std::string& name, std::string_view bytes,
                DbfTable* table) {
  std::string problem;
  // A wrong layout ends here. A missing checksum alone only warns below, and the table is still
  // handed to the caller.
  if (!ParseDbfTable(bytes, table, &problem)) {
    Fail(io, name + " is not a table of the layout queldran takes: " +
                 problem + RepairHint(name, bytes));
    return false;
  }
  if (!table->checksumOk) {
    io.err << "queldran-tool " << io.command << ": warning: " << name
           << " has the fields but not the descriptor checksum that queldran"
              " checks; queldran refuses it as it is"
           << RepairHint(name, bytes) << "\n";
  }
  return true;
}

std::string RepairHint(const std::string& name, std::string_view bytes) {
  if (!Repairable(bytes)) return "";
  return " (queldran-tool repair " + name +
         " NEW.DBF writes it in the layout queldran takes)";
}

bool WriteOutput(Io& io, const std::string& name, const std::string& bytes) {
  // This goes straight to the named file, whether or not it exists; OutputAllowed is the check
  // that protects an existing one.
  uint8_t err = WriteFileBytes(io.env, name, bytes);
  if (err == kIoOk) return true;
  Fail(io, FileError(name, err));
  return false;
}

std::string ToolTableImage(const std::vector<DbfRecord>& records,
                           const DbfDate& lastUpdate) {
  std::string image = DbfTableImage(records, lastUpdate);
  // Patched in place, so the image keeps its length. Even a table without records has a header
  // that reaches past this byte.
  image[kLanguageDriverOffset] = static_cast<char>(kLanguageDriverCp437);
  return image;
}

// Walks the text one UTF-8 sequence at a time and copies a sequence only after its lead and
// continuation bytes have been checked.
std::string Printable(std::string_view utf8) {
  std::string shown;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length; 0 marks a stray continuation byte (0x80 to 0xBF) or 0xC0 and
    // 0xC1, which begin no valid sequence. Leads above 0xF4 get 4 here and are turned down in the
    // next statement, which also keeps the loop from reading past the end.
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                                 : lead >= 0xC2 ? 2 : 0;
    bool valid = n > 0 && lead <= 0xF4 && i + n <= utf8.size();
    for (size_t k = 1; valid && k < n; ++k) {
      valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) {
      // Only the one byte is replaced and the scan resumes right behind it. For 0xE2 followed by a
      // final "A", the 0xE2 becomes a glyph and the "A" is still shown.
      shown += Cp437ToUtf8(utf8.substr(i, 1));
      ++i;
      continue;
    }
    std::string_view seq = utf8.substr(i, n);
    i += n;
    if (n == 1) {
      shown += lead < 0x20 || lead == 0x7F ? Cp437ToUtf8(seq) : std::string(seq);
    } else if (n == 2 && lead == 0xC2 &&
               static_cast<unsigned char>(seq[1]) < 0xA0) {
      shown += "\xEF\xBF\xBD";  // a C1 control
    } else {
      shown += seq;
    }
  }
  return shown;
}

}  // namespace queldran::tool
