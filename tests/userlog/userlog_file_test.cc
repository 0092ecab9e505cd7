/*
 * Tests the calls that open, seek, read, write and close a user file of 512-byte records. A
 * single-record read or write works where the last seek left the file, so a seek comes before each
 * of them. Tests of good runs put a USERLOG.BBS on disk and compare names or bytes afterwards. A
 * failing call ends the run, so the error tests wrap their calls in ExitOf and check the exit code
 * and the text on stderr.
 */
#include "userlog/userlog_file.h"

#include "board_fixture.h"
#include "driver/driver.h"
#include "platform/io_errors.h"

namespace queldran::testing {
namespace {

class UserlogFileTest : public BoardTest {};

// The first record name of the file as the name index reads it.
Pstr<30> FirstRecordName(RunState& rs) {
  uint8_t block[kUserlogRecordLength];
  uint32_t got = 0;
  // EXPECT and not ASSERT, which works only in functions that return void.
  EXPECT_EQ(ReadUserlogBlock(rs.UserFile(), 0, 1, block, &got), kIoOk);
  EXPECT_EQ(got, kUserlogRecordLength);
  return RecordNameOf(block);
}

TEST_F(UserlogFileTest, RecordNamesRunToTheFirstNul) {
  // A name takes at most 30 bytes, so this record gives 30 Qs and not 512. A record that begins
  // with NUL gives an empty name.
  std::string noNul(512, 'Q');  // no NUL among bytes 0..29
  dir.Write("USERLOG.BBS", NamedRecord("") + noNul + NamedRecord("JANE DOE"));
  OpenUserFile(*rs);
  uint8_t block[3 * kUserlogRecordLength];
  uint32_t got = 0;
  ASSERT_EQ(ReadUserlogBlock(rs->UserFile(), 0, 3, block, &got), kIoOk);
  ASSERT_EQ(got, 3 * kUserlogRecordLength);
  EXPECT_EQ(RecordNameOf(block), "");
  EXPECT_EQ(RecordNameOf(block + 512), std::string(30, 'Q'));
  EXPECT_EQ(RecordNameOf(block + 1024), "JANE DOE");
}

TEST_F(UserlogFileTest, WritesTouchOnlyTheirRecord) {
  dir.Write("USERLOG.BBS", UserFile({"SYSOP", "A", "B"}));
  OpenUserFile(*rs);
  rs->userlogRecord.fill(0x42);
  const UserlogRecord before{};  // what a failed write would put back
  SeekUserlogRecord(rs->UserFile(), 1);
  WriteUserlogRecord(rs->UserFile(), rs->userlogRecord,
                     RecordUndo{512, &before});
  // The end is sought while the arguments are built, so the file already stands at byte 1536 when
  // the write starts. No older record lies there to put back, hence the null pointer.
  WriteUserlogRecord(rs->UserFile(), rs->userlogRecord,
                     RecordUndo{SeekUserlogEnd(rs->UserFile()), nullptr});
  CloseUserlog(rs->UserFile());
  std::string file = dir.Read("USERLOG.BBS");
  ASSERT_EQ(file.size(), 4u * 512);
  EXPECT_EQ(file.substr(0, 512), NamedRecord("SYSOP"));
  EXPECT_EQ(file.substr(512, 512), std::string(512, '\x42'));
  EXPECT_EQ(file.substr(1024, 512), NamedRecord("B"));
  EXPECT_EQ(file.substr(1536), std::string(512, '\x42'));
}

// The calls need nothing of a run but the user file's part and a record.
TEST_F(UserlogFileTest, APartOfItsOwnReadsAndWritesRecords) {
  dir.Write("USERLOG.BBS", UserFile({"SYSOP", "A"}));
  FileHandle handle = kNoFile;
  bool changed = false;
  uint64_t end = kUserlogEndUnknown;
  // users works on the locals above and not on copies: the checks below see changed and handle
  // altered through it. They must outlive it.
  const UserlogFile users{env, handle, changed, end};
  OpenUserlog(users, "USERLOG.BBS", UserlogTail::kWholeRecords);
  UserlogRecord record{};
  SeekUserlogRecord(users, 1);
  ReadUserlogRecord(users, record);
  EXPECT_EQ(RecordNameOf(record.data()), "A");
  // Opening, seeking and reading leave the flag alone; the write below sets it.
  EXPECT_FALSE(changed);
  record.fill(0x42);
  WriteUserlogRecord(users, record,
                     RecordUndo{SeekUserlogEnd(users), nullptr});
  EXPECT_TRUE(changed);
  CloseUserlog(users);
  EXPECT_EQ(handle, kNoFile);
  const std::string file = dir.Read("USERLOG.BBS");
  ASSERT_EQ(file.size(), 3u * 512);
  EXPECT_EQ(file.substr(0, 1024), UserFile({"SYSOP", "A"}));
  EXPECT_EQ(file.substr(1024), std::string(512, '\x42'));
}

TEST_F(UserlogFileTest, TbbsPathIsJoinedAsItStands) {
  rs->settings.tbbsPath = "BOARD";
  EXPECT_EQ(HostFileName(rs->settings.tbbsPath, "USERLOG.BBS"),
            "BOARDUSERLOG.BBS");
  // This value stays set for the open below, which has to find the board directory through it.
  rs->settings.tbbsPath = "BOARD/";
  EXPECT_EQ(HostFileName(rs->settings.tbbsPath, "USERLOG.BBS"),
            "BOARD/USERLOG.BBS");
  dir.Write("board/userlog.bbs", UserFile({"SYSOP"}));
  OpenUserFile(*rs);  // the upper-cased setting finds the lower-case files
  EXPECT_EQ(FirstRecordName(*rs), "SYSOP");
}

TEST_F(UserlogFileTest, EachFailureNamesItsStep) {
  // The calls below are: 1 open, 2 seek, 3 read, 4 size and 5 seek (the
  // end), 6 write, 7 close.
  struct Case {
    // Calls 4 and 5 are both made by SeekUserlogEnd, so their cases expect the same text.
    uint64_t call;
    uint8_t ioError;  // 0: a short transfer
    const char* text;
  };
  const Case cases[] = {
      {1, 5, "<< ERROR >> File access denied: USERLOG.BBS 1"},
      {2, 162, "<< ERROR >> unknown I/O error (162) filename: USERLOG.BBS 5"},
      {3, 0, "<< ERROR >> Program Error: Tried to read beyond eof: "
             "USERLOG.BBS 3"},
      {4, 162, "<< ERROR >> unknown I/O error (162) filename: USERLOG.BBS 4"},
      {5, 162, "<< ERROR >> unknown I/O error (162) filename: USERLOG.BBS 4"},
      {6, 0, "<< ERROR >> The disk seems to be full!!"},
      {7, 6, "<< ERROR >> File handle error"},
  };
  for (const Case& c : cases) {
    // Each case has its own directory, environment and state, so the count of calls starts afresh
    // and nothing a failed run left behind reaches the next case.
    TempDir d;
    TestEnv e(d.path());
    auto state = std::make_unique<RunState>(e);
    d.Write("USERLOG.BBS", UserFile({"SYSOP", "A"}));
    e.FailCall(c.call, c.ioError, 10);
    int exitCode = ExitOf(*state, [&] {
      OpenUserFile(*state);
      SeekUserlogRecord(state->UserFile(), 1);
      ReadUserlogRecord(state->UserFile(), state->userlogRecord);
      WriteUserlogRecord(
          state->UserFile(), state->userlogRecord,
          RecordUndo{SeekUserlogEnd(state->UserFile()), nullptr});
      // The close belongs inside the lambda, or the failure of call 7 would fall outside ExitOf.
      CloseUserlog(state->UserFile());
    });
    EXPECT_EQ(exitCode, 4) << c.text;
    EXPECT_NE(e.Stderr().find(c.text), std::string::npos)
        << c.text << "\n" << e.Stderr();
  }
}

TEST_F(UserlogFileTest, AppendModesRefuseAPartialLastRecord) {
  // Two records and four bytes make 1028, which is no multiple of 512.
  dir.Write("USERLOG.BBS", UserFile({"SYSOP", "A"}) + "tail");
  SetMode(false, true);
  EXPECT_EQ(ExitOf([&] { OpenUserFile(*rs); }), 4);
  EXPECT_NE(env.Stderr().find(
                "<< ERROR >> USERLOG.BBS is not whole 512-byte records"),
            std::string::npos);
  // Update alone rewrites whole records in place and takes such a file.
  auto update = std::make_unique<RunState>(env);
  update->settings.modeUpdate = true;
  // ExitOf gives -1 when its body returns without ending the run.
  EXPECT_EQ(ExitOf([&] { OpenUserFile(*update); }), -1);
}

}  // namespace
}  // namespace queldran::testing
