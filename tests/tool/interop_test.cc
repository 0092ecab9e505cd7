// Tables the tool writes, read by dBase readers that owe nothing to this
// project: python3-dbfread and pgdbf (scripts/install-test-deps.sh installs
// both) must see the same field names, types and values that the tool
// wrote, and a table that LibreOffice (where the machine has it) saved
// again must, once repaired, import to the same board.
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "other_programs.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

std::string PythonWithDbfread() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (Works(std::string(python) + " -c 'import dbfread'")) return python;
  }
  return "";
}

std::string JsonString(const std::string& cp437) {
  std::string t = "\"";
  for (char c : Cp437ToUtf8(cp437)) {
    if (c == '"' || c == '\\') t += '\\';
    t += c;
  }
  return t + "\"";
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos;
       start = at + 1) {
    parts.push_back(s.substr(start, at - start));
  }
  parts.push_back(s.substr(start));
  return parts;
}

class InteropTest : public ToolTest {
 protected:
  void SetUp() override { ExportReadableBoard(31, 25); }
};

TEST_F(InteropTest, DbfreadSeesTheFieldsAndValues) {
  std::string python = PythonWithDbfread();
  if (python.empty()) {
    GTEST_SKIP() << "python3 dbfread is missing (scripts/install-test-deps.sh "
                    "installs it)";
  }
  dir.Write("read.py",
            "import dbfread, json\n"
            "t = dbfread.DBF('T.DBF', encoding='cp437',"
            " char_decode_errors='strict')\n"
            "print(json.dumps([[f.name, f.type, f.length] for f in t.fields],"
            " separators=(',', ':')))\n"
            "for r in t:\n"
            "    row = [r[f.name] for f in t.fields]\n"
            "    row = [v.strftime('%Y%m%d') if hasattr(v, 'strftime') else v"
            " for v in row]\n"
            "    print(json.dumps(row, ensure_ascii=False,"
            " separators=(',', ':')))\n");
  std::string output;
  ASSERT_EQ(RunIn(dir.path(), python + " read.py 2>&1", &output), 0) << output;

  std::string expected = "[";
  for (const DbfField& f : DbfFields()) {
    if (expected.size() > 1) expected += ",";
    expected += std::string("[\"") + f.name + "\",\"" + f.type + "\"," +
                std::to_string(f.length) + "]";
  }
  expected += "]\n";
  for (const DbfRecord& r : table.records) {
    std::string row = "[";
    for (const DbfField& f : DbfFields()) {
      if (row.size() > 1) row += ",";
      std::string v = DbfFieldValue(r, f);
      if (f.type == 'C') row += JsonString(v);
      if (f.type == 'N') row += v.empty() ? "null" : std::to_string(std::stoll(v));
      if (f.type == 'L') row += v == "T" ? "true" : "false";
      if (f.type == 'D') row += v.empty() ? "null" : "\"" + v + "\"";
    }
    expected += row + "]\n";
  }
  EXPECT_EQ(output, expected);
}

TEST_F(InteropTest, PgdbfSeesTheFieldsAndValues) {
  if (!Works("command -v pgdbf")) {
    GTEST_SKIP() << "pgdbf is missing (scripts/install-test-deps.sh installs "
                    "it)";
  }
  std::string output;
  ASSERT_EQ(RunIn(dir.path(), "pgdbf -s cp437 T.DBF", &output), 0) << output;

  std::string columns;
  for (const DbfField& f : DbfFields()) {
    if (!columns.empty()) columns += ", ";
    std::string name = f.name;
    for (char& c : name) c = static_cast<char>(std::tolower(c));
    std::string length = std::to_string(f.length);
    columns += name + " " +
               (f.type == 'C'   ? "VARCHAR(" + length + ")"
                : f.type == 'N' ? "NUMERIC(" + length + ")"
                : f.type == 'L' ? std::string("BOOLEAN")
                                : std::string("DATE"));
  }
  EXPECT_NE(output.find("CREATE TABLE t (" + columns + ");"),
            std::string::npos)
      << output.substr(0, 3000);

  size_t copy = output.find("\\COPY t FROM STDIN\n");
  ASSERT_NE(copy, std::string::npos) << output.substr(0, 3000);
  std::vector<std::string> rows =
      Split(output.substr(output.find('\n', copy) + 1), '\n');
  ASSERT_GT(rows.size(), table.records.size());
  EXPECT_EQ(rows[table.records.size()], "\\.");
  for (size_t k = 0; k < table.records.size(); ++k) {
    std::vector<std::string> cells = Split(rows[k], '\t');
    ASSERT_EQ(cells.size(), DbfFields().size()) << rows[k];
    for (size_t i = 0; i < cells.size(); ++i) {
      const DbfField& f = DbfFields()[i];
      std::string v = DbfFieldValue(table.records[k], f);
      std::string want = Cp437ToUtf8(v);
      if (f.type == 'N' && v.empty()) want = "\\N";
      if (f.type == 'L') want = v == "T" ? "t" : "f";
      if (f.type == 'D') {
        want = v.empty() ? "\\N"
                         : v.substr(0, 4) + "-" + v.substr(4, 2) + "-" +
                               v.substr(6, 2);
      }
      EXPECT_EQ(cells[i], want) << "record " << k << " " << f.name;
    }
  }
}

// A table saved through LibreOffice must, once repaired, import and give the
// board back.  LibreOffice keeps the values but rewrites the header (the
// reserved descriptor bytes cleared, 10-digit number fields widened to 11
// for their minus signs), which queldran refuses as it is.
TEST_F(InteropTest, TableSavedByLibreOfficeImportsOnceRepaired) {
  std::string missing = LibreOfficeMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  // The character set by LibreOffice's own name for code page 437.  A name
  // it does not know (IBM_437, say) makes it read and write the locale's
  // set instead: each byte above 0x7F becomes a 3-byte UTF-8 character,
  // and the save stops at the first record where a text no longer fits
  // its field, with exit code 0 all the same.
  std::string output;
  ASSERT_EQ(RunIn(dir.path(),
                  "mkdir -p lo && HOME=\"$PWD/lo\" soffice --headless "
                  "--infilter=dBase:IBMPC_437 "
                  "--convert-to dbf:dBase:IBMPC_437 --outdir lo T.DBF",
                  &output),
            0)
      << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  ASSERT_TRUE(dir.Exists("lo/T.dbf") || dir.Exists("lo/T.DBF")) << output;
  dir.Write("LO.DBF", dir.Exists("lo/T.dbf") ? dir.Read("lo/T.dbf")
                                             : dir.Read("lo/T.DBF"));
  ForeignDbfTable saved;
  std::string problem;
  ASSERT_TRUE(ParseForeignDbfTable(dir.Read("LO.DBF"), &saved, &problem))
      << problem;
  ASSERT_EQ(saved.records.size(), users.size());

  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_TOOL_BINARY +
                      "' repair LO.DBF USERLOG.DBF",
                  &output),
            0)
      << output;
  // The table as export wrote it, but for the date of the header.
  std::string repaired = dir.Read("USERLOG.DBF");
  std::string exported = dir.Read("T.DBF");
  ASSERT_EQ(repaired.size(), exported.size());
  EXPECT_EQ(repaired.replace(1, 3, exported.substr(1, 3)), exported);
  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_BINARY + "' </dev/null",
                  &output),
            0)
      << output << dir.Read("ERROR.LOG");
  EXPECT_EQ(dir.Read("USERLOG.BBS"), UserFileOf(users));
}

}  // namespace
}  // namespace queldran::testing
