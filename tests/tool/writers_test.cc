// Tables that the dBase software sysops really use wrote, with the
// importer's fields and a board's values, then queldran-tool repair and
// queldran: the board comes back byte for byte from each.  Each writer
// stores the values in its own way: GDAL's booleans as numbers 1 and 0,
// empty numbers and booleans as asterisks (GDAL, shapelib, pyshp), no
// end-of-file byte (pyshp), R's missing texts as NULs in fields widened to
// their names, LibreOffice's UTF-8.  A writer that is not installed is
// skipped with a message (scripts/install-test-deps.sh installs them all
// but LibreOffice).
#include <algorithm>
#include <filesystem>
#include <map>

#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "other_programs.h"
#include "round_trip.h"
#include "tool_fixture.h"
#include "user_export.h"

namespace queldran::testing {
namespace {

std::string Json(const std::string& utf8) {
  std::string t = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') t += '\\';
    t += c;
  }
  return t + "\"";
}

std::string CsvCell(const std::string& utf8) {
  std::string t = "\"";
  for (char c : utf8) {
    if (c == '"') t += '"';
    t += c;
  }
  return t + "\"";
}

// What a sysop's script gives the writer: the value of each field, as a
// number, yes/no, date or text.  A number 0 is left empty in every other
// record, as a spreadsheet's empty cell; queldran reads the empty number
// as 0 again.
struct Cell {
  char type;
  std::string value;  // as the table holds it, code page 437
  bool empty;         // no value
};

std::vector<std::vector<Cell>> Cells(const DbfTable& table) {
  std::vector<std::vector<Cell>> rows;
  for (size_t k = 0; k < table.records.size(); ++k) {
    std::vector<Cell> row;
    for (const DbfField& f : DbfFields()) {
      std::string v = DbfFieldValue(table.records[k], f);
      bool empty = v.empty() || (f.type == 'N' && v == "0" && k % 2 == 1);
      row.push_back({f.type, v, empty});
    }
    rows.push_back(row);
  }
  return rows;
}

// {"fields": [[name, type, length], ...], "rows": [[value, ...], ...]}:
// numbers as numbers, flags as true/false, dates as "YYYYMMDD", texts in
// UTF-8, no value as null.
std::string RowsJson(const DbfTable& table) {
  std::string json = "{\"fields\": [";
  for (const DbfField& f : DbfFields()) {
    if (&f != DbfFields().data()) json += ", ";
    json += std::string("[") + Json(f.name) + ", \"" + f.type + "\", " +
            std::to_string(f.length) + "]";
  }
  json += "],\n\"rows\": [";
  bool firstRow = true;
  for (const std::vector<Cell>& row : Cells(table)) {
    json += firstRow ? "\n[" : ",\n[";
    firstRow = false;
    for (size_t i = 0; i < row.size(); ++i) {
      const Cell& c = row[i];
      if (i > 0) json += ", ";
      if (c.empty && c.type != 'C') {
        json += "null";
      } else if (c.type == 'N') {
        json += std::to_string(std::stoll(c.value));
      } else if (c.type == 'L') {
        json += c.value == "T" ? "true" : "false";
      } else {
        json += Json(Cp437ToUtf8(c.value));
      }
    }
    json += "]";
  }
  return json + "]}\n";
}

// Where two user files first differ, for a failure message.
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got.size() != want.size()) {
    return std::to_string(got.size()) + " bytes, not " +
           std::to_string(want.size());
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return "user record " + std::to_string(i / 512) + ", byte " +
             std::to_string(i % 512) + ": " +
             std::to_string(static_cast<uint8_t>(got[i])) + ", not " +
             std::to_string(static_cast<uint8_t>(want[i]));
    }
  }
  return "";
}

class WritersTest : public ToolTest {
 protected:
  void SetUp() override {
    ExportReadableBoard(41, 20);
    dir.Write("rows.json", RowsJson(table));
  }

  // The board and T.DBF again, for these users.
  void Rebuild(const std::vector<UserlogRecord>& changed) {
    users = changed;
    Board(users);
    ASSERT_EQ(Tool({"export", "--force", "USERLOG.BBS", "T.DBF"}).code, 0);
    std::string problem;
    ASSERT_EQ(ReadDbfTable(env, "T.DBF", &table, &problem), 0);
    dir.Write("rows.json", RowsJson(table));
  }

  // The user file that an update from T.DBF with each text as `form` makes
  // of it gives: what a writer that changes texts so hands on.
  std::string BoardFromTexts(std::string (*form)(const std::string&)) {
    std::vector<DbfRecord> records = table.records;
    for (DbfRecord& r : records) {
      for (const DbfField& f : DbfFields()) {
        if (f.type == 'C') PutDbfField(r, f, form(DbfFieldValue(r, f)));
      }
    }
    dir.Write("USERLOG.DBF", ToolImage(records, {2026, 12, 24}));
    EXPECT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
    std::string board = dir.Read("USERLOG.BBS");
    Board(users);
    dir.Write("ERROR.LOG", "");
    return board;
  }

  // OUT.dbf, as the writer left it, repaired (with `options`) to
  // USERLOG.DBF and imported in update mode: the board as it was (or
  // `expected`).  Answers repair's standard error.
  std::string RepairAndImport(const std::string& expected = "",
                              const std::vector<std::string>& options = {}) {
    EXPECT_TRUE(dir.Exists("OUT.dbf")) << "the writer wrote no OUT.dbf";
    std::vector<std::string> args = {"repair", "--force"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"OUT.dbf", "USERLOG.DBF"});
    ToolResult r = Tool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
    EXPECT_EQ(FirstDifference(dir.Read("USERLOG.BBS"),
                              expected.empty() ? UserFileOf(users) : expected),
              "");
    std::string log = dir.Read("ERROR.LOG");
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    return r.err;
  }

  // IN.csv and the IN.csvt that gives GDAL the types, of `table`: flags
  // as booleans 1 and 0, dates as YYYY-MM-DD, each empty cell empty.
  void WriteGdalCsv() {
    std::string csv, csvt;
    for (const DbfField& f : DbfFields()) {
      std::string n = std::to_string(f.length);
      csv += std::string(csv.empty() ? "" : ",") + f.name;
      csvt += std::string(csvt.empty() ? "" : ",") +
              (f.type == 'C'   ? "String(" + n + ")"
               : f.type == 'N' ? "Integer(" + n + ")"
               : f.type == 'L' ? std::string("Integer(Boolean)")
                               : std::string("Date"));
    }
    csv += "\n";
    for (const std::vector<Cell>& row : Cells(table)) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) {
        const Cell& c = row[i];
        if (i > 0) line += ",";
        if (c.empty && c.type != 'C') continue;
        if (c.type == 'L') {
          line += c.value == "T" ? "1" : "0";
        } else if (c.type == 'D') {
          line += c.value.substr(0, 4) + "-" + c.value.substr(4, 2) + "-" +
                  c.value.substr(6, 2);
        } else if (c.type == 'N') {
          line += c.value;
        } else {
          line += CsvCell(Cp437ToUtf8(c.value));
        }
      }
      csv += line + "\n";
    }
    dir.Write("IN.csv", csv);
    dir.Write("IN.csvt", csvt + "\n");
  }

  void Run(const std::string& command) {
    std::string output;
    ASSERT_EQ(RunIn(dir.path(), command, &output), 0) << output;
  }
};

TEST_F(WritersTest, Pyshp) {
  if (!Works("/usr/bin/python3 -c 'import shapefile'")) {
    GTEST_SKIP() << "pyshp (python3-pyshp) is missing: not checked";
  }
  dir.Write("write.py",
            "import json, shapefile\n"
            "d = json.load(open('rows.json', encoding='utf-8'))\n"
            "w = shapefile.Writer(dbf='OUT.dbf', encoding='cp437')\n"
            "for n, t, l in d['fields']:\n"
            "    w.field(n, t, l, 0)\n"
            "for row in d['rows']:\n"
            "    w.record(*row)\n"
            "w.close()\n");
  Run("/usr/bin/python3 write.py");
  std::string out = dir.Read("OUT.dbf");
  // pyshp writes no end-of-file byte, and no value as asterisks.
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.back(), '\x1A');
  std::string err = RepairAndImport();
  EXPECT_NE(err.find("(dBase's \"no value\": an empty number)"),
            std::string::npos)
      << err;
}

TEST_F(WritersTest, PythonDbf) {
  if (!Works("/usr/bin/python3 -c 'import dbf'")) {
    GTEST_SKIP() << "python3-dbf is missing: not checked";
  }
  dir.Write(
      "write.py",
      "import json, dbf, datetime\n"
      "d = json.load(open('rows.json', encoding='utf-8'))\n"
      "kind = {'C': '{n} C({l})', 'N': '{n} N({l},0)', 'L': '{n} L',"
      " 'D': '{n} D'}\n"
      "fields = '; '.join(kind[t].format(n=n, l=l) for n, t, l in d['fields'])\n"
      "t = dbf.Table('OUT.dbf', fields, dbf_type='db3', codepage='cp437')\n"
      "t.open(dbf.READ_WRITE)\n"
      "for row in d['rows']:\n"
      "    vals = []\n"
      "    for (n, ty, l), v in zip(d['fields'], row):\n"
      "        if ty == 'D' and v:\n"
      "            v = datetime.date(int(v[:4]), int(v[4:6]), int(v[6:]))\n"
      "        vals.append(v)\n"
      "    t.append(tuple(vals))\n"
      "t.close()\n");
  // python3-dbf drops the blanks a text starts with; what it wrote comes
  // back, and the leading blanks are lost.
  std::string expected = BoardFromTexts([](const std::string& v) {
    return v.substr(std::min(v.size(), v.find_first_not_of(' ')));
  });
  Run("/usr/bin/python3 write.py");
  RepairAndImport(expected);
}

TEST_F(WritersTest, NodeDbffile) {
  std::string module =
      std::string(QUELDRAN_SOURCE_DIR) + "/.test-deps/node_modules/dbffile";
  if (!Works("command -v node") || !std::filesystem::exists(module)) {
    GTEST_SKIP() << "node or its dbffile (scripts/install-test-deps.sh "
                    "installs it into .test-deps/) is missing: not checked";
  }
  dir.Write(
      "write.js",
      "const fs = require('fs');\n"
      "const { DBFFile } = require(process.argv[2]);\n"
      "(async () => {\n"
      "  const d = JSON.parse(fs.readFileSync('rows.json', 'utf8'));\n"
      "  const fields = d.fields.map(([name, type, size]) =>\n"
      "    ({ name, type, size, decimalPlaces: 0 }));\n"
      "  const f = await DBFFile.create('OUT.dbf', fields,\n"
      "    { encoding: 'cp437' });\n"
      "  await f.appendRecords(d.rows.map(row => Object.fromEntries(\n"
      "    row.map((v, i) => {\n"
      "      const [n, t] = d.fields[i];\n"
      "      if (t === 'D' && v) v = new Date(Date.UTC(+v.slice(0, 4),\n"
      "        +v.slice(4, 6) - 1, +v.slice(6)));\n"
      "      return [n, v];\n"
      "    }))));\n"
      "})().catch(e => { console.error(e); process.exit(1); });\n");
  Run("TZ=UTC node write.js '" + module + "'");
  RepairAndImport();
}

TEST_F(WritersTest, PerlXBase) {
  if (!Works("perl -MXBase -MJSON::PP -e 1")) {
    GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is missing: not checked";
  }
  dir.Write(
      "write.pl",
      "use strict; use warnings; use XBase; use JSON::PP; use Encode;\n"
      "open my $fh, '<', 'rows.json' or die; local $/;\n"
      "my $d = decode_json(<$fh>);\n"
      "my @f = @{$d->{fields}};\n"
      "my $t = XBase->create(name => 'OUT.dbf',\n"
      "  field_names => [map { $_->[0] } @f],\n"
      "  field_types => [map { $_->[1] } @f],\n"
      "  field_lengths => [map { $_->[2] } @f],\n"
      "  field_decimals => [map { 0 } @f]) or die XBase->errstr;\n"
      "my $i = 0;\n"
      "for my $row (@{$d->{rows}}) {\n"
      "  my @v = map { my ($x, $ty) = ($row->[$_], $f[$_][1]);\n"
      "    !defined $x ? undef : $ty eq 'C' ? encode('cp437', $x)\n"
      "    : $ty eq 'L' ? ($x ? 1 : 0) : $x } 0 .. $#f;\n"
      "  $t->set_record($i++, @v) or die $t->errstr;\n"
      "}\n"
      "$t->close;\n");
  Run("perl write.pl");
  RepairAndImport();
}

// GDAL from a CSV whose .csvt gives the types: its booleans become numbers
// 1 and 0, its empty numbers asterisks.
TEST_F(WritersTest, GdalOgr2ogr) {
  if (!Works("command -v ogr2ogr")) {
    GTEST_SKIP() << "GDAL's ogr2ogr (gdal-bin) is missing: not checked";
  }
  WriteGdalCsv();
  Run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP437 OUT.dbf IN.csv");
  std::string err = RepairAndImport();
  EXPECT_NE(err.find("\"1\" is stored as \"T\" (queldran reads only T, t, Y "
                     "and y as yes)"),
            std::string::npos)
      << err;
}

// GDAL writes Windows-1252 unless told otherwise and says so in the
// language-driver byte; told another set, it names it in a .cpg beside the
// table instead.  Either way repair reads the letters back into code page
// 437, and the board, JOSÉ MÜLLER among its users, comes back byte for byte.
TEST_F(WritersTest, GdalOgr2ogrDeclaringItsCodePage) {
  if (!Works("command -v ogr2ogr")) {
    GTEST_SKIP() << "GDAL's ogr2ogr (gdal-bin) is missing: not checked";
  }
  const std::string kJose437 = "JOS\x90 M\x9ALLER";
  // User 30 is JOSÉ MÜLLER; the readable board's letters are all in each
  // of the sets below.
  Rebuild(UserMaker(41, /*readable=*/true).Board(31));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(users[30].data()),
                        kJose437.size()),
            kJose437);
  WriteGdalCsv();
  const struct {
    const char* options;
    uint8_t driver;
    const char* cpg;  // what GDAL writes in OUT.cpg, or none
    std::string jose;  // how the table holds the name
    const char* note;
  } cases[] = {
      {"", 0x57, nullptr, "JOS\xC9 M\xDCLLER",
       "code page 1252, as its language-driver byte 0x57 says"},
      {"-lco ENCODING=CP1252", 0x00, "CP1252", "JOS\xC9 M\xDCLLER",
       "code page 1252, as OUT.cpg says"},
      {"-lco ENCODING=ISO-8859-1", 0x00, "ISO-8859-1", "JOS\xC9 M\xDCLLER",
       "ISO-8859-1, as OUT.cpg says"},
      {"-lco ENCODING=CP850", 0x00, "CP850", kJose437,
       "code page 850, as OUT.cpg says"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove(dir.File("OUT.dbf"));
    std::filesystem::remove(dir.File("OUT.cpg"));
    Run(std::string("ogr2ogr -f 'ESRI Shapefile' ") + c.options +
        " OUT.dbf IN.csv");
    std::string saved = dir.Read("OUT.dbf");
    ASSERT_GT(saved.size(), 29u);
    EXPECT_EQ(static_cast<uint8_t>(saved[29]), c.driver);
    EXPECT_EQ(dir.Exists("OUT.cpg"), c.cpg != nullptr);
    if (c.cpg != nullptr) {
      EXPECT_EQ(dir.Read("OUT.cpg"), c.cpg);
    }
    EXPECT_NE(saved.find(c.jose), std::string::npos);
    std::string err = RepairAndImport();
    EXPECT_NE(err.find(std::string("note: OUT.dbf: its texts are ") + c.note +
                       "; they are stored in code page 437"),
              std::string::npos)
        << err;
  }
}

// GDAL writes an empty boolean as "*" in the number field it makes of a
// flag: the placeholder record 0, whose flags are blank, and a user's flag
// left empty (no) are taken, each named, with GDAL's own character set and
// with code page 437.  The texts are ASCII, so that which character set
// GDAL writes plays no part.
TEST_F(WritersTest, GdalEmptyFlagsAndPlaceholderRecord) {
  if (!Works("command -v ogr2ogr")) {
    GTEST_SKIP() << "GDAL's ogr2ogr (gdal-bin) is missing: not checked";
  }
  auto ascii = +[](const std::string& v) {
    std::string t = v;
    for (char& c : t) {
      if (static_cast<uint8_t>(c) >= 0x80) c = 'E';
    }
    return t;
  };
  // The users as an update from the table with such texts makes them,
  // found under their names as they stand.
  std::vector<UserlogRecord> plain = users;
  for (size_t k = 0; k < plain.size(); ++k) {
    DbfRecord row = table.records[k];
    for (const DbfField& f : DbfFields()) {
      if (f.type == 'C' && std::string_view(f.name) != "OLD_NAME") {
        PutDbfField(row, f, ascii(DbfFieldValue(row, f)));
      }
    }
    plain[k] = tool::UpdatedUser(static_cast<uint16_t>(k), row, users[k]);
  }
  Rebuild(plain);
  for (const DbfRecord& r : table.records) {
    for (const DbfField& f : DbfFields()) {
      ASSERT_EQ(ascii(DbfFieldValue(r, f)), DbfFieldValue(r, f)) << f.name;
    }
  }
  table.records[0] = tool::PlaceholderRecord();
  // A flag that is no, left empty: it comes back as no.
  const DbfField& flag = *FindDbfField("FLAG_458");
  size_t k = 1;
  while (k < table.records.size() &&
         DbfFieldValue(table.records[k], flag) != "F") {
    ++k;
  }
  ASSERT_LT(k, table.records.size());
  PutDbfField(table.records[k], flag, "");
  WriteGdalCsv();
  const std::string kEmptyFlag =
      "\" is stored as \"\" (dBase's \"no value\": an empty flag, read as "
      "no)\n";
  for (const char* options : {"", "-lco ENCODING=CP437 "}) {
    SCOPED_TRACE(options);
    Run(std::string("rm -f OUT.* && ogr2ogr -f 'ESRI Shapefile' ") + options +
        "OUT.dbf IN.csv");
    std::string err = RepairAndImport();
    for (const std::string& line :
         {"record 0, field FLAG_121: \"*" + kEmptyFlag,
          "record 0, field FLAG_459: \"*" + kEmptyFlag,
          "record " + std::to_string(k) + ", field FLAG_458: \"*" + kEmptyFlag,
          std::string("record 0, field LOGONS: \"*****\" is stored as \"\" "
                      "(dBase's \"no value\": an empty number)\n")}) {
      EXPECT_NE(err.find(line), std::string::npos) << line << err;
    }
    EXPECT_EQ(err.find("spelling of yes or no"), std::string::npos) << err;
  }
}

// R's foreign package reads the table and writes it back: a missing text
// (each empty one, and one set missing in R) becomes NUL bytes, each text
// field is widened to the length of its name, and an empty date becomes
// "00000000", which queldran reads as the empty date.
TEST_F(WritersTest, RForeignWriteDbf) {
  if (!Works("Rscript -e 'library(foreign)'")) {
    GTEST_SKIP() << "R's foreign package (Rscript, r-cran-foreign) is "
                    "missing: not checked";
  }
  const DbfField& text61 = *FindDbfField("TEXT_61");
  ASSERT_NE(DbfFieldValue(table.records[2], text61), "");
  PutDbfField(table.records[2], text61, "");
  // R drops the blanks a text starts with.
  const std::string expected = BoardFromTexts(+[](const std::string& v) {
    return v.substr(std::min(v.find_first_not_of(' '), v.size()));
  });
  Run("Rscript -e 'library(foreign); d <- read.dbf(\"T.DBF\", as.is = TRUE); "
      "d$TEXT_61[3] <- NA; write.dbf(d, \"OUT.dbf\")'");
  ForeignDbfTable written;
  std::string problem;
  ASSERT_TRUE(ParseForeignDbfTable(dir.Read("OUT.dbf"), &written, &problem))
      << problem;
  std::map<std::string, size_t> width;
  for (const ForeignDbfField& f : written.fields) width[f.name] = f.length;
  // The field as wide as its name, not the 6 it holds.
  ASSERT_EQ(width["TEXT_128"], 8u);
  std::string err = RepairAndImport(expected);
  std::string nuls;
  for (size_t i = 0; i < width["TEXT_61"]; ++i) nuls += "\\0";
  std::string line = "record 2, field TEXT_61: \"" + nuls +
                     "\" is stored as \"\" (NUL bytes only: no value, as R "
                     "writes a missing text)\n";
  EXPECT_NE(err.find(line), std::string::npos) << line << err;
}

// shapelib's command-line tools know texts and numbers only: flags and
// dates go in as texts.
TEST_F(WritersTest, ShapelibDbfcreateDbfadd) {
  if (!Works("command -v dbfcreate") || !Works("command -v dbfadd")) {
    GTEST_SKIP() << "shapelib's dbfcreate and dbfadd are missing: not "
                    "checked";
  }
  auto quoted = [](const std::string& s) {
    std::string t = "'";
    for (char c : s) t += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return t + "'";
  };
  std::string script = "set -e\ndbfcreate OUT";
  for (const DbfField& f : DbfFields()) {
    script += f.type == 'N' ? std::string(" -n ") + f.name + " " +
                                  std::to_string(f.length) + " 0"
                            : std::string(" -s ") + f.name + " " +
                                  std::to_string(f.length);
  }
  script += "\n";
  for (const std::vector<Cell>& row : Cells(table)) {
    script += "dbfadd OUT.dbf";
    for (const Cell& c : row) script += std::string(" ") + quoted(c.empty ? "" : c.value);
    script += "\n";
  }
  dir.Write("write.sh", script);
  Run("sh write.sh");
  // dbfcreate declares code page 1252 (language-driver byte 0x57) whatever
  // bytes dbfadd is given later; this script gave it the board's 437
  // bytes, and the sysop says so.
  ASSERT_EQ(dir.Read("OUT.dbf").at(29), '\x57');
  std::string err = RepairAndImport("", {"--encoding=437"});
  EXPECT_NE(err.find("(dBase's \"no value\": an empty number)"),
            std::string::npos)
      << err;
}

// LibreOffice saving with the UTF-8 character set: the letters of code
// page 437 arrive as UTF-8, which repair finds and stores in code page 437
// again, with a note.
TEST_F(WritersTest, LibreOfficeSavingUtf8) {
  std::string missing = LibreOfficeMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  // LibreOffice keeps each field's width in bytes and stops the save at
  // the first text whose UTF-8 no longer fits, so only the names (which
  // have room) keep their accented letters here.
  std::vector<UserlogRecord> ascii = users;
  const std::pair<int, int> kTexts[] = {{30, 50},   {50, 58},   {64, 67},
                                        {124, 128}, {130, 133}, {159, 162},
                                        {170, 234}, {241, 242}, {247, 248},
                                        {256, 384}};
  for (UserlogRecord& u : ascii) {
    for (auto [from, to] : kTexts) {
      for (int i = from; i < to; ++i) {
        if (u[i] >= 0x80) u[i] = 'E';
      }
    }
  }
  Rebuild(ascii);
  Run("mkdir -p lo && HOME=\"$PWD/lo\" soffice --headless "
      "--infilter=dBase:IBMPC_437 --convert-to dbf:dBase:UTF8 --outdir lo "
      "T.DBF");
  ASSERT_TRUE(dir.Exists("lo/T.dbf") || dir.Exists("lo/T.DBF"));
  std::string saved =
      dir.Exists("lo/T.dbf") ? dir.Read("lo/T.dbf") : dir.Read("lo/T.DBF");
  dir.Write("OUT.dbf", saved);
  ASSERT_NE(saved.find(Cp437ToUtf8("\x99")), std::string::npos)
      << "no UTF-8 letter in LibreOffice's table";
  std::string err = RepairAndImport();
  EXPECT_NE(err.find("note: OUT.dbf: its texts are UTF-8"), std::string::npos)
      << err;
}

}  // namespace
}  // namespace queldran::testing
