#include "platform/mem_env.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/env_contract.h"
#include "platform/io_errors.h"
#include "support/env_reading.h"

namespace queldran::testing {
namespace {

class MemEnvFiles : public EnvFiles {
 public:
  Env& env() override { return env_; }
  void Put(const std::string& name, const std::string& bytes) override {
    env_.PutFile(name, bytes);
  }
  std::string Get(const std::string& name) override {
    return env_.HasFile(name) ? env_.GetFile(name) : "-";
  }
  void MakeDirectory(const std::string&) override {
    ADD_FAILURE() << "MemEnv has no directories";
  }

 private:
  MemEnv env_;
};

// No directories: a name is one flat key.
INSTANTIATE_TEST_SUITE_P(
    Mem, EnvContractTest,
    ::testing::ValuesIn(WithTestEnv(
        {"MemEnv", {.directories = false},
         [] { return std::make_unique<MemEnvFiles>(); }})),
    EnvKindName);

// Drives are not kept: a name with one fails with 15 in every call, as
// one on an unmapped drive does on POSIX.
TEST(MemEnvTest, ANameWithADriveIsError15) {
  MemEnv env;
  env.PutFile("tbbs/userlog.bbs", "users");
  EXPECT_EQ(ReadAll(env, "C:USERLOG.BBS"), "error 15");
  EXPECT_EQ(ReadAll(env, "C:\\TBBS\\USERLOG.BBS"), "error 15");
  EXPECT_FALSE(env.FindFirst("C:TBBS\\*.*"));
  FileTime when;
  EXPECT_EQ(env.FileModified("C:X.DAT", &when), kIoInvalidDrive);
  FileHandle f = 99;
  uint32_t holder = 99;
  EXPECT_EQ(env.LockFile("C:QUELDRAN.LCK", &f, &holder), kIoInvalidDrive);
  EXPECT_EQ(f, kNoFile);
  EXPECT_EQ(env.CreateFile("C:\\TBBS\\USERLOG.BBS", &f), kIoInvalidDrive);
  EXPECT_EQ(env.GetFile("TBBS\\USERLOG.BBS"), "users");
}

// What the tests of whole runs ask of the files afterwards.
TEST(MemEnvTest, TheFilesAndTheOpenHandlesCanBeLookedAt) {
  MemEnv env;
  FileHandle f;
  ASSERT_EQ(env.CreateFile("A.DAT", &f), 0);
  const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6'};
  uint32_t n = 0;
  ASSERT_EQ(env.WriteFile(f, bytes, 6, &n), 0);
  // A seek beyond the end and a write there pad with NUL bytes.
  ASSERT_EQ(env.SeekFile(f, 8), 0);
  ASSERT_EQ(env.WriteFile(f, bytes, 1, &n), 0);
  EXPECT_EQ(env.GetFile("a.dat"), std::string("123456\0\0" "1", 9));
  EXPECT_TRUE(env.HasFile("A.DAT"));
  EXPECT_FALSE(env.HasFile("B.DAT"));
  EXPECT_EQ(env.GetFile("B.DAT"), "");
  EXPECT_EQ(env.OpenCount(), 1);
  EXPECT_EQ(env.CloseFile(f), 0);
  EXPECT_EQ(env.OpenCount(), 0);

  // A kWrite file is written from position 0, as on every Env: a caller
  // that appends (the log) seeks to the end itself.
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kWrite, &f), 0);
  ASSERT_EQ(env.TruncateFile(f, 4), 0);
  ASSERT_EQ(env.WriteFile(f, bytes + 5, 1, &n), 0);
  EXPECT_EQ(env.CloseFile(f), 0);
  EXPECT_EQ(env.GetFile("A.DAT"), "6234");
}

// Each change stamps the file with the reading the test set; a move keeps
// the moved file's time.
TEST(MemEnvTest, FilesKeepTheTimeOfTheirLastChange) {
  MemEnv env;
  ClockReading nine;
  nine.hour = 9;
  ClockReading ten;
  ten.hour = 10;
  env.StampChangesWith(nine, 250000000);
  env.PutFile("A.DAT", "a");
  env.PutFile("B.DAT", "b");
  env.StampChangesWith(ten);
  FileTime when;
  ASSERT_EQ(env.FileModified("a.dat", &when), 0);
  EXPECT_EQ(when.local.hour, 9);
  EXPECT_EQ(when.nanosecond, 250000000u);
  FileHandle f;
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kReadWrite, &f), 0);
  uint8_t b[1];
  uint32_t n = 0;
  ASSERT_EQ(env.ReadFile(f, b, 1, &n), 0);  // a read changes nothing
  ASSERT_EQ(env.FileModified("A.DAT", &when), 0);
  EXPECT_EQ(when.local.hour, 9);
  ASSERT_EQ(env.WriteFile(f, b, 1, &n), 0);
  ASSERT_EQ(env.CloseFile(f), 0);
  ASSERT_EQ(env.FileModified("A.DAT", &when), 0);
  EXPECT_EQ(when.local.hour, 10);
  ASSERT_EQ(env.ReplaceFile("B.DAT", "A.DAT"), 0);
  ASSERT_EQ(env.FileModified("A.DAT", &when), 0);
  EXPECT_EQ(when.local.hour, 9);
  EXPECT_EQ(when.nanosecond, 250000000u);  // the moved bytes' time, whole
  EXPECT_EQ(env.FileModified("B.DAT", &when), kIoFileNotFound);
  ASSERT_EQ(env.RenameFile("A.DAT", "C.DAT"), 0);
  ASSERT_EQ(env.FileModified("C.DAT", &when), 0);
  EXPECT_EQ(when.local.hour, 9);
  ASSERT_EQ(env.EraseFile("C.DAT"), 0);
  EXPECT_EQ(env.FileModified("C.DAT", &when), kIoFileNotFound);
  EXPECT_EQ(env.FileModified("C:X.DAT", &when), kIoInvalidDrive);
}

TEST(MemEnvTest, EverythingButTheFilesIsInert) {
  MemEnv env;
  EXPECT_FALSE(env.StdoutIsTerminal());
  const uint8_t b = 'x';
  EXPECT_EQ(env.WriteStdout(&b, 1), 0);
  EXPECT_FALSE(env.KeyWaiting());
  EXPECT_EQ(env.ReadKey(), kNoMoreKeys);
  const ClockReading now = env.Now();
  EXPECT_EQ(now.year, ClockReading{}.year);
  EXPECT_EQ(now.second, ClockReading{}.second);
}

}  // namespace
}  // namespace queldran::testing
