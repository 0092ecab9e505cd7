/*
 * Exercises TestEnv, an Env that injects faults, records file calls and scripts the clock, keys
 * and screen, and EnvWrapper, which forwards to a target Env. The fixture runs TestEnv over a
 * temporary directory, so results can be checked on the host; other tests lay it over a MemEnv and
 * look at that base directly. Faults are aimed by call number or by a predicate. Numbers run on
 * from the TestEnv's construction, so adding or removing a file call in a test shifts the numbers
 * of the faults set after it.
 */
#include "platform/test_env.h"

#include <gtest/gtest.h>

#include <iterator>

#include "platform/mem_env.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

// The directory is declared before the env because members are built in that order: the env's
// constructor needs dir.path(), and the directory is destroyed after the env.
class TestEnvTest : public ::testing::Test {
 protected:
  TestEnvTest() : env(dir.path()) {}
  TempDir dir;
  TestEnv env;
};

TEST_F(TestEnvTest, TheNthCallFailsAndEveryCallIsRecorded) {
  dir.Write("A.DAT", "abcdef");
  // Counting starts at 1 and takes in the open and the seek, so the read is call 3 and fails with
  // 5. The write through dir is not a call of the env.
  env.FailCall(3, 5);
  FileHandle f;
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kReadWrite, &f), 0);  // 1
  ASSERT_EQ(env.SeekFile(f, 2), 0);                               // 2
  uint8_t buf[8];
  uint32_t got = 9;
  EXPECT_EQ(env.ReadFile(f, buf, 8, &got), 5);  // 3
  // A failed read sets the count to 0 and leaves the position at 2, which is why the retry gets
  // "cdef" and not an empty tail.
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(env.ReadFile(f, buf, 8, &got), 0);  // 4: nothing was consumed
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "cdef");
  env.FailCall(5, 6);
  EXPECT_EQ(env.CloseFile(f), 6);  // 5: yet the file is closed
  EXPECT_EQ(env.CloseFile(f), 6);  // 6: a real bad handle now
  ASSERT_EQ(env.Calls().size(), 6u);
  // Calls() is indexed from 0 while FailCall counts from 1, so call 3 is entry 2. A call made on a
  // handle is recorded under the name the file was opened by.
  EXPECT_EQ(env.Calls()[2].op, FileOp::kRead);
  EXPECT_EQ(env.Calls()[2].name, "A.DAT");
  EXPECT_STREQ(FileOpName(env.Calls()[4].op), "close");
}

TEST_F(TestEnvTest, ShortTransfersMoveOnlyTheirBytes) {
  FileHandle f;
  ASSERT_EQ(env.CreateFile("B.DAT", &f), 0);
  // Error 0 with a third argument is a short transfer: the call succeeds but moves at most that
  // many bytes. The create was call 1, so the write is call 2 and puts 3 of its 6 bytes.
  env.FailCall(2, 0, 3);
  const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6'};
  uint32_t n = 0;
  EXPECT_EQ(env.WriteFile(f, bytes, 6, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(dir.Read("B.DAT"), "123");
  ASSERT_EQ(env.SeekFile(f, 0), 0);
  // The seek was call 3, so this caps the read at 2 of the 3 bytes in the file.
  env.FailCall(4, 0, 2);
  uint8_t buf[8];
  EXPECT_EQ(env.ReadFile(f, buf, 8, &n), 0);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(env.CloseFile(f), 0);
}

TEST_F(TestEnvTest, PredicatesPickTheirCalls) {
  dir.Write("KEEP.DAT", "k");
  // The predicate's result is the error to inject, and 0 lets the call through. The failed erase
  // must not touch the directory, so the file is still found afterwards.
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kErase && c.name == "KEEP.DAT" ? 5 : 0;
  });
  EXPECT_EQ(env.EraseFile("KEEP.DAT"), 5);
  EXPECT_TRUE(dir.Exists("KEEP.DAT"));
  EXPECT_TRUE(env.FindFirst("keep.dat"));
  uint8_t b = 'x';
  EXPECT_EQ(env.WriteStdout(&b, 1), 0);
  EXPECT_EQ(env.Stdout(), "x");
}

TEST_F(TestEnvTest, TheClockStandsOrSteps) {
  ClockReading c = env.Now();
  EXPECT_EQ(c.year, 1995);
  EXPECT_EQ(c.month, 12);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.dayOfWeek, 5);  // Friday
  EXPECT_EQ(c.hour, 10);
  EXPECT_EQ(env.Now().minute, 0);
  // The fourth field is the day of the week, with 0 for Sunday, which 31 December 1995 was.
  ClockReading eve{1995, 12, 31, 0, 23, 59, 59};
  env.SetClock(eve);
  // The step is added after a reading, not before it: the first Now() still gives 23:59:59, and
  // the second, two seconds on, carries through minute, hour, day, month and year to 00:00:01.
  env.SetClockStep(2);
  EXPECT_EQ(env.Now().second, 59);
  c = env.Now();  // 1 January 1996, a Monday
  EXPECT_EQ(c.year, 1996);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.dayOfWeek, 1);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.second, 1);
}

TEST_F(TestEnvTest, KeysComeFromTheQueue) {
  env.QueueKeys("a");
  // The key stays hidden for two polls once 'a' is gone. KeyWaiting answers true for 'a', then
  // false twice, then true, which makes the 4 polls counted below; ReadKey adds none.
  env.QueueKeyAfterPolls(2, 27);
  EXPECT_TRUE(env.KeyWaiting());
  EXPECT_EQ(env.ReadKey(), 'a');
  EXPECT_FALSE(env.KeyWaiting());
  EXPECT_FALSE(env.KeyWaiting());
  EXPECT_TRUE(env.KeyWaiting());
  EXPECT_EQ(env.KeyPolls(), 4);
  EXPECT_EQ(env.ReadKey(), 27);
  EXPECT_EQ(env.ReadKey(), kNoMoreKeys);
}

TEST_F(TestEnvTest, TheScreenIsKeptOnlyOnATerminal) {
  ScreenImage image;
  image.cells[0][0].ch = 'Q';
  // With no terminal the image is dropped: the kept screen stays blank, and this forced present is
  // missing from the count of 1 below.
  env.PresentScreen(image, true);
  EXPECT_EQ(env.LastScreen().cells[0][0].ch, ' ');
  env.SetTerminal(true);
  EXPECT_TRUE(env.StdoutIsTerminal());
  env.PresentScreen(image, false);
  env.PresentScreen(image, true);
  EXPECT_EQ(env.LastScreen().cells[0][0].ch, 'Q');
  EXPECT_EQ(env.ForcedPresents(), 1);
  // WriteStderrLine ends its text with a newline and WriteStderrRaw adds nothing.
  env.WriteStderrLine("\x01 line");
  env.WriteStderrRaw("raw");
  EXPECT_EQ(env.Stderr(), "\x01 line\nraw");
}

// The same faults over files in memory, which is how the fuzz targets run:
// a fault they can reach is one a test can inject.
TEST(TestEnvOverMemEnvTest, FaultsAndShortTransfersHitTheBase) {
  MemEnv files;
  files.PutFile("A.DAT", "abcdef");
  TestEnv env(files);
  // This predicate stays in force beside the numbered faults set later, and it is what refuses the
  // rename in call 5.
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kRename ? 5 : 0;
  });
  FileHandle f;
  ASSERT_EQ(env.OpenFile("a.dat", OpenMode::kReadWrite, &f), 0);  // 1
  env.FailCall(2, 0, 2);
  const uint8_t bytes[] = {'X', 'Y', 'Z'};
  uint32_t n = 0;
  EXPECT_EQ(env.WriteFile(f, bytes, 3, &n), 0);  // 2: short
  EXPECT_EQ(n, 2u);
  env.FailCall(3, 101);
  EXPECT_EQ(env.WriteFile(f, bytes, 3, &n), 101);  // 3: refused
  EXPECT_EQ(n, 0u);
  // The short write put "XY" over "ab" and the refused one changed nothing, so the rest of the old
  // bytes stand.
  EXPECT_EQ(files.GetFile("A.DAT"), "XYcdef");
  EXPECT_EQ(files.OpenCount(), 1);
  EXPECT_EQ(env.CloseFile(f), 0);  // 4
  EXPECT_EQ(files.OpenCount(), 0);
  EXPECT_EQ(env.RenameFile("A.DAT", "B.DAT"), 5);  // 5
  EXPECT_EQ(files.GetFile("A.DAT"), "XYcdef");
  ASSERT_EQ(env.Calls().size(), 5u);
  // The record keeps the name as the caller spelled it, not as the base stores it.
  EXPECT_EQ(env.Calls()[2].name, "a.dat");
  // A file's time can be failed like any call, and reaches the base else.
  FileTime when;
  // A non-zero hour beforehand shows that the failed call resets the reading.
  when.local.hour = 7;
  env.FailCall(6, 162);
  EXPECT_EQ(env.FileModified("A.DAT", &when), 162);  // 6
  EXPECT_EQ(when.local.hour, 0);
  EXPECT_EQ(env.FileModified("A.DAT", &when), 0);  // 7
  EXPECT_STREQ(FileOpName(env.Calls()[6].op), "modified");
  // Only the files come from the base: the clock is the TestEnv's.
  EXPECT_EQ(env.Now().year, 1995);
  EXPECT_EQ(env.Now().month, 12);
}

TEST(TestEnvOverMemEnvTest, AnEmptyQueueCanAnswerEveryPause) {
  MemEnv files;
  TestEnv env(files);
  env.QueueKeys("a");
  // Once the queue is empty ReadKey returns 13, the Enter key, instead of kNoMoreKeys. Queued keys
  // still come first, and KeyWaiting does not report the made-up key.
  env.AnswerEveryPause(true);
  EXPECT_EQ(env.ReadKey(), 'a');
  EXPECT_EQ(env.ReadKey(), 13);
  EXPECT_EQ(env.ReadKey(), 13);
  EXPECT_FALSE(env.KeyWaiting());
  env.AnswerEveryPause(false);
  EXPECT_EQ(env.ReadKey(), kNoMoreKeys);
}

TEST(TestEnvDeathTest, ACursorOffTheScreenAbortsOnlyWhenChecked) {
  MemEnv files;
  TestEnv env(files);
  env.SetTerminal(true);
  ScreenImage offScreen;
  offScreen.cursorRow = kScreenRows + 1;
  env.PresentScreen(offScreen, true);  // unchecked: kept as given
  EXPECT_EQ(env.LastScreen().cursorRow, kScreenRows + 1);
  env.AbortOnTerminalBreach();
  ScreenImage corner;
  // Cursor positions count from 1, so the last column and row are still on the screen, while row
  // kScreenRows + 1 and column 0 are off it.
  corner.cursorColumn = kScreenColumns;
  corner.cursorRow = kScreenRows;
  env.PresentScreen(corner, true);
  // EXPECT_DEATH runs the statement in a child process, so env lives on here and can be used for
  // the second check.
  EXPECT_DEATH(env.PresentScreen(offScreen, true), "cursor is off");
  offScreen.cursorRow = 1;
  offScreen.cursorColumn = 0;
  EXPECT_DEATH(env.PresentScreen(offScreen, false), "cursor is off");
}

// Every byte of code page 437 reaches standard error as a glyph, so the
// check lets a line of all of them through.
TEST(TestEnvOverMemEnvTest, EveryCodePageByteIsShownAsAGlyph) {
  MemEnv files;
  TestEnv env(files);
  env.AbortOnTerminalBreach();
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  env.WriteStderrLine(all);
  EXPECT_EQ(env.Stderr(), all + "\n");
}

// The drive question reaches the base through a TestEnv and a wrapper.
TEST(EnvWrapperTest, TheDriveQuestionReachesTheTarget) {
  // Answering true for one letter makes the source plain: a true at the wrapper must have come
  // through the TestEnv from this base.
  class OnlyQUnmapped : public MemEnv {
   public:
    bool UnmappedDrive(char letter) override { return letter == 'Q'; }
  };
  OnlyQUnmapped base;
  TestEnv env(base);
  EnvWrapper wrapper(static_cast<Env&>(env));
  EXPECT_TRUE(wrapper.UnmappedDrive('Q'));
  EXPECT_FALSE(wrapper.UnmappedDrive('C'));
  MemEnv plain;  // an Env that says nothing of drives keeps the default
  EXPECT_FALSE(EnvWrapper(plain).UnmappedDrive('Q'));
}

// Every call of a wrapper reaches its target unchanged.
TEST(TestEnvOverMemEnvTest, ALockCanBeFailedAndReachesTheBaseElse) {
  MemEnv files;
  TestEnv env(files);
  EnvWrapper wrapper(static_cast<Env&>(env));
  // The 99s show that a failed lock overwrites both outputs, with kNoFile and 0.
  FileHandle lock = 99;
  uint32_t holder = 99;
  env.FailCall(1, 5);
  EXPECT_EQ(wrapper.LockFile("QUELDRAN.LCK", &lock, &holder), 5);
  EXPECT_EQ(lock, kNoFile);
  EXPECT_EQ(holder, 0u);
  ASSERT_EQ(wrapper.LockFile("QUELDRAN.LCK", &lock, &holder), 0);
  FileHandle again;
  // MemEnv refuses a second lock even within one process, and the refusal leaves no handle open.
  // It is recorded all the same, so the calls come to four: failed, granted, refused, close.
  EXPECT_EQ(wrapper.LockFile("QUELDRAN.LCK", &again, &holder), 33);
  EXPECT_EQ(files.OpenCount(), 1);
  EXPECT_EQ(env.CloseFile(lock), 0);
  EXPECT_EQ(files.OpenCount(), 0);
  ASSERT_EQ(env.Calls().size(), 4u);
  EXPECT_STREQ(FileOpName(env.Calls()[0].op), "lock");
  EXPECT_EQ(env.Calls()[3].name, "QUELDRAN.LCK");  // the close, by its name
}

TEST_F(TestEnvTest, AWrapperHandsEveryCallToItsTarget) {
  dir.Write("A.DAT", "abc");
  EnvWrapper wrapper(static_cast<Env&>(env));
  EXPECT_EQ(&wrapper.Target(), &env);
  FileHandle f;
  ASSERT_EQ(wrapper.OpenFile("A.DAT", OpenMode::kReadWrite, &f), 0);
  uint8_t buf[4];
  uint32_t n = 0;
  ASSERT_EQ(wrapper.ReadFile(f, buf, 4, &n), 0);
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(wrapper.SeekFile(f, 3), 0);
  ASSERT_EQ(wrapper.WriteFile(f, buf, 1, &n), 0);
  uint64_t size = 0;
  ASSERT_EQ(wrapper.FileSize(f, &size), 0);
  EXPECT_EQ(size, 4u);
  // The write made the file "abca"; cutting it to 2 leaves the "ab" that is read back as C.DAT
  // after the rename.
  ASSERT_EQ(wrapper.TruncateFile(f, 2), 0);
  ASSERT_EQ(wrapper.SyncFile(f), 0);
  ASSERT_EQ(wrapper.CloseFile(f), 0);
  ASSERT_EQ(wrapper.CreateFile("B.DAT", &f), 0);
  ASSERT_EQ(wrapper.CloseFile(f), 0);
  ASSERT_EQ(wrapper.RenameFile("A.DAT", "C.DAT"), 0);
  ASSERT_EQ(wrapper.EraseFile("B.DAT"), 0);
  ASSERT_EQ(wrapper.SyncDirectoryOf("C.DAT"), 0);
  EXPECT_TRUE(wrapper.FindFirst("c.dat"));
  FileTime when;
  ASSERT_EQ(wrapper.FileModified("C.DAT", &when), 0);
  EXPECT_EQ(dir.Read("C.DAT"), "ab");
  EXPECT_EQ(wrapper.CreateNewFile("C.DAT", &f), 5);
  // Starting from the opposite answer proves that IsLink wrote its result.
  bool answer = true;
  ASSERT_EQ(wrapper.IsLink("C.DAT", &answer), 0);
  EXPECT_FALSE(answer);
  ASSERT_EQ(wrapper.SameFile("C.DAT", "./c.dat", &answer), 0);
  EXPECT_TRUE(answer);
  EXPECT_FALSE(wrapper.NameFitsHost(std::string("C\0", 2)));
  // The file calls above in their order. NameFitsHost is absent because it is not recorded.
  const char* const kOps[] = {"open",  "read",   "seek",   "write",
                              "size",  "truncate", "sync", "close",
                              "create", "close", "rename", "erase",
                              "syncdir", "findfirst", "modified",
                              "createnew", "islink", "samefile"};
  // This must be an ASSERT: the loop indexes Calls() by the length of kOps.
  ASSERT_EQ(env.Calls().size(), std::size(kOps));
  for (size_t i = 0; i < std::size(kOps); ++i) {
    EXPECT_STREQ(FileOpName(env.Calls()[i].op), kOps[i]) << i;
  }

  EXPECT_EQ(wrapper.Now().year, 1995);
  env.SetTerminal(true);
  EXPECT_TRUE(wrapper.StdoutIsTerminal());
  const uint8_t b = 'o';
  ASSERT_EQ(wrapper.WriteStdout(&b, 1), 0);
  EXPECT_EQ(env.Stdout(), "o");
  wrapper.WriteStderrLine("line");
  wrapper.WriteStderrRaw("raw");
  EXPECT_EQ(env.Stderr(), "line\nraw");
  ScreenImage image;
  image.cells[1][2].ch = 'W';
  wrapper.PresentScreen(image, true);
  EXPECT_EQ(env.LastScreen().cells[1][2].ch, 'W');
  EXPECT_EQ(env.ForcedPresents(), 1);
  wrapper.RestoreTerminal();
  EXPECT_TRUE(env.TerminalRestored());
  env.QueueKeys("k");
  EXPECT_TRUE(wrapper.KeyWaiting());
  EXPECT_EQ(wrapper.ReadKey(), 'k');
}

}  // namespace
}  // namespace queldran::testing
