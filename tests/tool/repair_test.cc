// repair: tables with the importer's fields but another program's header,
// layout and alignment come back in the importer's exact layout, or are
// refused with the record and field that cannot; the tool points to repair
// wherever it finds such a table.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "commands/preview.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "support/dbf_fixture.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// A field as another program declares it.
struct Column {
  std::string name;
  char type;
  uint8_t length;
  uint8_t decimals = 0;
  bool flushLeft = false;  // a number written without its leading blanks
};

struct Row {
  char deleted = ' ';
  std::vector<std::string> values;  // one per column
};

// A dBase III file of these columns as another program writes it: `junk`
// in every descriptor byte that dBase reserves or uses as a work area.
std::string ForeignImage(const std::vector<Column>& columns,
                         const std::vector<Row>& rows, char junk = '\0') {
  auto le = [](std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> 8 * i);
  };
  std::string header(32, '\0');
  header[0] = 0x03;
  header[1] = 126;  // 2026-12-22
  header[2] = 12;
  header[3] = 22;
  size_t recordLength = 1;
  for (const Column& c : columns) {
    std::string d(32, junk);
    d.replace(0, 11, std::string(11, '\0'));
    d.replace(0, c.name.size(), c.name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.length);
    d[17] = static_cast<char>(c.decimals);
    header += d;
    recordLength += c.length;
  }
  header += '\r';
  le(header, 4, static_cast<uint32_t>(rows.size()), 4);
  le(header, 8, static_cast<uint32_t>(header.size()), 2);
  le(header, 10, static_cast<uint32_t>(recordLength), 2);
  std::string image = header;
  for (const Row& row : rows) {
    image += row.deleted;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      std::string v = row.values.at(i);
      if (v.size() > c.length) throw std::invalid_argument(c.name + " " + v);
      bool right = (c.type == 'N' || c.type == 'F') && !c.flushLeft;
      std::string pad(c.length - v.size(), ' ');
      image += right ? pad + v : v + pad;
    }
  }
  return image + '\x1A';
}

// The importer's fields as LibreOffice saves them: the reserved bytes
// cleared, a 10-digit number field widened to 11 for its minus sign.
std::vector<Column> LibreOfficeColumns() {
  std::vector<Column> columns;
  for (const DbfField& f : DbfFields()) {
    uint8_t length = f.type == 'N' && f.length == 10 ? 11 : f.length;
    columns.push_back({f.name, f.type, length});
  }
  return columns;
}

std::vector<Row> RowsOf(const std::vector<DbfRecord>& records) {
  std::vector<Row> rows;
  for (const DbfRecord& r : records) {
    Row row{static_cast<char>(r[0]), {}};
    for (const DbfField& f : DbfFields()) {
      row.values.push_back(DbfFieldValue(r, f));
    }
    rows.push_back(row);
  }
  return rows;
}

size_t Index(const std::vector<Column>& columns, const std::string& name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  throw std::invalid_argument(name);
}

class RepairTest : public ToolTest {
 protected:
  // The exported table is the one repair must give back.
  void SetUp() override { ExportReadableBoard(41, 12); }
};

TEST_F(RepairTest, TableAsLibreOfficeSavesItImportsOnceRepaired) {
  dir.Write("USERLOG.DBF",
            ForeignImage(LibreOfficeColumns(), RowsOf(table.records)));
  EXPECT_EQ(Import(), 2);
  EXPECT_NE(
      dir.Read("ERROR.LOG").find("USERLOG.DBF is not the correct version"),
      std::string::npos);
  dir.Write("ERROR.LOG", "");

  dir.Write("LO.DBF", dir.Read("USERLOG.DBF"));
  ToolResult r = Tool({"repair", "--force", "LO.DBF", "USERLOG.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "USERLOG.DBF: 12 table records in the layout queldran takes, of "
            "which it would process 11 (record 0 is never imported)\n");
  EXPECT_EQ(dir.Read("USERLOG.DBF"), dir.Read("T.DBF"));
  EXPECT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
  EXPECT_EQ(dir.Read("USERLOG.BBS"), UserFileOf(users));
}

// Fields in another order, of other widths, with junk in the reserved
// bytes, names in lower case, numbers flush left or with zero decimals, a
// stamp time as a number, a field of the other program's own and a
// deletion mark: the values are what count.
TEST_F(RepairTest, AnyOrderWidthsAndAlignmentGiveTheSameTable) {
  table.records[3][0] = '*';
  std::vector<Column> columns;
  std::vector<Row> rows = RowsOf(table.records);
  for (size_t i = 0; i < DbfFields().size(); ++i) {
    const DbfField& f = DbfFields()[i];
    Column c{f.name, f.type, static_cast<uint8_t>(f.length + 4)};
    if (i % 7 == 0) {
      for (char& ch : c.name) ch = static_cast<char>(std::tolower(ch));
    }
    if (f.type == 'N' && i % 3 == 1) c.flushLeft = true;
    if (f.type == 'N' && i % 3 == 2) {
      c.decimals = 2;
      for (Row& row : rows) {
        if (!row.values[i].empty()) row.values[i] += ".00";
      }
    }
    if (c.name == "STAMP0_T") {
      c.type = 'N';
      for (Row& row : rows) {
        std::string& v = row.values[i];
        if (!v.empty()) v = std::to_string(std::stoi(v));
      }
    }
    columns.push_back(c);
  }
  columns.push_back({"NOTES", 'C', 20});
  for (Row& row : rows) row.values.push_back("called twice");
  std::reverse(columns.begin(), columns.end());
  for (Row& row : rows) std::reverse(row.values.begin(), row.values.end());
  dir.Write("IN.DBF", ForeignImage(columns, rows, '\x5A'));

  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "queldran-tool repair: warning: IN.DBF: field NOTES is not one "
            "that queldran reads; it is left out\n");
  EXPECT_EQ(dir.Read("OUT.DBF"),
            ToolImage(table.records, DbfDate{1995, 12, 1}));
}

struct Refusal {
  const char* what;
  std::function<void(std::vector<Column>&, std::vector<Row>&)> change;
  std::string error;
};

TEST_F(RepairTest, WhatCannotBeStoredIsRefusedAndNothingWritten) {
  auto set = [](const char* field, int record, std::string value) {
    return [=](std::vector<Column>& c, std::vector<Row>& rows) {
      rows[record].values[Index(c, field)] = value;
    };
  };
  const Refusal cases[] = {
      {"missing field",
       [](std::vector<Column>& c, std::vector<Row>& rows) {
         size_t i = Index(c, "PRIV");
         c.erase(c.begin() + i);
         for (Row& row : rows) row.values.erase(row.values.begin() + i);
       },
       "LO.DBF has no field PRIV (N 3)"},
      {"field twice",
       [](std::vector<Column>& c, std::vector<Row>& rows) {
         c.push_back(c[Index(c, "ADDR1")]);
         for (Row& row : rows) row.values.push_back("");
       },
       "LO.DBF: field ADDR1 is there twice"},
      {"memo field",
       [](std::vector<Column>& c, std::vector<Row>&) {
         c[Index(c, "TEXT_384")].type = 'M';
       },
       "LO.DBF: field TEXT_384 is of dBase type M; repair reads C, N, F, L "
       "and D fields"},
      {"eleven digits", set("NUM_304", 5, "-1234567890"),
       "LO.DBF: record 5, field NUM_304: \"-1234567890\" has 11 characters, "
       "the field holds 10"},
      {"a text too long",
       [](std::vector<Column>& c, std::vector<Row>& rows) {
         c[Index(c, "ADDR3")].length = 40;
         rows[2].values[Index(c, "ADDR3")] = std::string(31, 'A');
       },
       "LO.DBF: record 2, field ADDR3: \"" + std::string(31, 'A') +
           "\" has 31 characters, the field holds 30"},
      {"a fraction", set("LOGONS", 1, "4.5"),
       "LO.DBF: record 1, field LOGONS: \"4.5\" is not a whole number "
       "(queldran would read it as 0)"},
      {"not a number", set("PRIV", 7, "1 2"),
       "LO.DBF: record 7, field PRIV: \"1 2\" is not a whole number "
       "(queldran would read it as 0)"},
  };
  for (const Refusal& c : cases) {
    std::vector<Column> columns = LibreOfficeColumns();
    std::vector<Row> rows = RowsOf(table.records);
    c.change(columns, rows);
    dir.Write("LO.DBF", ForeignImage(columns, rows));
    ToolResult r = Tool({"repair", "LO.DBF", "OUT.DBF"});
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_EQ(r.err, "queldran-tool repair: " + c.error + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_FALSE(dir.Exists("OUT.DBF")) << c.what;
  }
}

TEST_F(RepairTest, FileThatIsNoTableOrCutShortIsRefused) {
  std::string lo = ForeignImage(LibreOfficeColumns(), RowsOf(table.records));
  std::string cut = lo.substr(0, lo.size() - 900);
  std::string wrongLength = lo;
  wrongLength[10] = 0x4C;  // 844 for records of 843
  struct Case {
    std::string bytes;
    const char* error;
  } const cases[] = {
      {UserFileOf(users),
       "IN.DBF is not a dBase III table: it does not start with a dBase III "
       "header"},
      {cut,
       "IN.DBF is not a dBase III table: its header counts 12 records, the "
       "file holds 10"},
      {wrongLength,
       "IN.DBF is not a dBase III table: its fields make records of 843 "
       "bytes, its header says 844"},
  };
  for (const Case& c : cases) {
    dir.Write("IN.DBF", c.bytes);
    ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "queldran-tool repair: " + std::string(c.error) + "\n");
    EXPECT_FALSE(dir.Exists("OUT.DBF"));
  }
}

TEST_F(RepairTest, OutputIsWrittenOverOnlyWithForce) {
  dir.Write("LO.DBF",
            ForeignImage(LibreOfficeColumns(), RowsOf(table.records)));
  dir.Write("OUT.DBF", "precious");
  ToolResult r = Tool({"repair", "LO.DBF", "OUT.DBF"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "queldran-tool repair: OUT.DBF exists (give --force to write over "
            "it)\n");
  EXPECT_EQ(dir.Read("OUT.DBF"), "precious");
  EXPECT_EQ(Tool({"repair", "--force", "LO.DBF", "OUT.DBF"}).code, 0);
  EXPECT_EQ(dir.Read("OUT.DBF"), dir.Read("T.DBF"));
}

// LibreOffice told a character set it does not know reads code page 437's
// upper half as invalid UTF-8 and writes U+FFFD for each such byte; the
// table still has its fields, but those characters are gone.  So are
// records that a header does not count.
TEST_F(RepairTest, LostCharactersAndUncountedRecordsAreWarnedAbout) {
  std::vector<Column> columns = LibreOfficeColumns();
  std::vector<Row> rows = RowsOf(table.records);
  rows[2].values[Index(columns, "USER_NAME")] = "J\xEF\xBF\xBDRG SMITH";
  rows[4].values[Index(columns, "ADDR1")] = "M\xEF\xBF\xBDNCHEN";
  rows[4].values[Index(columns, "ADDR2")] = "\xEF\xBF\xBD";
  std::string image = ForeignImage(columns, rows);
  image[4] = 10;  // of the 12 records
  dir.Write("LO.DBF", image);
  ToolResult r = Tool({"repair", "LO.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "queldran-tool repair: warning: LO.DBF: the file holds 2 more "
            "records than its header counts; like dBase, repair leaves them "
            "out\n"
            "queldran-tool repair: warning: LO.DBF: record 2, field USER_NAME "
            "holds the bytes EF BF BD (and 2 more values), which LibreOffice "
            "writes for a character it could not read: it was given a "
            "character set other than 437, and those characters are lost\n");
  DbfTable out;
  std::string problem;
  ASSERT_EQ(ReadDbfTable(env, "OUT.DBF", &out, &problem), 0);
  ASSERT_EQ(out.records.size(), 10u);
  EXPECT_EQ(DbfFieldValue(out.records[2], *FindDbfField("USER_NAME")),
            "J\xEF\xBF\xBDRG SMITH");
}

// Where the tool reads a table that queldran would refuse only for its
// header, it says that repair writes it anew.
TEST_F(RepairTest, ToolPointsToRepairWhereItHelps) {
  dir.Write("LO.DBF",
            ForeignImage(LibreOfficeColumns(), RowsOf(table.records)));
  const char* hint =
      " (queldran-tool repair LO.DBF NEW.DBF writes it in the layout "
      "queldran takes)\n";
  for (std::vector<std::string> args :
       {std::vector<std::string>{"dump", "LO.DBF"},
        std::vector<std::string>{"to-csv", "LO.DBF", "LO.CSV"}}) {
    ToolResult r = Tool(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "queldran-tool " + args[0] +
                         ": LO.DBF is not a table of the layout queldran "
                         "takes: its records are not 838 bytes long" +
                         hint);
  }

  // Only the checksum lost: read, with the hint in the warning.
  std::string image = dir.Read("T.DBF");
  image[DescriptorOffset(1) + 18] = 0;
  dir.Write("LO.DBF", image);
  ToolResult r = Tool({"dump", "LO.DBF"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err,
            "queldran-tool dump: warning: LO.DBF has the fields but not the "
            "descriptor checksum that queldran checks; queldran refuses it as "
            "it is" + std::string(hint));

  // A table that repair cannot help gets no hint.
  std::vector<Column> columns = LibreOfficeColumns();
  columns[Index(columns, "PRIV")].name = "RANK";
  dir.Write("LO.DBF", ForeignImage(columns, RowsOf(table.records)));
  r = Tool({"dump", "LO.DBF"});
  EXPECT_EQ(r.err,
            "queldran-tool dump: LO.DBF is not a table of the layout queldran "
            "takes: its records are not 838 bytes long\n");
}

TEST_F(RepairTest, PreviewOfARefusedTablePointsToRepair) {
  dir.Write("USERLOG.DBF",
            ForeignImage(LibreOfficeColumns(), RowsOf(table.records)));
  std::ostringstream out, err;
  tool::Io io{env, out, err, "preview"};
  TempDir scratch;
  ASSERT_EQ(tool::Preview(io, scratch.path()), 0) << err.str();
  EXPECT_NE(out.str().find("--- queldran would end with exit code 2 (the table "
                           "does not have the layout it takes)\n"
                           "preview: queldran-tool repair USERLOG.DBF NEW.DBF "
                           "writes the table in the layout queldran takes\n"),
            std::string::npos)
      << out.str();

  dir.Write("USERLOG.DBF", dir.Read("T.DBF"));
  out.str("");
  ASSERT_EQ(tool::Preview(io, scratch.path()), 0) << err.str();
  EXPECT_EQ(out.str().find("queldran-tool repair"), std::string::npos);
}

struct Respelling {
  const char* field;
  Column column;      // as the other program declared the field
  const char* value;  // as it wrote it
  const char* stored;
  const char* note;  // the change named on standard error, "" for none
};

// How GDAL, shapelib, pyshp and spreadsheets write flags and empty
// numbers and flags: stored as queldran reads them, each change named with
// record, field, old and new value.
TEST_F(RepairTest, OtherProgramsSpellingsAreStoredAsQueldranReadsThem) {
  const char* const kFlag = " (queldran reads only T, t, Y and y as yes)";
  const char* const kNoValue = " (dBase's \"no value\": an empty number)";
  const char* const kEmptyFlag =
      " (dBase's \"no value\": an empty flag, read as no)";
  const Respelling cases[] = {
      {"FLAG_121", {"FLAG_121", 'N', 1}, "1", "T", kFlag},
      {"FLAG_122", {"FLAG_122", 'N', 1}, "0", "F", kFlag},
      {"FLAG_123", {"FLAG_123", 'C', 5}, "true", "T", kFlag},
      {"FLAG_124", {"FLAG_124", 'C', 5}, "FALSE", "F", kFlag},
      {"FLAG_145", {"FLAG_145", 'L', 1}, "y", "T", kFlag},
      {"FLAG_146", {"FLAG_146", 'L', 1}, "N", "F", kFlag},
      {"FLAG_147", {"FLAG_147", 'L', 1}, "t", "T", kFlag},
      {"FLAG_148", {"FLAG_148", 'C', 3}, "Yes", "T", kFlag},
      {"FLAG_149", {"FLAG_149", 'L', 1}, "T", "T", ""},
      {"FLAG_150", {"FLAG_150", 'L', 1}, "?", "?", ""},
      {"LOGONS", {"LOGONS", 'N', 5}, "*****", "", kNoValue},
      {"PRIV", {"PRIV", 'N', 3}, "*", "", kNoValue},
      {"NUM_304", {"NUM_304", 'N', 11}, "***********", "", kNoValue},
      {"FLAG_151", {"FLAG_151", 'N', 1}, "*", "", kEmptyFlag},
      {"FLAG_458", {"FLAG_458", 'L', 1}, "*", "", kEmptyFlag},
      {"FLAG_459", {"FLAG_459", 'C', 3}, "***", "", kEmptyFlag},
  };
  std::vector<Column> columns = LibreOfficeColumns();
  std::vector<Row> rows = RowsOf(table.records);
  for (const Respelling& c : cases) {
    columns[Index(columns, c.field)] = c.column;
    rows[3].values[Index(columns, c.field)] = c.value;
  }
  // pyshp writes no end-of-file byte.
  std::string image = ForeignImage(columns, rows);
  image.pop_back();
  dir.Write("IN.DBF", image);
  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The changes come in the order of the fields.
  std::string expected;
  DbfRecord want = table.records[3];
  for (const DbfField& f : DbfFields()) {
    for (const Respelling& c : cases) {
      if (c.field != std::string(f.name)) continue;
      ASSERT_TRUE(PutDbfField(want, f, c.stored));
      if (*c.note == '\0') continue;
      expected += std::string("queldran-tool repair: changed: IN.DBF: record "
                              "3, field ") +
                  c.field + ": \"" + c.value + "\" is stored as \"" +
                  c.stored + "\"" + c.note + "\n";
    }
  }
  EXPECT_EQ(r.err, expected);
  std::vector<DbfRecord> records = table.records;
  records[3] = want;
  EXPECT_EQ(dir.Read("OUT.DBF"), ToolImage(records, DbfDate{1995, 12, 1}));
}

// R's missing values (NUL bytes) and its text fields widened to the
// length of their names: a value of NULs is empty in a field of any type,
// a text loses a surplus of blanks and NULs behind its field's width, each
// named with the NULs shown as \0; a surplus holding anything else is
// refused as before.
TEST_F(RepairTest, NulValuesAndWidenedTextsAreNarrowed) {
  const std::string kNul(1, '\0');
  const std::string kNoValue =
      " (NUL bytes only: no value, as R writes a missing text)";
  auto holds = [](int n) {
    return " (the field holds " + std::to_string(n) +
           "; behind that stood only blanks and NULs)";
  };
  struct Cell {
    Column column;      // as R declared the field
    std::string value;  // as it wrote it
    std::string stored;
    std::string shown;  // the value in the change named
    std::string note;
  };
  const Cell cases[] = {
      {{"TEXT_128", 'C', 8}, std::string(8, '\0'), "", R"(\0\0\0\0\0\0\0\0)",
       kNoValue},
      {{"TEXT_91", 'C', 8}, kNul + " " + kNul, "", R"(\0 \0)", kNoValue},
      {{"TEXT_275", 'C', 10}, "AB  CD" + kNul + " " + kNul + kNul, "AB  CD",
       R"(AB  CD\0 \0\0)", holds(8)},
      {{"CHAR_478", 'C', 8}, "x" + kNul + kNul + " " + kNul, "x",
       R"(x\0\0 \0)", holds(1)},
      {{"STAMP0_T", 'C', 8}, "0930" + kNul + kNul + kNul + kNul, "0930",
       R"(0930\0\0\0\0)", holds(4)},
      {{"STAMP1_D", 'D', 8}, std::string(8, '\0'), "", R"(\0\0\0\0\0\0\0\0)",
       kNoValue},
      {{"PRIV", 'N', 3}, std::string(3, '\0'), "", R"(\0\0\0)", kNoValue},
      {{"FLAG_121", 'L', 1}, kNul, "", R"(\0)", kNoValue},
  };
  std::vector<Column> columns = LibreOfficeColumns();
  std::vector<Row> rows = RowsOf(table.records);
  for (const Cell& c : cases) {
    columns[Index(columns, c.column.name)] = c.column;
    rows[4].values[Index(columns, c.column.name)] = c.value;
  }
  dir.Write("IN.DBF", ForeignImage(columns, rows));
  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string expected;
  DbfRecord want = table.records[4];
  for (const DbfField& f : DbfFields()) {
    for (const Cell& c : cases) {
      if (c.column.name != f.name) continue;
      ASSERT_TRUE(PutDbfField(want, f, c.stored));
      expected += "queldran-tool repair: changed: IN.DBF: record 4, field " +
                  c.column.name + ": \"" + c.shown + "\" is stored as \"" +
                  c.stored + "\"" + c.note + "\n";
    }
  }
  EXPECT_EQ(r.err, expected);
  std::vector<DbfRecord> records = table.records;
  records[4] = want;
  EXPECT_EQ(dir.Read("OUT.DBF"), ToolImage(records, DbfDate{1995, 12, 1}));

  // What stands behind the width is more than blanks and NULs: refused,
  // the NULs shown.
  const struct {
    std::string value;
    std::string error;
  } refused[] = {
      {"ABCDEF" + kNul + "X",
       R"("ABCDEF\0X" has 8 characters, the field holds 6)"},
      {"ABCDEFGH", R"("ABCDEFGH" has 8 characters, the field holds 6)"},
      {"A" + kNul + "      G", R"("A\0      G" has 9 characters, the field holds 6)"},
  };
  for (const auto& c : refused) {
    columns = LibreOfficeColumns();
    rows = RowsOf(table.records);
    columns[Index(columns, "TEXT_128")].length = 9;
    rows[2].values[Index(columns, "TEXT_128")] = c.value;
    dir.Write("R.DBF", ForeignImage(columns, rows));
    ToolResult refusal = Tool({"repair", "R.DBF", "R-OUT.DBF"});
    EXPECT_EQ(refusal.code, 1) << c.error;
    EXPECT_EQ(refusal.err, "queldran-tool repair: R.DBF: record 2, field "
                           "TEXT_128: " + c.error + "\n");
    EXPECT_FALSE(dir.Exists("R-OUT.DBF"));
  }
}

TEST_F(RepairTest, AFlagThatIsNoYesOrNoIsRefused) {
  std::vector<Column> columns = LibreOfficeColumns();
  std::vector<Row> rows = RowsOf(table.records);
  columns[Index(columns, "FLAG_459")].type = 'C';
  columns[Index(columns, "FLAG_459")].length = 5;
  rows[6].values[Index(columns, "FLAG_459")] = "maybe";
  dir.Write("IN.DBF", ForeignImage(columns, rows));
  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "queldran-tool repair: IN.DBF: record 6, field FLAG_459: \"maybe\" "
            "is not a spelling of yes or no (T/F, Y/N, 1/0, true/false)\n");
  EXPECT_FALSE(dir.Exists("OUT.DBF"));
}

// LibreOffice saving with the UTF-8 character set: every letter above
// 0x7F becomes two or three bytes (LibreOffice widens nothing, so here the
// texts other than the names are plain ASCII).
class Utf8RepairTest : public RepairTest {
 protected:
  void SetUp() override {
    RepairTest::SetUp();
    for (DbfRecord& r : table.records) {
      for (const DbfField& f : DbfFields()) {
        std::string_view name = f.name;
        if (f.type != 'C' || name == "USER_NAME" || name == "OLD_NAME") continue;
        std::string v = DbfFieldValue(r, f);
        for (char& c : v) {
          if (static_cast<uint8_t>(c) >= 0x80) c = 'E';
        }
        PutDbfField(r, f, v);
      }
    }
    dir.Write("T.DBF", ToolImage(table.records, DbfDate{1995, 12, 1}));
    columns = LibreOfficeColumns();
    rows = RowsOf(table.records);
    for (Row& row : rows) {
      for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].type == 'C') row.values[i] = Cp437ToUtf8(row.values[i]);
      }
    }
  }
  std::vector<Column> columns;
  std::vector<Row> rows;
};

TEST_F(Utf8RepairTest, Utf8TextsAreFoundAndStoredInCodePage437) {
  ASSERT_NE(rows[3].values[Index(columns, "USER_NAME")], "J\x99RG SMITH");
  dir.Write("IN.DBF", ForeignImage(columns, rows));
  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "queldran-tool repair: note: IN.DBF: its texts are UTF-8 (as "
            "LibreOffice saves with that character set); they are stored in "
            "code page 437, which queldran reads (--encoding=437 takes the "
            "bytes as they are)\n");
  EXPECT_EQ(dir.Read("OUT.DBF"), dir.Read("T.DBF"));

  // Forced the other way, the bytes are taken as they stand.
  ToolResult raw = Tool({"repair", "--encoding=437", "IN.DBF", "RAW.DBF"});
  ASSERT_EQ(raw.code, 0) << raw.err;
  EXPECT_EQ(raw.err, "");
  DbfTable t;
  std::string problem;
  ASSERT_EQ(ReadDbfTable(env, "RAW.DBF", &t, &problem), 0);
  EXPECT_EQ(DbfFieldValue(t.records[3], *FindDbfField("USER_NAME")),
            "J\xC3\x96RG SMITH");
}

TEST_F(Utf8RepairTest, WhatCodePage437CannotHoldIsRefused) {
  rows[5].values[Index(columns, "ADDR2")] = "12 \xE2\x82\xAC STREET";  // euro
  dir.Write("IN.DBF", ForeignImage(columns, rows));
  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "queldran-tool repair: IN.DBF: record 5, field ADDR2: \"12 "
            "\xE2\x82\xAC STREET\" holds a character that code page 437 has "
            "no place for\n");
  EXPECT_FALSE(dir.Exists("OUT.DBF"));
}

// A table whose upper-half bytes are not all UTF-8 is code page 437, and
// forcing UTF-8 on it is refused at the first byte that is not.
TEST_F(Utf8RepairTest, MixedTableIsCodePage437AndForcedUtf8IsRefused) {
  rows[2].values[Index(columns, "TEXT_61")] = "CAF\x82";  // cp437 e-acute
  dir.Write("IN.DBF", ForeignImage(columns, rows));
  ToolResult r = Tool({"repair", "IN.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("note"), std::string::npos) << r.err;
  ToolResult forced = Tool({"repair", "--encoding=utf-8", "IN.DBF", "F.DBF"});
  EXPECT_EQ(forced.code, 1);
  EXPECT_EQ(forced.err,
            "queldran-tool repair: IN.DBF: record 2, field TEXT_61: "
            "\"CAF\xC3\xA9\" is not UTF-8\n");
  EXPECT_EQ(Tool({"repair", "--encoding=latin1", "IN.DBF", "G.DBF"}).code, 2);
}

// The character set a table declares, or the sysop names: record 3's
// USER_NAME in the bytes of that set, the rest plain ASCII.
struct DeclaredCase {
  const char* what;
  std::string name;      // record 3's USER_NAME as the other program wrote it
  uint8_t driver;        // header byte 29
  const char* cpg;       // IN.cpg beside the table, or none
  const char* encoding;  // --encoding=..., or none
  std::string stored;    // USER_NAME in the repaired table, code page 437
  std::string err;       // repair's standard error; an error when stored is ""
};

const std::string kJose1252 = "JOS\xC9 M\xDCLLER";
const std::string kJose437 = "JOS\x90 M\x9ALLER";  // also 850's and 852's
const std::string kJoseUtf8 = "JOS\xC3\x89 M\xC3\x9CLLER";
const std::string kStored =
    "; they are stored in code page 437, which queldran reads "
    "(--encoding=437 takes the bytes as they are)\n";
const std::string kNote = "queldran-tool repair: note: IN.DBF: its texts are ";

class DeclaredCodePageTest : public RepairTest {
 protected:
  void SetUp() override {
    RepairTest::SetUp();
    rows = RowsOf(table.records);
    for (Row& row : rows) {
      for (std::string& v : row.values) {
        for (char& c : v) {
          if (static_cast<uint8_t>(c) >= 0x80) c = 'E';
        }
      }
    }
  }
  std::vector<Row> rows;
};

TEST_F(DeclaredCodePageTest, TextsAreReadInTheSetTheTableOrTheSysopNames) {
  const DeclaredCase cases[] = {
      {"GDAL's default", kJose1252, 0x57, nullptr, nullptr, kJose437,
       kNote + "code page 1252, as its language-driver byte 0x57 says" +
           kStored},
      {"dBase's 1252", kJose1252, 0x03, nullptr, nullptr, kJose437,
       kNote + "code page 1252, as its language-driver byte 0x03 says" +
           kStored},
      {"850", kJose437, 0x02, nullptr, nullptr, kJose437,
       kNote + "code page 850, as its language-driver byte 0x02 says" +
           kStored},
      {"852", kJose437, 0x64, nullptr, nullptr, kJose437,
       kNote + "code page 852, as its language-driver byte 0x64 says" +
           kStored},
      {"437 declared: no note, not even for UTF-8 bytes", kJoseUtf8, 0x01,
       nullptr, nullptr, kJoseUtf8, ""},
      {".cpg 1252", kJose1252, 0x00, "1252", nullptr, kJose437,
       kNote + "code page 1252, as IN.CPG says" + kStored},
      {".cpg ESRI's ANSI 1252 with a line end", kJose1252, 0x00,
       "ANSI 1252\r\n", nullptr, kJose437,
       kNote + "code page 1252, as IN.CPG says" + kStored},
      {".cpg GDAL's ISO-8859-1", kJose1252, 0x00, "ISO-8859-1", nullptr,
       kJose437, kNote + "ISO-8859-1, as IN.CPG says" + kStored},
      {".cpg ESRI's 88591", kJose1252, 0x00, "88591", nullptr, kJose437,
       kNote + "ISO-8859-1, as IN.CPG says" + kStored},
      {".cpg GDAL's CP437", kJose437, 0x00, "CP437", nullptr, kJose437, ""},
      {".cpg wins over the byte", kJoseUtf8, 0x57, "UTF-8", nullptr, kJose437,
       kNote + "UTF-8, as IN.CPG says" + kStored},
      {".cpg UTF8 wins over 437", kJoseUtf8, 0x01, "UTF8", nullptr, kJose437,
       kNote + "UTF-8, as IN.CPG says" + kStored},
      {".cpg CP1252 wins over 437", kJose1252, 0x01, "CP1252", nullptr,
       kJose437, kNote + "code page 1252, as IN.CPG says" + kStored},
      {"--encoding=437 over the byte", kJose1252, 0x57, nullptr, "437",
       kJose1252, ""},
      {"--encoding=cp437 over both", kJose437, 0x57, "1252", "cp437",
       kJose437, ""},
      {"--encoding over a .cpg repair cannot read", kJose437, 0x00, "KOI8-R",
       "IBM437", kJose437, ""},
      {"--encoding=windows-1252", kJose1252, 0x00, nullptr, "windows-1252",
       kJose437, kNote + "read as code page 1252" + kStored},
      {"--encoding=utf-8 over the byte", kJoseUtf8, 0x57, nullptr, "utf-8",
       kJose437, kNote + "read as UTF-8" + kStored},
      {"undeclared UTF-8 is found", kJoseUtf8, 0x00, nullptr, nullptr,
       kJose437,
       kNote + "UTF-8 (as LibreOffice saves with that character set)" +
           kStored},
      {"undeclared other bytes are 437", kJose437, 0x00, nullptr, nullptr,
       kJose437, ""},
      {"a driver repair does not read is no declaration", kJose437, 0xC9,
       nullptr, nullptr, kJose437,
       "queldran-tool repair: warning: IN.DBF: its language-driver byte 0xC9 "
       "names a character set repair does not read; its texts are read as "
       "though it named none (--encoding=NAME says which they are in)\n"},
      {"a byte 1252 has no character for", "M\x81LLER", 0x57, nullptr,
       nullptr, "",
       "queldran-tool repair: IN.DBF: record 3, field USER_NAME: "
       "\"M\xEF\xBF\xBDLLER\" holds the byte 0x81, which code page 1252 has no "
       "character for\n"},
      {"a character 437 lacks", "EURO \x80", 0x57, nullptr, nullptr, "",
       "queldran-tool repair: IN.DBF: record 3, field USER_NAME: \"EURO "
       "\xE2\x82\xAC\" holds a character that code page 437 has no place "
       "for\n"},
      {"Latin-1's C1 controls are none of 437's", "A\x85", 0x00, "ISO-8859-1",
       nullptr, "",
       "queldran-tool repair: IN.DBF: record 3, field USER_NAME: "
       "\"A\xEF\xBF\xBD\" holds a character that code page 437 has no place "
       "for\n"},
      {"a .cpg repair cannot read", kJose437, 0x01, "KOI8-R\n", nullptr, "",
       "queldran-tool repair: IN.CPG names the character set \"KOI8-R\", "
       "which repair does not read (--encoding=NAME says which the texts are "
       "in: utf-8, 437, 850, 852, 1252 or iso-8859-1)\n"},
  };
  const size_t name = Index(LibreOfficeColumns(), "USER_NAME");
  for (const DeclaredCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Row> in = rows;
    in[3].values[name] = c.name;
    std::string image = ForeignImage(LibreOfficeColumns(), in);
    image[29] = static_cast<char>(c.driver);
    dir.Write("IN.DBF", image);
    std::filesystem::remove(dir.File("IN.cpg"));
    if (c.cpg != nullptr) dir.Write("IN.cpg", c.cpg);
    std::vector<std::string> args = {"repair", "--force"};
    if (c.encoding != nullptr) {
      args.push_back(std::string("--encoding=") + c.encoding);
    }
    args.insert(args.end(), {"IN.DBF", "OUT.DBF"});
    std::filesystem::remove(dir.File("OUT.DBF"));
    ToolResult r = Tool(args);
    EXPECT_EQ(r.err, c.err);
    if (c.stored.empty()) {
      EXPECT_EQ(r.code, 1);
      EXPECT_FALSE(dir.Exists("OUT.DBF"));
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    DbfTable out;
    std::string problem;
    ASSERT_EQ(ReadDbfTable(env, "OUT.DBF", &out, &problem), 0) << problem;
    EXPECT_EQ(DbfFieldValue(out.records[3], *FindDbfField("USER_NAME")),
              c.stored);
    // Every other text was ASCII and stays as it was.
    EXPECT_EQ(DbfFieldValue(out.records[4], *FindDbfField("USER_NAME")),
              in[4].values[name]);
  }
}

// The .cpg is named in the case of the table's extension and found in
// either.
TEST_F(DeclaredCodePageTest, CpgIsFoundBesideTheTableInEitherCase) {
  const size_t name = Index(LibreOfficeColumns(), "USER_NAME");
  rows[3].values[name] = kJose1252;
  const struct {
    const char* table;
    const char* cpg;    // as the other program named it
    const char* named;  // as the note names it
  } cases[] = {{"a.dbf", "a.cpg", "a.cpg"},
               {"B.DBF", "B.CPG", "B.CPG"},
               {"C.DBF", "C.cpg", "C.CPG"},
               {"d.dbf", "d.CPG", "d.cpg"},
               {"sub/E", "sub/E.cpg", "sub/E.cpg"}};
  std::filesystem::create_directory(dir.File("sub"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    dir.Write(c.table, ForeignImage(LibreOfficeColumns(), rows));
    dir.Write(c.cpg, "1252");
    ToolResult r = Tool({"repair", "--force", c.table, "OUT.DBF"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "queldran-tool repair: note: " + std::string(c.table) +
                         ": its texts are code page 1252, as " + c.named +
                         " says" + kStored);
  }
  // Without one, the table says nothing and its bytes are taken as 437.
  dir.Write("F.DBF", ForeignImage(LibreOfficeColumns(), rows));
  ToolResult r = Tool({"repair", "--force", "F.DBF", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A .cpg that is there but cannot be read stops repair before it guesses;
// with --encoding it is never opened.
TEST_F(DeclaredCodePageTest, UnreadableCpgIsAnErrorUnlessTheSetIsGiven) {
  dir.Write("IN.DBF", ForeignImage(LibreOfficeColumns(), rows));
  dir.Write("IN.cpg", "1252");
  TestEnv faulty(dir.path());
  faulty.FailWhen([](const FileCall& call) -> uint8_t {
    return call.op == FileOp::kOpen && call.name == "IN.CPG" ? kIoAccessDenied
                                                             : 0;
  });
  ToolResult r = RunToolWith(faulty, {"repair", "IN.DBF", "OUT.DBF"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "queldran-tool repair: IN.CPG: access denied (read-only file or "
            "disk, or no permission)\n");
  EXPECT_FALSE(dir.Exists("OUT.DBF"));
  r = RunToolWith(faulty, {"repair", "--encoding=1252", "IN.DBF", "OUT.DBF"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(dir.Exists("OUT.DBF"));
}

}  // namespace
}  // namespace queldran::testing
