// from-csv: the table that a UTF-8 CSV describes, or an error naming the
// row and column that does not fit and no file at all.
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "code_pages.h"
#include "commands.h"
#include "csv.h"
#include "scratch_directory.h"
#include "platform/io_errors.h"
#include "table_csv.h"
#include "table_files.h"
#include "text/text_helpers.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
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
    "and nothing is written.\n"
    "\n"
    "What SQL servers write comes back too.  A row whose USER_NAME or\n"
    "OLD_NAME is \"(record 0 is never imported)\", in any case, is record 0\n"
    "wherever it stands.  Dates may be YYYY-MM-DD; 0000-00-00, NULL and \\N\n"
    "there are no date.  --format=tsv reads tab-separated text as\n"
    "\"mariadb -B\" and PostgreSQL's COPY ... TO STDOUT write it: no quotes,\n"
    "\\t \\n \\\\ escapes, \\N or NULL for no value.  --encoding=437 takes\n"
    "the cells as code page 437 bytes (a latin1 client reading a MariaDB\n"
    "table that dbf2mysql loaded gives those); utf-8 is the default, and\n"
    "850, 852, 1252 and iso-8859-1 are converted, spelt as repair takes\n"
    "them.\n";

// How much of the CSV is read at once.
constexpr size_t kPiece = 1 << 16;

struct FromCsvOptions {
  bool force = false;
  std::string format;    // "csv" (the default) or "tsv"
  std::string encoding;  // a code page's name; UTF-8 when empty
};

// Where the table goes as it is made.  Its header's count and record 0
// are known only after the last row (the placeholder row may stand
// anywhere), so both are written again over their places at the end;
// standard output cannot go back, so a table for it is made in the
// tool's scratch directory first and then copied out.
class TableOut {
 public:
  // A named output is written in place and spool_ stays empty, which is how Finish tells the two
  // cases apart. For standard output the file is made inside the scratch directory; if that
  // directory cannot be made, file_ stays unset and problem_ is there to say why.
  TableOut(Io& io, const std::string& out) : io_(io) {
    if (!IsStandardOutput(out)) {
      file_.emplace(io, out);
      return;
    }
    scratch_ = ScratchDirectory::MakeTemporary(&problem_);
    if (scratch_ != nullptr) {
      spool_ = scratch_->path() + "/TABLE.DBF";
      file_.emplace(io, spool_);
    }
  }

  // Ask this before File() or Finish(): both dereference file_ without a check.
  bool Made() const { return file_.has_value(); }
  const std::string& Problem() const { return problem_; }
  OutputFile& File() { return *file_; }

  // Finishes the file first, because the spooled table is then read back from disk by name.
  // Answers false once any step fails, and the caller turns that into kToolFailed.
  bool Finish() {
    if (!file_->Finish()) return false;
    if (spool_.empty()) return true;
    uint8_t err = ReadFilePieces(io_.env, spool_, 0, [&](std::string_view p) {
      io_.out.write(p.data(), static_cast<std::streamsize>(p.size()));
    });
    if (err != kIoOk) {
      Fail(io_, FileError(spool_, err));
      return false;
    }
    // Flushing before the stream is tested brings out a write error that would otherwise stay
    // hidden in the buffer.
    io_.out.flush();
    if (io_.out) return true;
    Fail(io_, "standard output: " + IoErrorText(kIoHardwareFailure));
    return false;
  }

 private:
  Io& io_;
  // Declared before file_, so that it is destroyed after it: the spooled file goes before the
  // directory it lies in.
  std::unique_ptr<ScratchDirectory> scratch_;
  std::string spool_;
  std::string problem_;
  std::optional<OutputFile> file_;
};

// Rows stream from `source` through the reader and TableFromCsvRows into the table, so neither the
// CSV nor the table is held whole here. The first header and record 0 are only placeholders until
// the last row is known.
int FromCsv(Io& io, const FromCsvOptions& options, const std::string& in,
            const std::string& out) {
  CsvForm form;
  form.tsv = options.format == "tsv";
  if (!options.encoding.empty()) {
    // The answer is not looked at, since --encoding is bound with IsCodePageName as its check.
    ParseCodePageName(options.encoding, &form.page);
  }
  InputFile file;
  CsvReader::Source source;
  if (IsStandardInput(in)) {
    if (io.in == nullptr) return Fail(io, FileError(in, kIoFileNotFound));
    // Appends to what the piece already holds, then trims it to what arrived: with 100 bytes there
    // and 20 read, it grows to 65636 and is cut back to 120. A short read at the end of the input
    // is no error; only bad() is.
    source = [&io](std::string* piece) {
      const size_t had = piece->size();
      piece->resize(had + kPiece);
      io.in->read(piece->data() + had, static_cast<std::streamsize>(kPiece));
      piece->resize(had + static_cast<size_t>(io.in->gcount()));
      return io.in->bad() ? kIoHardwareFailure : uint8_t{kIoOk};
    };
  } else {
    if (uint8_t err = file.Open(io, in); err != kIoOk) {
      return Fail(io, FileError(in, err));
    }
    source = [&file](std::string* piece) {
      std::string more;
      uint8_t err = file.Read(kPiece, &more);
      piece->append(more);
      return err;
    };
  }
  CsvReader reader(source, form.tsv, form.page == CodePage::kUtf8);

  // A table that --force would not let out is only checked: nothing is
  // written for it.
  const bool allowed = options.force || IsStandardOutput(out) ||
                       !FileExists(io.env, out);
  const DbfDate today = Today(io.env);
  std::optional<TableOut> table;
  if (allowed) {
    table.emplace(io, out);
    if (!table->Made()) return Fail(io, table->Problem());
    table->File().Write(ToolTableHeader(0, today));
    // Holds the place of record 0, so that the first row handed over lands as record 1.
    DbfRecord slot{};
    table->File().Write(std::string_view(
        reinterpret_cast<const char*>(slot.data()), slot.size()));
  }
  DbfRecord record0{};
  size_t count = 0;
  std::string problem;
  const bool read = TableFromCsvRows(
      reader, form,
      [&](const DbfRecord& r) {
        // Without a table the row has still been checked by the time it gets here, and is then
        // dropped.
        if (table) {
          table->File().Write(std::string_view(
              reinterpret_cast<const char*>(r.data()), r.size()));
        }
      },
      &record0, &count, &problem);
  // A failed read is told as a file error, ahead of `problem`, which speaks of the CSV's content.
  if (!read && reader.ReadError() != kIoOk) {
    return Fail(io, FileError(in, reader.ReadError()));
  }
  if (!read) return Fail(io, in + ": " + problem);
  // `table` is set only where `allowed` held and is used unchecked from here on, so this refusal
  // must cover the same cases as `allowed`.
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  file.Close();
  // Header and record 0 together are as long as the two placeholders written at the start, so
  // writing them at offset 0 leaves record 1 and those after it untouched.
  std::string front = ToolTableHeader(static_cast<uint32_t>(count), today);
  front.append(reinterpret_cast<const char*>(record0.data()), record0.size());
  // The end mark belongs straight after the last row, so it is written before the front is gone
  // back to.
  table->File().Write(std::string(1, static_cast<char>(kDbfEndOfFile)));
  table->File().WriteAt(0, front);
  if (!table->Finish()) return kToolFailed;
  // `count` includes record 0: a count of 5 is reported as 5 table records, 4 of them to process.
  ReportTo(io, out) << out << ": " << count
                    << " table records, of which queldran would process " << count - 1
                    << " (record 0 is never imported)\n";
  return kToolOk;
}

int FromCsvMain(Io& io, const Command& self,
                const std::vector<std::string>& args) {
  FromCsvOptions options;
  std::vector<std::string> files;
  // The options are bound by address, so `options` is filled in by the time this call returns. An
  // option not given leaves its default: an empty format is read as CSV, an empty encoding as
  // UTF-8.
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--force", &options.force),
                                  Option::Value("--format", &options.format,
                                                {"csv", "tsv"}),
                                  Option::Checked("--encoding", &options.encoding,
                                                  IsCodePageName, kCodePageChoices)},
                                 &files)) {
    return *end;
  }
  return FromCsv(io, options, files[0], files[1]);
}

}  // namespace

const Command kFromCsvCommand = {
    "from-csv",
    "writes the table that a UTF-8 CSV describes",
    "[--force] [--format=csv|tsv] [--encoding=NAME] IN.CSV OUT.DBF",
    2,
    kHelp,
    FromCsvMain};

}  // namespace queldran::tool
