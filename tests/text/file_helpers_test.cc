#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_env.h"
#include "text/run_end.h"
#include "support/temp_dir.h"
#include "text/text_helpers.h"

namespace queldran {
namespace {

class FileHelpersTest : public ::testing::Test {
 protected:
  FileHelpersTest() : env(dir.path()) {}

  // The number the next file call will have.
  uint64_t NextCall() const { return env.Calls().size() + 1; }

  // Runs `f` and gives the RunEnd it threw (exit code 0 when none).
  template <typename F>
  RunEnd Ending(F f) {
    try {
      f();
    } catch (const RunEnd& end) {
      return end;
    }
    return RunEnd{};
  }

  std::vector<FileOp> Ops() const {
    std::vector<FileOp> ops;
    for (const FileCall& c : env.Calls()) ops.push_back(c.op);
    return ops;
  }

  testing::TempDir dir;
  TestEnv env;
};

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 3);
  return s;
}

TEST_F(FileHelpersTest, FileExistsAdmitsDirectoriesAndWildcards) {
  dir.Write("USERLOG.BBS", "x");
  dir.Write("SUB/INNER.TXT", "");
  EXPECT_TRUE(FileExists(env, "USERLOG.BBS"));
  EXPECT_TRUE(FileExists(env, "SUB"));
  EXPECT_TRUE(FileExists(env, "SUB\\INNER.TXT"));
  EXPECT_TRUE(FileExists(env, "USERLOG.*"));
  EXPECT_FALSE(FileExists(env, "USERLOG.PTR"));
  EXPECT_FALSE(FileExists(env, "NOPE.*"));
}

TEST_F(FileHelpersTest, FileSizeOf) {
  dir.Write("EMPTY", "");
  dir.Write("DATA", Pattern(5000));
  EXPECT_EQ(FileSizeOf(env, "EMPTY"), 0);
  EXPECT_EQ(FileSizeOf(env, "DATA"), 5000);
  EXPECT_EQ(FileSizeOf(env, "MISSING"), -1);
  // A file that cannot be opened read/write counts as absent too.
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kOpen && c.name == "DATA" ? 5 : 0;
  });
  EXPECT_EQ(FileSizeOf(env, "DATA"), -1);
}

TEST_F(FileHelpersTest, FileSizeOfEndsTheRunOnAFailureAfterTheOpen) {
  dir.Write("DATA", "abc");
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kSize ? 162 : 0;
  });
  RunEnd end = Ending([&] { FileSizeOf(env, "DATA"); });
  EXPECT_EQ(end.exitCode, 162);
  EXPECT_EQ(end.runtimeError, "Runtime error 162 at file size.");
}

TEST_F(FileHelpersTest, CopiesInBlocksAndSyncsTheTarget) {
  const std::string data = Pattern(2 * 65536 + 904);
  dir.Write("USERLOG.BBS", data);
  EXPECT_EQ(FileCopy(env, "USERLOG.BBS", "ULOGBBS.BAK"), kCopyOk);
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), data);

  using enum FileOp;
  // 64 KiB + 64 KiB + 904 bytes, then the read that finds the end.  The target
  // is on the disk before it is closed, its directory entry after.
  const std::vector<FileOp> expected = {
      kOpen, kCreateNew, kRead, kWrite, kRead, kWrite, kRead, kWrite, kRead,
      kSync, kClose, kClose, kSyncDir};
  EXPECT_EQ(Ops(), expected);
  EXPECT_EQ(env.Calls()[9].name, "ULOGBBS.BAK");
  EXPECT_EQ(env.Calls()[10].name, "USERLOG.BBS");
  EXPECT_EQ(env.Calls()[11].name, "ULOGBBS.BAK");
}

// Whatever stands under the target's name, a link above all, is left as it
// is: the target is made new or not at all.
TEST_F(FileHelpersTest, ATargetThatStandsIsRefusedAndKept) {
  dir.Write("USERLOG.BBS", "users");
  dir.Write("ELSEWHERE", "not a backup");
  dir.Write("ULOGPTR.BAK", "old");
  std::error_code noLinks;
  std::filesystem::create_symlink(dir.File("ELSEWHERE"),
                                  dir.File("ULOGBBS.BAK"), noLinks);
  for (const char* target : {"ULOGBBS.BAK", "ULOGPTR.BAK"}) {
    if (noLinks && std::string(target) == "ULOGBBS.BAK") continue;
    uint8_t why = 0;
    EXPECT_EQ(FileCopy(env, "USERLOG.BBS", target, &why), kCopyTargetFailed);
    EXPECT_EQ(why, 5);
  }
  EXPECT_EQ(dir.Read("ELSEWHERE"), "not a backup");
  EXPECT_EQ(dir.Read("ULOGPTR.BAK"), "old");
  if (noLinks) {
    GTEST_SKIP() << "the link case was left out: this host cannot make "
                    "symbolic links (" << noLinks.message() << ")";
  }
}

TEST_F(FileHelpersTest, CopiesAnEmptyFile) {
  dir.Write("USERLOG.PTR", "");
  EXPECT_EQ(FileCopy(env, "USERLOG.PTR", "ULOGPTR.BAK"), kCopyOk);
  EXPECT_TRUE(dir.Exists("ULOGPTR.BAK"));
  EXPECT_EQ(dir.Read("ULOGPTR.BAK"), "");
}

TEST_F(FileHelpersTest, SameNameIsRefusedWithoutTouchingTheFile) {
  dir.Write("A.BBS", "keep");
  EXPECT_EQ(FileCopy(env, "A.BBS", "A.BBS"), kCopySameName);
  EXPECT_TRUE(env.Calls().empty());
  EXPECT_EQ(dir.Read("A.BBS"), "keep");
}

TEST_F(FileHelpersTest, SourceThatCannotBeOpened) {
  EXPECT_EQ(FileCopy(env, "MISSING", "OUT"), kCopySourceFailed);
  EXPECT_FALSE(dir.Exists("OUT"));
  dir.Write("IN", "x");
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kOpen ? 5 : 0;
  });
  EXPECT_EQ(FileCopy(env, "IN", "OUT"), kCopySourceFailed);
  EXPECT_FALSE(dir.Exists("OUT"));
}

TEST_F(FileHelpersTest, TargetThatCannotBeCreated) {
  dir.Write("IN", "x");
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kCreateNew ? 5 : 0;
  });
  EXPECT_EQ(FileCopy(env, "IN", "OUT"), kCopyTargetFailed);
  EXPECT_FALSE(dir.Exists("OUT"));
  EXPECT_EQ(Ops().back(), FileOp::kClose);  // the source is let go again
}

TEST_F(FileHelpersTest, ShortWriteLeavesAnIncompleteTarget) {
  dir.Write("IN", Pattern(2 * 65536 + 904));
  // open, create, read, write, read, write: the second block stores 100.
  env.FailCall(NextCall() + 5, 0, 100);
  EXPECT_EQ(FileCopy(env, "IN", "OUT"), kCopyShortWrite);
  EXPECT_EQ(dir.Read("OUT"), Pattern(2 * 65536 + 904).substr(0, 65536 + 100));
  EXPECT_EQ(Ops().back(), FileOp::kClose);  // both files are closed
}

TEST_F(FileHelpersTest, FailedSyncIsAFailedCopy) {
  for (FileOp op : {FileOp::kSync, FileOp::kSyncDir}) {
    dir.Write("IN", "abc");
    std::filesystem::remove(dir.File("OUT"));  // as the caller erases it
    env.FailWhen([op](const FileCall& c) -> uint8_t {
      return c.op == op ? 162 : 0;
    });
    EXPECT_EQ(FileCopy(env, "IN", "OUT"), kCopyShortWrite) << FileOpName(op);
  }
}

TEST_F(FileHelpersTest, FailureInsideTheCopyEndsTheRun) {
  struct {
    FileOp op;
    uint8_t error;
    const char* text;
  } cases[] = {
      {FileOp::kRead, 162, "Runtime error 162 at copy read."},
      {FileOp::kWrite, 101, "Runtime error 101 at copy write."},
      {FileOp::kClose, 6, "Runtime error 6 at copy close."},
  };
  dir.Write("IN", "abc");
  int n = 0;
  for (const auto& c : cases) {
    // A target of its own each time: a run ended inside the copy leaves
    // its files open, which on Windows keeps a name taken.
    const std::string out = "OUT" + std::to_string(++n);
    env.FailWhen([&c](const FileCall& call) -> uint8_t {
      return call.op == c.op ? c.error : 0;
    });
    RunEnd end = Ending([&] { FileCopy(env, "IN", out); });
    EXPECT_EQ(end.exitCode, c.error);
    EXPECT_EQ(end.runtimeError, c.text);
  }
}

}  // namespace
}  // namespace queldran
