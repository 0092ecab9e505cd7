// Power cuts: a run in every mode, and a restore, stopped after each of
// their calls in turn, and the disk then taken as a power cut would leave
// it (CrashEnv): every unsynced byte and directory change lost, or every
// one kept, or only the sizes and some pages of the files.  In each such
// state a host file is as it was, a whole result of the run (each record
// its old or its new content), or a user file that dump and restore name
// as damaged; and the backups are whole whenever a host file has changed.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/crash_env.h"
#include "platform/io_errors.h"
#include "platform/test_env.h"
#include "small_board.h"
#include "tool.h"
#include "userlog/userlog_damage.h"

namespace queldran::testing {
namespace {

// Pages of one record, so that each appended record is a page of its own
// and a later one can reach the disk without an earlier one; and pages of
// 4096 bytes, as a host's page cache writes them.
constexpr uint32_t kPageSizes[] = {512, 4096};

using Files = std::map<std::string, std::string>;  // by MemEnv key

// Every cut this test takes of the disk as it stands: for either fate of
// the directory changes, nothing unsynced, everything, only the sizes, and
// for each page that may be lost: that page alone, and all pages but it.
std::vector<MemEnv> Cuts(CrashEnv& env) {
  std::vector<MemEnv> states;
  for (bool namesKept : {false, true}) {
    CrashEnv::Cut cut;
    cut.namesKept = namesKept;
    states.push_back(env.CrashState(cut));
    cut.allPages = true;
    states.push_back(env.CrashState(cut));
    cut.allPages = false;
    cut.pages = [](const std::string&, uint32_t) { return false; };
    states.push_back(env.CrashState(cut));
    for (const auto& entry : env.UnsyncedPages(namesKept)) {
      const std::string& file = entry.first;
      for (uint32_t page : entry.second) {
        for (bool alone : {true, false}) {
          cut.pages = [&file, page, alone](const std::string& f, uint32_t p) {
            return (f == file && p == page) == alone;
          };
          states.push_back(env.CrashState(cut));
        }
      }
    }
  }
  return states;
}

// A file's bytes, and whether it is there at all (GetFile cannot tell an
// empty file from a missing one).
std::string Get(MemEnv& disk, const std::string& name) {
  EXPECT_TRUE(disk.FindFirst(name)) << name << " is missing";
  return disk.GetFile(name);
}

// One program's run over `board`, every call from the n-th on failed as if
// the process had died there (n = 0: never).
using Program = std::function<void(Env&)>;
void RunUntil(CrashEnv& env, const Program& program, size_t n) {
  TestEnv run(env);
  uint64_t seen = 0;
  run.FailWhen([&seen, n](const FileCall&) -> uint8_t {
    return n != 0 && ++seen >= n ? kIoHardwareFailure : 0;
  });
  program(run);
}

std::unique_ptr<CrashEnv> Load(const Files& board, uint32_t pageSize = 512) {
  auto env = std::make_unique<CrashEnv>(pageSize);
  for (const auto& [name, bytes] : board) env->PutFile(name, bytes);
  return env;
}

size_t CallsOf(const Files& board, const Program& program) {
  std::unique_ptr<CrashEnv> env = Load(board);
  TestEnv run(*env);
  program(run);
  return run.Calls().size();
}

struct HostFiles {
  std::string users, pointers;
};

// Cuts the power after every call of the program in turn (and after its
// end); `check` judges each state the disk may then hold.
void CutEverywhere(const Files& board, const Program& program,
                   const std::function<void(MemEnv&)>& check) {
  const size_t calls = CallsOf(board, program);
  ASSERT_GT(calls, 10u);
  for (uint32_t pageSize : kPageSizes) {
    for (size_t n = 1; n <= calls + 1; ++n) {
      SCOPED_TRACE("pages of " + std::to_string(pageSize) +
                   ", power cut after call " + std::to_string(n - 1));
      std::unique_ptr<CrashEnv> env = Load(board, pageSize);
      RunUntil(*env, program, n > calls ? 0 : n);
      for (MemEnv& disk : Cuts(*env)) {
        check(disk);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// The small board with three more users to append, so that appends span
// pages.
Files BoardOf(const ModeCase& mode) {
  TempDir d;
  WriteSmallBoard(d, mode);
  WriteDbfFile(d.File("USERLOG.DBF"),
               {TableRecord("", ""), TableRecord("ALICE", "ALICIA", "7"),
                TableRecord("", "NEW ONE"), TableRecord("BOB", "BOB", "3"),
                TableRecord("NOBODY", "CAROL"), TableRecord("", "NEW TWO"),
                TableRecord("", "NEW THREE"), TableRecord("", "NEW FOUR")});
  Files files;
  for (const std::string& name : d.List()) files[name] = d.Read(name);
  return files;
}

const Program kQueldran = [](Env& env) { RunQueldran(env); };

class CrashStateTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CrashStateTest, EveryCutLeavesTheBoardOldWholeOrNamedDamaged) {
  const Files board = BoardOf(GetParam());
  const HostFiles before{board.at("USERLOG.BBS"), board.at("USERLOG.PTR")};
  HostFiles after;
  {
    std::unique_ptr<CrashEnv> env = Load(board);
    TestEnv run(*env);
    ASSERT_EQ(RunQueldran(run), 0) << run.Stderr();
    after = {env->Live().GetFile("USERLOG.BBS"),
             env->Live().GetFile("USERLOG.PTR")};
  }
  bool sawDamage = false;
  CutEverywhere(board, kQueldran, [&](MemEnv& disk) {
    const std::string users = Get(disk, "USERLOG.BBS");
    sawDamage = sawDamage || FindUserlogDamage(users).Damaged();
    const std::string pointers = Get(disk, "USERLOG.PTR");
    EXPECT_TRUE(RecordsOldOrNew(users, before.users, after.users) ||
                FindUserlogDamage(users).Damaged())
        << RecordsOldOrNew(users, before.users, after.users).message();
    EXPECT_TRUE(pointers == before.pointers || pointers == after.pointers)
        << "USERLOG.PTR is neither the old nor the new pointer file";
    if (users != before.users || pointers != before.pointers) {
      EXPECT_TRUE(Get(disk, "ULOGBBS.BAK") == before.users)
          << "ULOGBBS.BAK is not the old user file";
      EXPECT_TRUE(Get(disk, "ULOGPTR.BAK") == before.pointers)
          << "ULOGPTR.BAK is not the old pointer file";
    }
  });
  // The cuts reach the harsher states: appended records lost before
  // later ones, which only the damage scan tells from a whole file.
  if (GetParam().appends) {
    EXPECT_TRUE(sawDamage);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CrashStateTest, ::testing::ValuesIn(kModes),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      return std::string(info.param.name);
    });

// restore after a run that updated and appended: each host file is what
// the run left or its backup, and a host file that holds its backup has
// what it held kept beside it.
TEST(CrashStateRestoreTest, EveryCutLeavesEachFileAsItWasOrItsBackup) {
  Files board;
  {
    std::unique_ptr<CrashEnv> env = Load(BoardOf(kModes[2]));
    TestEnv run(*env);
    ASSERT_EQ(RunQueldran(run), 0) << run.Stderr();
    for (const char* name : {"QUELDRAN.CFG", "USERLOG.BBS", "USERLOG.PTR",
                             "ULOGBBS.BAK", "ULOGPTR.BAK", "ERROR.LOG"}) {
      board[name] = env->Live().GetFile(name);
    }
  }
  // Pointer files of the one layout restore takes, the current one
  // differing from its backup, so both files are put back.
  board["ULOGPTR.BAK"] = std::string(128, '\x05');
  board["USERLOG.PTR"] = std::string(128, '\x06');
  int code = -1;
  const Program restore = [&code](Env& env) {
    std::ostringstream out, err;
    code = tool::RunTool({"restore", "--force"}, env, out, err);
  };
  {
    std::unique_ptr<CrashEnv> env = Load(board);
    restore(*env);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(env->Live().GetFile("USERLOG.BBS"), board.at("ULOGBBS.BAK"));
  }
  const std::pair<const char*, const char*> kPairs[] = {
      {"USERLOG.BBS", "ULOGBBS.BAK"}, {"USERLOG.PTR", "ULOGPTR.BAK"}};
  CutEverywhere(board, restore, [&](MemEnv& disk) {
    for (const auto& [host, backup] : kPairs) {
      SCOPED_TRACE(host);
      const std::string now = Get(disk, host);
      EXPECT_TRUE(Get(disk, backup) == board.at(backup)) << "backup changed";
      if (now == board.at(host)) continue;
      EXPECT_TRUE(now == board.at(backup)) << "neither as it was nor backup";
      EXPECT_TRUE(Get(disk, std::string(host) + ".before-restore") ==
                  board.at(host))
          << "what it held is not kept";
    }
  });
}

}  // namespace
}  // namespace queldran::testing
