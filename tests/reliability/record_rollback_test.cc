// A record write that stops part way is taken back before the run ends,
// and the run reports the write's failure even when taking it back fails
// as well.
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/test_env.h"
#include "small_board.h"

namespace queldran::testing {
namespace {

constexpr uint32_t kStored = 300;  // bytes the short write gets onto disk

std::vector<FileCall> CleanCalls(const ModeCase& mode, std::string* users) {
  TempDir d;
  WriteSmallBoard(d, mode);
  TestEnv env(d.path());
  EXPECT_EQ(RunQueldran(env), 0);
  *users = d.Read("USERLOG.BBS");
  return env.Calls();
}

TEST(RecordRollbackTest, AShortRecordWriteLeavesNoPieceOfTheRecord) {
  struct Case {
    const char* what;
    const ModeCase& mode;
    int undoFault;    // which call after the write fails (0: none)
    bool pieceStays;  // the undo failed: the stored bytes stay
  };
  const ModeCase& update = kModes[0];
  const ModeCase& append = kModes[1];
  const Case cases[] = {
      {"appended record cut off again", append, 0, false},
      {"the cut fails", append, 1, true},
      {"rewritten record put back", update, 0, false},
      {"the seek back fails", update, 1, true},
      {"the write back fails", update, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string newUsers;
    const std::vector<FileCall> clean = CleanCalls(c.mode, &newUsers);
    size_t write = 0;
    while (!(clean[write].op == FileOp::kWrite &&
             clean[write].name == "USERLOG.BBS")) {
      ++write;
    }
    TempDir d;
    WriteSmallBoard(d, c.mode);
    const std::string oldUsers = d.Read("USERLOG.BBS");
    TestEnv env(d.path());
    env.FailCall(write + 1, 0, kStored);
    if (c.undoFault != 0) env.FailCall(write + 1 + c.undoFault, 162);

    EXPECT_EQ(RunQueldran(env), 4);
    const std::string report =
        "<< ERROR >> The disk seems to be full!!";
    EXPECT_NE(env.Stderr().find(report + "\n"), std::string::npos)
        << env.Stderr();
    EXPECT_NE(d.Read("ERROR.LOG").find(report + "\r\n"), std::string::npos);
    // The first write either appends record 5 or rewrites record 1.
    const size_t at = c.mode.appends ? oldUsers.size() : 512;
    std::string piece = oldUsers;
    if (c.mode.appends) piece.resize(at);
    piece.replace(at, kStored, newUsers.substr(at, kStored));
    EXPECT_TRUE(d.Read("USERLOG.BBS") == (c.pieceStays ? piece : oldUsers));
  }
}

}  // namespace
}  // namespace queldran::testing
