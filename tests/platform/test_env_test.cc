#include "platform/test_env.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

class TestEnvTest : public ::testing::Test {
 protected:
  TestEnvTest() : env(dir.path()) {}
  TempDir dir;
  TestEnv env;
};

TEST_F(TestEnvTest, TheNthCallFailsAndEveryCallIsRecorded) {
  dir.Write("A.DAT", "abcdef");
  env.FailCall(3, 5);
  FileHandle f;
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kReadWrite, &f), 0);  // 1
  ASSERT_EQ(env.SeekFile(f, 2), 0);                               // 2
  uint8_t buf[8];
  uint32_t got = 9;
  EXPECT_EQ(env.ReadFile(f, buf, 8, &got), 5);  // 3
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(env.ReadFile(f, buf, 8, &got), 0);  // 4: nothing was consumed
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "cdef");
  env.FailCall(5, 6);
  EXPECT_EQ(env.CloseFile(f), 6);  // 5: yet the file is closed
  EXPECT_EQ(env.CloseFile(f), 6);  // 6: a real bad handle now
  ASSERT_EQ(env.Calls().size(), 6u);
  EXPECT_EQ(env.Calls()[2].op, FileOp::kRead);
  EXPECT_EQ(env.Calls()[2].name, "A.DAT");
  EXPECT_STREQ(FileOpName(env.Calls()[4].op), "close");
}

TEST_F(TestEnvTest, ShortTransfersMoveOnlyTheirBytes) {
  FileHandle f;
  ASSERT_EQ(env.CreateFile("B.DAT", &f), 0);
  env.FailCall(2, 0, 3);
  const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6'};
  uint32_t n = 0;
  EXPECT_EQ(env.WriteFile(f, bytes, 6, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(dir.Read("B.DAT"), "123");
  ASSERT_EQ(env.SeekFile(f, 0), 0);
  env.FailCall(4, 0, 2);
  uint8_t buf[8];
  EXPECT_EQ(env.ReadFile(f, buf, 8, &n), 0);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(env.CloseFile(f), 0);
}

TEST_F(TestEnvTest, PredicatesPickTheirCalls) {
  dir.Write("KEEP.DAT", "k");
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
  ClockReading eve{1995, 12, 31, 0, 23, 59, 59};
  env.SetClock(eve);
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
  env.PresentScreen(image, true);
  EXPECT_EQ(env.LastScreen().cells[0][0].ch, ' ');
  env.SetTerminal(true);
  EXPECT_TRUE(env.StdoutIsTerminal());
  env.PresentScreen(image, false);
  env.PresentScreen(image, true);
  EXPECT_EQ(env.LastScreen().cells[0][0].ch, 'Q');
  EXPECT_EQ(env.ForcedPresents(), 1);
  env.WriteStderrLine("\x01 line");
  env.WriteStderrRaw("raw");
  EXPECT_EQ(env.Stderr(), "\x01 line\nraw");
}

}  // namespace
}  // namespace queldran::testing
