#include "platform/mem_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(MemEnvTest, NamesAreFlatKeysWithoutRegardToCase) {
  MemEnv env;
  env.PutFile("tbbs/userlog.bbs", "users");
  const struct {
    const char* name;
    const char* content;
  } kCases[] = {
      {"TBBS\\USERLOG.BBS", "users"},
      {"Tbbs/UserLog.Bbs", "users"},
      {"tbbs/userlog.bbs", "users"},
      {"userlog.bbs", "error 2"},
      {"C:USERLOG.BBS", "error 15"},
      {"C:\\TBBS\\USERLOG.BBS", "error 15"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadAll(env, c.name), c.content) << c.name;
  }
  EXPECT_TRUE(env.FindFirst("TBBS\\*.BBS"));
  EXPECT_FALSE(env.FindFirst("TBBS\\*.DBF"));
  EXPECT_FALSE(env.FindFirst("C:TBBS\\*.*"));
}

TEST(MemEnvTest, HandlesMoveBytesAndRefuseWhatTheyMayNot) {
  MemEnv env;
  FileHandle f;
  ASSERT_EQ(env.CreateFile("A.DAT", &f), 0);
  const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6'};
  uint32_t n = 0;
  ASSERT_EQ(env.WriteFile(f, bytes, 6, &n), 0);
  EXPECT_EQ(n, 6u);
  // A seek beyond the end and a write there pad with NUL bytes.
  ASSERT_EQ(env.SeekFile(f, 8), 0);
  ASSERT_EQ(env.WriteFile(f, bytes, 1, &n), 0);
  uint64_t size = 0;
  ASSERT_EQ(env.FileSize(f, &size), 0);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(env.GetFile("a.dat"), std::string("123456\0\0" "1", 9));
  ASSERT_EQ(env.TruncateFile(f, 4), 0);
  ASSERT_EQ(env.SeekFile(f, 2), 0);
  uint8_t buf[8];
  ASSERT_EQ(env.ReadFile(f, buf, 8, &n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "34");
  ASSERT_EQ(env.ReadFile(f, buf, 8, &n), 0);
  EXPECT_EQ(n, 0u);  // the end of the file
  EXPECT_EQ(env.SyncFile(f), 0);
  EXPECT_EQ(env.OpenCount(), 1);
  EXPECT_EQ(env.CloseFile(f), 0);
  EXPECT_EQ(env.OpenCount(), 0);
  EXPECT_EQ(env.CloseFile(f), kIoBadHandle);
  EXPECT_EQ(env.ReadFile(f, buf, 8, &n), kIoBadHandle);

  // A kWrite file is written from position 0, as on every Env: a caller
  // that appends (the log) seeks to the end itself.  It is not read.
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kWrite, &f), 0);
  ASSERT_EQ(env.WriteFile(f, bytes + 5, 1, &n), 0);
  EXPECT_EQ(env.ReadFile(f, buf, 8, &n), kIoAccessDenied);
  EXPECT_EQ(env.CloseFile(f), 0);
  EXPECT_EQ(env.GetFile("A.DAT"), "6234");
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kRead, &f), 0);
  EXPECT_EQ(env.WriteFile(f, bytes, 1, &n), kIoAccessDenied);
  EXPECT_EQ(env.TruncateFile(f, 0), kIoAccessDenied);
  EXPECT_EQ(env.CloseFile(f), 0);
}

TEST(MemEnvTest, AtMostThirtyTwoFilesAreOpen) {
  MemEnv env;
  env.PutFile("A.DAT", "a");
  std::vector<FileHandle> open;
  for (int i = 0; i < 32; ++i) {
    FileHandle f;
    ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kRead, &f), 0) << i;
    open.push_back(f);
  }
  FileHandle f = 0;
  EXPECT_EQ(env.OpenFile("A.DAT", OpenMode::kRead, &f), kIoTooManyOpen);
  EXPECT_EQ(f, kNoFile);
  EXPECT_EQ(env.CloseFile(open[7]), 0);
  EXPECT_EQ(env.OpenFile("A.DAT", OpenMode::kRead, &f), 0);
  EXPECT_EQ(f, open[7]);  // the freed handle is taken again
}

TEST(MemEnvTest, RenameNeverReplacesAFileAndEraseForgetsOne) {
  MemEnv env;
  env.PutFile("OLD.DAT", "old");
  env.PutFile("NEW.DAT", "new");
  EXPECT_EQ(env.RenameFile("OLD.DAT", "new.dat"), kIoAccessDenied);
  EXPECT_EQ(env.EraseFile("NEW.DAT"), 0);
  EXPECT_EQ(env.EraseFile("NEW.DAT"), kIoFileNotFound);
  EXPECT_EQ(env.RenameFile("old.dat", "NEW.DAT"), 0);
  EXPECT_EQ(env.GetFile("NEW.DAT"), "old");
  EXPECT_EQ(ReadAll(env, "OLD.DAT"), "error 2");
  EXPECT_EQ(env.RenameFile("OLD.DAT", "X.DAT"), kIoFileNotFound);
  EXPECT_EQ(env.SyncDirectoryOf("NEW.DAT"), 0);
}

// No links and no directories: a name is its file, and a new file is made
// only under a name no file has; a NUL reaches no file.
TEST(MemEnvTest, NewFilesLinksAndSameFilesFollowTheFlatNames) {
  MemEnv env;
  env.PutFile("OLD.DAT", "old");
  FileHandle f = kNoFile;
  EXPECT_EQ(env.CreateNewFile("old.dat", &f), kIoAccessDenied);
  EXPECT_EQ(f, kNoFile);
  ASSERT_EQ(env.CreateNewFile("NEW.DAT", &f), 0);
  EXPECT_EQ(env.CloseFile(f), 0);
  bool b = true;
  EXPECT_EQ(env.IsLink("NEW.DAT", &b), 0);
  EXPECT_FALSE(b);
  EXPECT_EQ(env.IsLink("NONE.DAT", &b), kIoFileNotFound);
  EXPECT_EQ(env.SameFile("old.dat", "OLD.DAT", &b), 0);
  EXPECT_TRUE(b);
  EXPECT_EQ(env.SameFile("OLD.DAT", "NEW.DAT", &b), 0);
  EXPECT_FALSE(b);
  EXPECT_EQ(env.SameFile("OLD.DAT", "NONE.DAT", &b), kIoFileNotFound);
  const std::string nul("OLD.DAT\0", 8);
  EXPECT_EQ(env.CreateFile(nul, &f), kIoPathNotFound);
  EXPECT_EQ(env.EraseFile(nul), kIoPathNotFound);
  EXPECT_FALSE(env.FindFirst(nul));
  EXPECT_EQ(env.GetFile("OLD.DAT"), "old");
}

// Each change stamps the file with the reading the test set; a move keeps
// the moved file's time.
TEST(MemEnvTest, FilesKeepTheTimeOfTheirLastChange) {
  MemEnv env;
  ClockReading nine;
  nine.hour = 9;
  ClockReading ten;
  ten.hour = 10;
  env.StampChangesWith(nine);
  env.PutFile("A.DAT", "a");
  env.PutFile("B.DAT", "b");
  env.StampChangesWith(ten);
  ClockReading when;
  ASSERT_EQ(env.FileModified("a.dat", &when), 0);
  EXPECT_EQ(when.hour, 9);
  FileHandle f;
  ASSERT_EQ(env.OpenFile("A.DAT", OpenMode::kReadWrite, &f), 0);
  uint8_t b[1];
  uint32_t n = 0;
  ASSERT_EQ(env.ReadFile(f, b, 1, &n), 0);  // a read changes nothing
  ASSERT_EQ(env.FileModified("A.DAT", &when), 0);
  EXPECT_EQ(when.hour, 9);
  ASSERT_EQ(env.WriteFile(f, b, 1, &n), 0);
  ASSERT_EQ(env.CloseFile(f), 0);
  ASSERT_EQ(env.FileModified("A.DAT", &when), 0);
  EXPECT_EQ(when.hour, 10);
  ASSERT_EQ(env.ReplaceFile("B.DAT", "A.DAT"), 0);
  ASSERT_EQ(env.FileModified("A.DAT", &when), 0);
  EXPECT_EQ(when.hour, 9);
  EXPECT_EQ(env.FileModified("B.DAT", &when), kIoFileNotFound);
  ASSERT_EQ(env.RenameFile("A.DAT", "C.DAT"), 0);
  ASSERT_EQ(env.FileModified("C.DAT", &when), 0);
  EXPECT_EQ(when.hour, 9);
  ASSERT_EQ(env.EraseFile("C.DAT"), 0);
  EXPECT_EQ(env.FileModified("C.DAT", &when), kIoFileNotFound);
  EXPECT_EQ(env.FileModified("C:X.DAT", &when), kIoInvalidDrive);
}

TEST(MemEnvTest, ALockIsRefusedUntilItsHandleIsClosed) {
  MemEnv env;
  env.PutFile("HOST\\QUELDRAN.LCK", "kept");
  FileHandle first, second;
  uint32_t holder = 99;
  ASSERT_EQ(env.LockFile("host\\queldran.lck", &first, &holder), 0);
  EXPECT_EQ(holder, 0u);
  EXPECT_EQ(env.LockFile("HOST\\QUELDRAN.LCK", &second, &holder), 33);
  EXPECT_EQ(second, kNoFile);
  EXPECT_EQ(holder, 0u);
  // Other files, and plain opens of the locked one, are not held up.
  ASSERT_EQ(env.LockFile("NEW.LCK", &second, &holder), 0);
  EXPECT_EQ(env.CloseFile(second), 0);
  ASSERT_EQ(env.OpenFile("HOST\\QUELDRAN.LCK", OpenMode::kRead, &second), 0);
  EXPECT_EQ(env.CloseFile(second), 0);
  EXPECT_EQ(env.CloseFile(first), 0);
  ASSERT_EQ(env.LockFile("HOST\\QUELDRAN.LCK", &second, &holder), 0);
  EXPECT_EQ(env.CloseFile(second), 0);
  EXPECT_EQ(env.GetFile("HOST\\QUELDRAN.LCK"), "kept");
  EXPECT_EQ(env.GetFile("NEW.LCK"), "");
  EXPECT_EQ(env.LockFile("C:QUELDRAN.LCK", &second, &holder), kIoInvalidDrive);
  EXPECT_EQ(env.LockFile("", &second, &holder), kIoFileNotFound);
  EXPECT_EQ(env.OpenCount(), 0);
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
