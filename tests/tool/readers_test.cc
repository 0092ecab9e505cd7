// Tables that export writes, opened by the dBase readers sysops use:
// dbview, GDAL's ogrinfo, node's dbffile, python3-dbf and LibreOffice.
// The board holds users whose stored dates are no calendar dates (0/0/95,
// 2/30/95, 99/99/99) and whose texts carry bytes after a NUL: every reader
// reads every record, sees each date the table holds (the impossible ones
// blank, as export writes them), each text up to its NUL, and the letters
// of code page 437 without being told the character set (GDAL and
// python3-dbf take it from the header).  A reader that is not installed
// is skipped with a message.
#include <filesystem>
#include <map>

#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "other_programs.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// The fields every reader is asked for, one line per record:
// USER_NAME|TEXT_91|STAMP3_D|DATE_468|DATE_830, texts in UTF-8, dates
// YYYYMMDD, no date empty.
const char* const kAsked[] = {"USER_NAME", "TEXT_91", "STAMP3_D", "DATE_468",
                              "DATE_830"};

class ReadersTest : public ToolTest {
 protected:
  void SetUp() override {
    users = UserMaker(51, /*readable=*/true).Board(12);
    UserMaker maker(52, true);
    UserlogRecord odd = maker.Make("ODD DATES");
    const uint8_t d468[] = {2, 30, 95}, d830[] = {99, 99, 99};
    std::copy(d468, d468 + 3, odd.data() + kDate468Offset);
    std::copy(d830, d830 + 3, odd.data() + kDate830Offset);
    const uint8_t stamp3[] = {0, 0, 95, 12, 30};
    std::copy(stamp3, stamp3 + 5, odd.data() + kStampsOffset + 3 * kStampSize);
    users.push_back(odd);
    UserlogRecord nul = maker.Make("NUL TEXT");
    std::string t91("AB\0CDE\0F", 8);
    t91.copy(reinterpret_cast<char*>(nul.data() + kText91Offset), 8);
    users.push_back(nul);
    Board(users);
    ToolResult r = Tool({"export", "USERLOG.BBS", "T.DBF"});
    ASSERT_EQ(r.code, 0) << r.err;
    export_err = r.err;
    std::string problem;
    ASSERT_EQ(ReadDbfTable(env, "T.DBF", &table, &problem), 0);
  }

  std::string Expected() const {
    std::string lines;
    for (const DbfRecord& r : table.records) {
      std::string line;
      for (const char* name : kAsked) {
        if (!line.empty()) line += "|";
        line += Cp437ToUtf8(DbfFieldValue(r, *FindDbfField(name)));
      }
      lines += line + "\n";
    }
    return lines;
  }

  std::string Read(const std::string& command) {
    std::string output;
    EXPECT_EQ(RunIn(dir.path(), command, &output), 0) << output;
    return output;
  }

  std::string export_err;
};

TEST_F(ReadersTest, ExportNamesWhatItWroteForTheReaders) {
  EXPECT_NE(export_err.find("user record 12 (ODD DATES): an update from the "
                            "table would change"),
            std::string::npos)
      << export_err;
  for (const char* form :
       {"STAMP3_D \"19950000\" is no calendar date: written blank",
        "DATE_468 \"19950230\" is no calendar date: written blank",
        "DATE_830 \"19999999\" is no calendar date: written blank",
        "TEXT_91: the bytes after its NUL are left out"}) {
    EXPECT_NE(export_err.find(form), std::string::npos) << form;
  }
  const DbfRecord& nul = table.records[13];
  EXPECT_EQ(DbfFieldValue(nul, *FindDbfField("TEXT_91")), "AB");
  EXPECT_EQ(static_cast<uint8_t>(dir.Read("T.DBF")[29]), 0x01);
  // --raw keeps them, for tables that only queldran reads.
  ToolResult raw = Tool({"export", "--raw", "USERLOG.BBS", "RAW.DBF"});
  ASSERT_EQ(raw.code, 0);
  EXPECT_EQ(raw.err.find("no calendar date"), std::string::npos) << raw.err;
  EXPECT_EQ(raw.err.find("NUL"), std::string::npos) << raw.err;
  DbfTable kept;
  std::string problem;
  ASSERT_EQ(ReadDbfTable(env, "RAW.DBF", &kept, &problem), 0);
  EXPECT_EQ(DbfFieldValue(kept.records[12], *FindDbfField("DATE_468")),
            "19950230");
}

// A year byte above 99 makes a four-digit year that looks right (114 in
// 1995's place shows as 1999), so the warning names the byte and what it
// holds instead of the date.
TEST_F(ReadersTest, ExportNamesAYearByteAbove99) {
  struct Case {
    const char* field;
    size_t offset;  // of the packed date: month, day, year
    uint8_t month, day, year;
  };
  const Case cases[] = {
      {"STAMP0_D", kStampsOffset, 12, 14, 114},
      {"STAMP9_D", kStampsOffset + 9 * kStampSize, 1, 1, 100},
      {"DATE_468", kDate468Offset, 2, 30, 255},
      {"DATE_830", kDate830Offset, 6, 1, 200},
  };
  UserMaker maker(53, true);
  std::vector<UserlogRecord> board = {maker.Make("SYSOP"),
                                      maker.Make("BIG YEARS")};
  for (const Case& c : cases) {
    const uint8_t date[] = {c.month, c.day, c.year};
    std::copy(date, date + 3, board[1].data() + c.offset);
  }
  Board(board);
  ToolResult r = Tool({"export", "USERLOG.BBS", "Y.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  DbfTable written;
  std::string problem;
  ASSERT_EQ(ReadDbfTable(env, "Y.DBF", &written, &problem), 0);
  for (const Case& c : cases) {
    std::string form = std::string(c.field) + ": its year byte (user record "
                       "byte " + std::to_string(c.offset + 2) + ") holds " +
                       std::to_string(c.year) + ", above 99: written blank";
    EXPECT_NE(r.err.find(form), std::string::npos) << form << "\n" << r.err;
    EXPECT_EQ(DbfFieldValue(written.records[1], *FindDbfField(c.field)), "");
  }
  EXPECT_EQ(r.err.find("is no calendar date"), std::string::npos) << r.err;
}

TEST_F(ReadersTest, Dbview) {
  if (!Works("command -v dbview")) {
    GTEST_SKIP() << "dbview is missing: not checked";
  }
  // dbview shows the bytes as they are: code page 437, every field at its
  // width.
  std::string shown = Read("dbview -b -d '|' T.DBF");
  std::vector<std::string> rows = Lines(shown);
  ASSERT_EQ(rows.size(), table.records.size()) << shown.substr(0, 2000);
  for (size_t k = 0; k < rows.size(); ++k) {
    std::string want;
    for (const DbfField& f : DbfFields()) {
      if (!want.empty()) want += "|";
      want += DbfFieldBytes(table.records[k], f);
    }
    EXPECT_EQ(rows[k], want + "|") << "record " << k;
  }
}

TEST_F(ReadersTest, GdalOgrinfo) {
  if (!Works("command -v ogrinfo")) {
    GTEST_SKIP() << "GDAL's ogrinfo (gdal-bin) is missing: not checked";
  }
  // No character set given: GDAL takes code page 437 from the header.
  std::string shown = Read("ogrinfo -al -q T.DBF");
  // One feature per record; a field without a value may be left out.
  std::string got;
  std::map<std::string, std::string> fields;
  bool any = false;
  auto flush = [&] {
    if (!any) return;
    std::string row;
    for (const char* name : kAsked) {
      row += (row.empty() ? "" : "|") + fields[name];
    }
    got += row + "\n";
    fields.clear();
  };
  for (const std::string& l : Lines(shown)) {
    if (l.starts_with("OGRFeature(")) {
      flush();
      any = true;
    }
    for (const char* name : kAsked) {
      std::string prefix = std::string("  ") + name + " (";
      if (!l.starts_with(prefix)) continue;
      std::string v = l.substr(l.find(" = ") + 3);
      if (v == "(null)") v.clear();
      if (v.size() == 10 && v[4] == '/' && v[7] == '/') {
        v = v.substr(0, 4) + v.substr(5, 2) + v.substr(8, 2);
      }
      fields[name] = v;
    }
  }
  flush();
  EXPECT_EQ(got, Expected()) << shown.substr(0, 3000);
}

TEST_F(ReadersTest, PythonDbf) {
  if (!Works("/usr/bin/python3 -c 'import dbf'")) {
    GTEST_SKIP() << "python3-dbf is missing: not checked";
  }
  // No character set given: python3-dbf takes it from the header.
  dir.Write("read.py",
            "import dbf, sys\n"
            "t = dbf.Table('T.DBF')\n"
            "t.open(dbf.READ_ONLY)\n"
            "out = []\n"
            "for r in t:\n"
            "    row = []\n"
            "    for n in sys.argv[1:]:\n"
            "        v = r[n.lower()]\n"
            "        if v is None or v == dbf.Date():\n"
            "            v = ''\n"
            "        elif hasattr(v, 'strftime'):\n"
            "            v = v.strftime('%Y%m%d')\n"
            "        row.append(str(v).rstrip())\n"
            "    out.append('|'.join(row))\n"
            "sys.stdout.write(''.join(l + '\\n' for l in out))\n");
  std::string args;
  for (const char* name : kAsked) args += std::string(" ") + name;
  EXPECT_EQ(Read("/usr/bin/python3 read.py" + args), Expected());
}

TEST_F(ReadersTest, NodeDbffile) {
  std::string module =
      std::string(QUELDRAN_SOURCE_DIR) + "/.test-deps/node_modules/dbffile";
  if (!Works("command -v node") || !std::filesystem::exists(module)) {
    GTEST_SKIP() << "node or its dbffile (scripts/install-test-deps.sh "
                    "installs it into .test-deps/) is missing: not checked";
  }
  dir.Write("read.js",
            "const { DBFFile } = require(process.argv[2]);\n"
            "(async () => {\n"
            "  const f = await DBFFile.open('T.DBF', { encoding: 'cp437' });\n"
            "  const names = process.argv.slice(3);\n"
            "  for (const r of await f.readRecords()) {\n"
            "    process.stdout.write(names.map(n => {\n"
            "      const v = r[n];\n"
            "      if (v === null || v === undefined) return '';\n"
            "      if (v instanceof Date)\n"
            "        return v.toISOString().slice(0, 10).replace(/-/g, '');\n"
            "      return String(v).trimEnd();\n"
            "    }).join('|') + '\\n');\n"
            "  }\n"
            "})().catch(e => { console.error(e); process.exit(1); });\n");
  std::string args;
  for (const char* name : kAsked) args += std::string(" ") + name;
  EXPECT_EQ(Read("TZ=UTC node read.js '" + module + "'" + args), Expected());
}

// LibreOffice moved dates that are no calendar dates to real ones; those
// it reads now are saved again as they were.
TEST_F(ReadersTest, LibreOfficeKeepsEveryDate) {
  std::string missing = LibreOfficeMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  Read("mkdir -p lo && HOME=\"$PWD/lo\" soffice --headless "
       "--infilter=dBase:IBMPC_437 --convert-to dbf:dBase:IBMPC_437 "
       "--outdir lo T.DBF");
  std::string saved =
      dir.Exists("lo/T.dbf") ? dir.Read("lo/T.dbf") : dir.Read("lo/T.DBF");
  ForeignDbfTable back;
  std::string problem;
  ASSERT_TRUE(ParseForeignDbfTable(saved, &back, &problem)) << problem;
  ASSERT_EQ(back.records.size(), table.records.size());
  for (const ForeignDbfField& f : back.fields) {
    const DbfField* ours = FindDbfField(f.name);
    ASSERT_NE(ours, nullptr) << f.name;
    if (ours->type != 'D' && ours->name != std::string("TEXT_91")) continue;
    for (size_t k = 0; k < back.records.size(); ++k) {
      EXPECT_EQ(ForeignFieldValue(back.records[k], f),
                DbfFieldValue(table.records[k], *ours))
          << "record " << k << " " << f.name;
    }
  }
}

}  // namespace
}  // namespace queldran::testing
