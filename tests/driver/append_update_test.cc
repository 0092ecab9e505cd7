#include "driver/append_update.h"

#include <string>
#include <vector>

#include "convert/record_layout.h"
#include "driver/driver.h"
#include "report/message_log.h"
#include "userlog/board_fixture.h"
#include "userlog/name_index.h"
#include "userlog/userlog_file.h"

namespace queldran::testing {
namespace {

class AppendUpdateTest : public BoardTest {
 protected:
  void Open(const std::vector<std::string>& names, bool update, bool append) {
    std::string file;
    for (const auto& n : names) file += NamedRecord(n, '\x5A');
    dir.Write("USERLOG.BBS", file);
    SetMode(update, append);
    rs->settings.errorLogName = "ERROR.LOG";
    rs->counters.bbsUserCount = static_cast<uint16_t>(names.size());
    OpenLog(rs->Log(), ModeLine(rs->settings));
    OpenUserFile(*rs);
    IndexUserFile(*rs);
  }
  void Record(uint16_t n, const char* oldName, const char* userName) {
    rs->counters.dbfRecordNo = n;
    rs->importRecord = ImportRecord{};
    rs->importRecord.OLD_NAME = oldName;
    rs->importRecord.USER_NAME = userName;
    rs->importRecord.ptr_133 = 0x1111;
    rs->importRecord.aged_cubby = 0x2222;
    rs->importRecord.ul_ptr = 0x33333333;
  }
  std::string UserRecord(int k) { return dir.Read("USERLOG.BBS").substr(512 * k, 512); }
  // A record's lines may wait in the run until the next record is written
  // (or the log closes): what the file holds once they are out.
  std::string Log() {
    FlushLog(rs->Log());
    return dir.Read("ERROR.LOG");
  }
  bool Logged(const std::string& line) {
    return Log().find(line + "\r\n") != std::string::npos;
  }
};

TEST_F(AppendUpdateTest, AppendAddsAZeroBasedRecordWithZeroPointers) {
  Open({"SYSOP", "ALICE"}, false, true);
  Record(1, "", "bob");
  rs->settings.overwritePointers = true;  // never applies to an append
  AppendUser(*rs);
  std::string bob = UserRecord(2);
  EXPECT_EQ(bob.substr(0, 5), std::string("BOB\0\0", 5));
  for (int at : {133, 134, 250, 251, 252, 253, 254, 255, 248, 249, 384, 385}) {
    EXPECT_EQ(bob[at], '\0') << at;
  }
  EXPECT_EQ(bob.substr(443), std::string(69, '\0'));
  EXPECT_EQ(rs->counters.appendedCount, 1);
  EXPECT_EQ(FindName(rs->nameIndex, "BOB"), 2);
  EXPECT_TRUE(Logged("dbf record #1 - USER_NAME:\"bob\" added ok"));
}

// The run holds the board's lock, so the size the open measured is kept
// by the appends themselves: the file is not asked again per record.
TEST_F(AppendUpdateTest, AppendsAskTheFileSizeOnlyAtTheOpen) {
  Open({"SYSOP", "ALICE"}, true, true);
  const char* names[] = {"BOB", "CAROL", "DAVE"};
  uint16_t n = 1;
  for (const char* name : names) {
    Record(n++, "", name);
    AppendUser(*rs);
    Record(n++, "ALICE", "ALICE");  // an update between moves the position
    UpdateUser(*rs);
  }
  size_t sizeCalls = 0;
  for (const FileCall& c : env.Calls()) {
    if (c.op == FileOp::kSize && c.name == "USERLOG.BBS") ++sizeCalls;
  }
  EXPECT_EQ(sizeCalls, 1u);
  const std::string file = dir.Read("USERLOG.BBS");
  ASSERT_EQ(file.size(), 5u * 512);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(file.substr(512 * (k + 2), 30).c_str(), std::string(names[k]));
  }
  EXPECT_EQ(rs->counters.appendedCount, 3);
  EXPECT_EQ(rs->counters.updatedCount, 3);
}

// A record's warnings wait for its write and go to the log with the last
// record's result line, in one write just before the user file changes:
// every line is in the file before the next change of USERLOG.BBS.
TEST_F(AppendUpdateTest, ARecordsLogLinesGoOutInOneWriteBeforeItsRecord) {
  Open({"SYSOP", "ALICE"}, true, true);
  rs->settings.logLevel = 5;
  const size_t start = env.Calls().size();
  Record(1, "", "BOB");
  rs->importRecord.a1_flags = "?x------";  // one strange flag
  AppendUser(*rs);
  Record(2, "ALICE", "ALICE");
  rs->importRecord.a2_flags = "?~------";  // two
  UpdateUser(*rs);
  // What the file calls of the two records were, in order: "L" a log
  // write, "W" a record write.
  std::string order;
  const std::vector<FileCall>& calls = env.Calls();
  for (size_t i = start; i < calls.size(); ++i) {
    if (calls[i].op != FileOp::kWrite) continue;
    order += calls[i].name == "ERROR.LOG" ? 'L' : 'W';
  }
  EXPECT_EQ(order, "LWLW");
  const std::string log = Log();
  const std::string lines =
      "Warning: user # 1, strange A1 flag value: \"?x------\"\r\n"
      "dbf record #1 - USER_NAME:\"BOB\" added ok\r\n"
      "Warning: user # 2, strange A2 flag value: \"?~------\"\r\n"
      "Warning: user # 2, strange A2 flag value: \"?~------\"\r\n"
      "dbf record #2 - USER_NAME:\"ALICE\" updated ok\r\n";
  ASSERT_GE(log.size(), lines.size());
  EXPECT_EQ(log.substr(log.size() - lines.size()), lines);
}

TEST_F(AppendUpdateTest, AppendRefusesADuplicateInAnyCase) {
  Open({"SYSOP", "ALICE"}, false, true);
  Record(4, "", "alice");
  AppendUser(*rs);
  EXPECT_EQ(dir.Read("USERLOG.BBS").size(), 1024u);
  EXPECT_EQ(rs->counters.appendedCount, 0);
  EXPECT_TRUE(Logged(
      "not appending dbf record #4 - USER_NAME:\"alice\" is a duplicate"));
}

TEST_F(AppendUpdateTest, UpdateRefusalsAndNotices) {
  struct Case {
    const char* oldName;
    const char* userName;
    std::vector<std::string> lines;  // level-0 lines, in order
    bool written;
  };
  const Case cases[] = {
      {"", "", {"dbf record #7, OLD_NAME is blank, so can't update"}, false},
      {"NOBODY", "", {"dbf record #7, USER_NAME is blank, keeping old name",
                      "dbf record #7, OLD_NAME:\"NOBODY\" not found in "
                      "USERLOG.BBS, so can't update record."}, false},
      {"SYSOP", "X", {"dbf record #7, OLD_NAME:\"SYSOP\"  is sysops... wierd "
                      "error!!! Not updating record."}, false},
      {"ALICE", "CAROL", {"dbf record #7, USER_NAME:\"CAROL\" already in "
                          "use... see TBBS userlog record #2"}, true},
  };
  for (const Case& c : cases) {
    dir.Write("ERROR.LOG", "");
    rs = std::make_unique<RunState>(env);
    Open({"SYSOP", "ALICE", "CAROL"}, true, false);
    std::string before = dir.Read("USERLOG.BBS");
    Record(7, c.oldName, c.userName);
    UpdateUser(*rs);
    std::string log = Log();
    size_t at = 0;
    for (const auto& line : c.lines) {
      at = log.find(line + "\r\n", at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(dir.Read("USERLOG.BBS") != before, c.written) << c.oldName;
    CloseUserlog(rs->UserFile());
  }
}

TEST_F(AppendUpdateTest, UpdateKeepsTheBytesItDoesNotOwn) {
  Open({"SYSOP", "ALICE", "CAROL"}, true, false);
  Record(1, "ALICE", "ALICIA");
  UpdateUser(*rs);
  std::string alicia = UserRecord(1);
  EXPECT_EQ(alicia.substr(0, 7), std::string("ALICIA\0", 7));
  // Pointer fields and the never-written ranges keep the old record's bytes.
  for (int at : {133, 134, 248, 249, 250, 251, 252, 253, 254, 255, 384, 385}) {
    EXPECT_EQ(alicia[at], '\x5A') << at;
  }
  EXPECT_EQ(alicia.substr(443), std::string(69, '\x5A'));
  EXPECT_EQ(rs->counters.updatedCount, 1);
  EXPECT_TRUE(Logged("dbf record #1 - USER_NAME:\"ALICIA\" updated ok"));
  // The record is found under its new name, and its old name is free.
  EXPECT_EQ(FindName(rs->nameIndex, "ALICIA"), 1);
  EXPECT_EQ(FindName(rs->nameIndex, "ALICE"), -1);
}

// An update that keeps the user's name (most of them) looks the name up
// once: the same text finds the same record.  Counted in name comparisons
// against what one lookup of that name costs.
TEST_F(AppendUpdateTest, AnUpdateThatKeepsItsNameLooksItUpOnce) {
  std::vector<std::string> names = {"SYSOP"};
  for (int i = 0; i < 200; ++i) names.push_back("USER " + std::to_string(i));
  Open(names, true, false);
  rs->nameIndex.comparisons = 0;
  ASSERT_EQ(FindName(rs->nameIndex, "USER 77"), 78);
  const uint64_t one = rs->nameIndex.comparisons;
  ASSERT_GT(one, 0u);
  rs->nameIndex.comparisons = 0;
  Record(1, "USER 77", "USER 77");
  UpdateUser(*rs);
  EXPECT_EQ(rs->nameIndex.comparisons, one);
  EXPECT_EQ(rs->counters.updatedCount, 1);
  // Another text, even the same name in another case, is looked up too.
  rs->nameIndex.comparisons = 0;
  Record(2, "USER 77", "user 77");
  UpdateUser(*rs);
  EXPECT_EQ(rs->nameIndex.comparisons, 2 * one);
  EXPECT_EQ(rs->counters.updatedCount, 2);
  EXPECT_EQ(FindName(rs->nameIndex, "USER 77"), 78);
}

TEST_F(AppendUpdateTest, OverwritePointersTakesThemFromTheTable) {
  Open({"SYSOP", "ALICE"}, true, false);
  rs->settings.overwritePointers = true;
  Record(1, "ALICE", "ALICE");
  UpdateUser(*rs);
  std::string alice = UserRecord(1);
  EXPECT_EQ(alice.substr(133, 2), "\x11\x11");
  EXPECT_EQ(alice.substr(250, 2), "\x22\x22");
  EXPECT_EQ(alice.substr(252, 4), "\x33\x33\x33\x33");
}

TEST_F(AppendUpdateTest, LowLogLevelsCountWithoutTheDoneLines) {
  Open({"SYSOP", "ALICE"}, true, true);
  rs->settings.logLevel = 3;
  Record(1, "ALICE", "ALICE");
  UpdateUser(*rs);
  Record(2, "", "BOB");
  AppendUser(*rs);
  EXPECT_EQ(rs->counters.updatedCount, 1);
  EXPECT_EQ(rs->counters.appendedCount, 1);
  EXPECT_EQ(Log().find("ok\r\n"), std::string::npos);
}

TEST_F(AppendUpdateTest, AFullUserFileTakesNoMoreUsers) {
  Open({"SYSOP"}, false, true);
  rs->nameIndex.count = kNameIndexCapacity;  // as if 25000 users were in
  Record(3, "", "LATECOMER");
  AppendUser(*rs);
  EXPECT_EQ(dir.Read("USERLOG.BBS").size(), 512u);
  EXPECT_TRUE(Logged("not appending dbf record #3 - USER_NAME:\"LATECOMER\" "
                     "USERLOG.BBS is full"));
}

}  // namespace
}  // namespace queldran::testing
