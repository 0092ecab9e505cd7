#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_env.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/win32_text.h"
#include "platform/env_contract.h"
#include "support/env_reading.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Windows, EnvContractTest,
    ::testing::ValuesIn(WithTestEnv({"WindowsEnv", {}, [] {
      return FilesInTempDir([](const std::string& directory) {
        return NewHostEnv(directory);
      });
    }})),
    EnvKindName);

class WindowsEnvTest : public ::testing::Test {
 protected:
  WindowsEnvTest() : env(NewHostEnv(dir.path())) {
    dir.Write("srv/tbbs/userlog.bbs", "lower");
    dir.Write("srv/tbbs/userlog.bbsx", "longer extension");
    dir.Write("DATA.TXT", "upper");
    std::filesystem::create_directories(dir.File("empty"));
  }

  TempDir dir;
  std::unique_ptr<Env> env;
};

TEST_F(WindowsEnvTest, DosNamesAreNativeNames) {
  struct Case {
    std::string name;
    std::string result;
  };
  const Case cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", "lower"},
      {"srv/Tbbs\\UserLog.Bbs", "lower"},
      {dir.path() + "\\SRV\\TBBS\\USERLOG.BBS", "lower"},  // with its drive
      {"data.txt", "upper"},
      {"SRV\\TBBS\\NOPE.BBS", "error 2"},
      {"SRV\\NOPE\\USERLOG.BBS", "error 3"},
      {"", "error 2"},
      {"SRV\\TBBS\\", "error 2"},
      {"SRV", "error 5"},  // a directory is no file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(*env, c.name), c.result) << c.name;
  }
}

TEST_F(WindowsEnvTest, CodePage437NamesBecomeTheirLetters) {
  FileHandle f;
  ASSERT_EQ(env->CreateFile("J\x81RG.LOG", &f), 0);  // 0x81 is u umlaut
  ASSERT_EQ(env->CloseFile(f), 0);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) /
                                      L"J\u00FCRG.LOG"));
  EXPECT_TRUE(env->FindFirst("J?RG.*"));
  EXPECT_TRUE(env->FindFirst("j\x81rg.log"));
  std::string back;
  ASSERT_TRUE(Cp437FromWide(L"J\u00FCRG \u2592", &back));
  EXPECT_EQ(back, "J\x81RG \xB1");
  EXPECT_FALSE(Cp437FromWide(L"\u4E2D", &back));  // no byte for it
  EXPECT_EQ(WideFromCp437Glyphs(std::string("\x01\xC4\x00", 3)),
            std::wstring(L"\u263A\u2500 "));
}

TEST_F(WindowsEnvTest, FindFirstMatchesAsDosDid) {
  struct Case {
    const char* pattern;
    bool found;
  };
  const Case cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", true}, {"SRV\\TBBS\\*.bbs", true},
      {"srv\\tbbs\\U?ERLOG.B?S", true}, {"SRV\\TBBS\\USERLOG.*", true},
      {"SRV\\TBBS\\*.XYZ", false},      {"SRV\\TBBS\\USERLOG.BB", false},
      {"SRV", true},                    {"SRV\\*.*", true},  // a directory
      {"EMPTY\\*.*", false},            {"NOPE\\*.*", false},
      {"", false},                      {"SRV\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env->FindFirst(c.pattern), c.found) << c.pattern;
  }
  // The short 8.3 name of "userlog.bbsx" does not make it a "*.BBS".
  std::filesystem::remove(dir.File("srv/tbbs/userlog.bbs"));
  EXPECT_FALSE(env->FindFirst("SRV\\TBBS\\*.BBS"));
  EXPECT_TRUE(env->FindFirst("SRV\\TBBS\\*.BBSX"));
}

TEST_F(WindowsEnvTest, RenameNeverReplacesAFile) {
  dir.Write("ULOGBBS.BAK", "old backup");
  EXPECT_EQ(env->RenameFile("DATA.TXT", "ULOGBBS.BAK"), 5);
  EXPECT_EQ(env->RenameFile("DATA.TXT", "data.txt"), 5);  // same on DOS
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), "old backup");
  EXPECT_EQ(env->RenameFile("SRV\\TBBS\\USERLOG.BBS", "SRV\\TBBS\\ULOGBBS.BAK"),
            0);
  EXPECT_EQ(dir.Read("srv/tbbs/ULOGBBS.BAK"), "lower");
  EXPECT_FALSE(dir.Exists("srv/tbbs/userlog.bbs"));
  EXPECT_EQ(env->RenameFile("NOPE.TXT", "X.TXT"), 2);
}

TEST_F(WindowsEnvTest, ReplaceMovesAFileOverAnother) {
  dir.Write("ULOGBBS.NEW", "fresh");
  EXPECT_EQ(env->ReplaceFile("ULOGBBS.NEW", "SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(dir.Read("srv/tbbs/userlog.bbs"), "fresh");
  EXPECT_FALSE(dir.Exists("ULOGBBS.NEW"));
  // No old file is needed, a directory is never replaced, and a missing
  // source is a missing file.
  EXPECT_EQ(env->ReplaceFile("DATA.TXT", "NEW.TXT"), 0);
  EXPECT_EQ(dir.Read("NEW.TXT"), "upper");
  EXPECT_EQ(env->ReplaceFile("NEW.TXT", "EMPTY"), 5);
  EXPECT_EQ(env->ReplaceFile("NOPE.TXT", "NEW.TXT"), 2);
  EXPECT_EQ(dir.Read("NEW.TXT"), "upper");
}

TEST_F(WindowsEnvTest, FileModifiedIsTheLastWriteInLocalTime) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  dir.Write("STAMP.DAT", "now");
  ClockReading when;
  ASSERT_EQ(env->FileModified("stamp.dat", &when), 0);
  EXPECT_EQ(when.year, before.wYear);
  EXPECT_EQ(when.month, before.wMonth);
  EXPECT_EQ(when.day, before.wDay);
  EXPECT_EQ(when.hour, before.wHour);
  EXPECT_EQ(env->FileModified("EMPTY", &when), 5);
  EXPECT_EQ(env->FileModified("NOPE.DAT", &when), 2);
}

TEST_F(WindowsEnvTest, EraseTakesFilesOnly) {
  EXPECT_EQ(env->EraseFile("EMPTY"), 5);
  EXPECT_EQ(env->EraseFile("SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_FALSE(dir.Exists("srv/tbbs/userlog.bbs"));
  EXPECT_EQ(env->EraseFile("SRV\\TBBS\\USERLOG.BBS"), 2);
  EXPECT_EQ(env->SyncDirectoryOf("SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(env->SyncDirectoryOf("USERLOG.BBS"), 0);
  EXPECT_EQ(env->SyncDirectoryOf("NOPE\\USERLOG.BBS"), 3);
}

TEST_F(WindowsEnvTest, HandlesMoveBytesAndRefuseWhatTheyMayNot) {
  FileHandle f;
  ASSERT_EQ(env->CreateFile("BYTES.DAT", &f), 0);
  const uint8_t abc[] = {'a', 'b', 'c'};
  uint32_t n = 0;
  ASSERT_EQ(env->SeekFile(f, 5), 0);  // beyond the end
  ASSERT_EQ(env->WriteFile(f, abc, 3, &n), 0);
  EXPECT_EQ(n, 3u);
  uint64_t size = 0;
  ASSERT_EQ(env->FileSize(f, &size), 0);
  EXPECT_EQ(size, 8u);
  uint8_t buf[16];
  ASSERT_EQ(env->SeekFile(f, 6), 0);
  ASSERT_EQ(env->ReadFile(f, buf, sizeof buf, &n), 0);  // short at the end
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "bc");
  ASSERT_EQ(env->ReadFile(f, buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 0u);
  // Truncation leaves the position where it was.
  ASSERT_EQ(env->SeekFile(f, 2), 0);
  ASSERT_EQ(env->TruncateFile(f, 6), 0);
  ASSERT_EQ(env->ReadFile(f, buf, sizeof buf, &n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n),
            std::string("\0\0\0a", 4));
  ASSERT_EQ(env->TruncateFile(f, 10), 0);  // a larger size pads with NUL
  ASSERT_EQ(env->FileSize(f, &size), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(env->SyncFile(f), 0);
  EXPECT_EQ(env->CloseFile(f), 0);
  EXPECT_EQ(env->ReadFile(f, buf, 1, &n), 6);  // closed
  EXPECT_EQ(env->CloseFile(kNoFile), 6);
  EXPECT_EQ(env->SeekFile(12345, 0), 6);
  EXPECT_EQ(dir.Read("BYTES.DAT"), std::string("\0\0\0\0\0a\0\0\0\0", 10));

  FileHandle r, w;
  ASSERT_EQ(env->OpenFile("BYTES.DAT", OpenMode::kRead, &r), 0);
  ASSERT_EQ(env->OpenFile("BYTES.DAT", OpenMode::kWrite, &w), 0);
  EXPECT_EQ(env->WriteFile(r, abc, 3, &n), 5);
  EXPECT_EQ(env->ReadFile(w, buf, 1, &n), 5);
  EXPECT_EQ(env->TruncateFile(r, 0), 5);
  ASSERT_EQ(env->WriteFile(w, abc, 1, &n), 0);  // kWrite starts at 0
  EXPECT_EQ(env->CloseFile(w), 0);
  EXPECT_EQ(dir.Read("BYTES.DAT"), std::string("a\0\0\0\0a\0\0\0\0", 10));
  // An open file can be renamed, as on DOS without SHARE.
  EXPECT_EQ(env->RenameFile("BYTES.DAT", "MOVED.DAT"), 0);
  EXPECT_EQ(env->CloseFile(r), 0);

  // The handle table is small, as DOS's was.
  std::vector<FileHandle> open;
  uint8_t err = 0;
  for (int i = 0; i < 40 && err == 0; ++i) {
    FileHandle h;
    err = env->OpenFile("DATA.TXT", OpenMode::kRead, &h);
    if (err == 0) open.push_back(h);
  }
  EXPECT_EQ(err, 4);
  EXPECT_EQ(open.size(), 32u);
  for (FileHandle h : open) EXPECT_EQ(env->CloseFile(h), 0);
}

// A new file only where nothing stands; the bytes Windows keeps out of
// names never reach it, and a NUL cuts no name short.
TEST_F(WindowsEnvTest, NewFilesAndTheBytesANameCannotHold) {
  FileHandle f = kNoFile;
  EXPECT_EQ(env->CreateNewFile("DATA.TXT", &f), 5);
  EXPECT_EQ(env->CreateNewFile("EMPTY", &f), 5);
  ASSERT_EQ(env->CreateNewFile("FRESH.NEW", &f), 0);
  ASSERT_EQ(env->CloseFile(f), 0);
  EXPECT_EQ(ReadAll(*env, "FRESH.NEW"), "");
  bool b = true;
  ASSERT_EQ(env->IsLink("DATA.TXT", &b), 0);
  EXPECT_FALSE(b);
  EXPECT_EQ(env->IsLink("NOPE.TXT", &b), 2);
  ASSERT_EQ(env->SameFile("DATA.TXT", "srv\\..\\data.txt", &b), 0);
  EXPECT_TRUE(b);
  ASSERT_EQ(env->SameFile("SRV\\", dir.path() + "\\srv", &b), 0);
  EXPECT_TRUE(b);
  ASSERT_EQ(env->SameFile("DATA.TXT", "FRESH.NEW", &b), 0);
  EXPECT_FALSE(b);
  EXPECT_EQ(env->SameFile("DATA.TXT", "NOPE.TXT", &b), 2);
  for (const std::string& name :
       {std::string("DATA.TXT\0", 9), std::string("DATA.TXT:S"),
        std::string("DA|TA.TXT"), std::string("DATA.TXT\x01")}) {
    EXPECT_FALSE(env->NameFitsHost(name));
    EXPECT_EQ(ReadAll(*env, name), "error 3");
    EXPECT_EQ(env->CreateFile(name, &f), 3);
    EXPECT_EQ(env->EraseFile(name), 3);
    EXPECT_FALSE(env->FindFirst(name));
  }
  EXPECT_TRUE(env->NameFitsHost("C:\\TBBS\\USERLOG.BBS"));
  EXPECT_TRUE(env->FindFirst("DATA.*"));
  EXPECT_EQ(ReadAll(*env, "DATA.TXT"), "upper");
}

// LockFileEx locks belong to the handle, so a second lock is refused in
// the same process as it is in another; Windows never names the holder.
TEST_F(WindowsEnvTest, ALockRefusesASecondHandleUntilTheFirstCloses) {
  dir.Write("srv/tbbs/QUELDRAN.LCK", "kept");
  FileHandle first = 99, second = 99;
  uint32_t holder = 99;
  ASSERT_EQ(env->LockFile("SRV\\TBBS\\QUELDRAN.LCK", &first, &holder), 0);
  EXPECT_EQ(holder, 0u);
  EXPECT_EQ(env->LockFile("srv\\tbbs\\queldran.lck", &second, &holder), 33);
  EXPECT_EQ(second, kNoFile);
  EXPECT_EQ(holder, 0u);
  EXPECT_EQ(env->CloseFile(first), 0);
  ASSERT_EQ(env->LockFile("SRV\\TBBS\\QUELDRAN.LCK", &second, &holder), 0);
  EXPECT_EQ(env->CloseFile(second), 0);
  EXPECT_EQ(dir.Read("srv/tbbs/QUELDRAN.LCK"), "kept");
  EXPECT_EQ(env->LockFile("NEW.LCK", &first, &holder), 0);
  EXPECT_EQ(env->CloseFile(first), 0);
  EXPECT_TRUE(dir.Exists("NEW.LCK"));
  EXPECT_EQ(env->LockFile("NOPE\\QUELDRAN.LCK", &first, &holder), 3);
  EXPECT_EQ(env->LockFile("EMPTY", &first, &holder), 5);
  EXPECT_EQ(first, kNoFile);
}

TEST(Win32ErrorsTest, MapsEachHostErrorOntoItsDosNumber) {
  struct Case {
    DWORD error;
    uint8_t dos;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, 0},          {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},   {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},    {ERROR_SHARING_VIOLATION, 5},
      {ERROR_ALREADY_EXISTS, 5},   {ERROR_FILE_EXISTS, 5},
      {ERROR_WRITE_PROTECT, 5},    {ERROR_INVALID_HANDLE, 6},
      {ERROR_INVALID_ACCESS, 12},  {ERROR_INVALID_DRIVE, 15},
      {ERROR_CURRENT_DIRECTORY, 16}, {ERROR_NOT_SAME_DEVICE, 17},
      {ERROR_DISK_FULL, 101},      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_CRC, 162},            {ERROR_NOT_READY, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromWin32(c.error), c.dos) << "error " << c.error;
  }
}

TEST(WindowsEnvBatchTest, TheClockIsTheLocalTime) {
  std::unique_ptr<Env> env = NewHostEnv(".");
  SYSTEMTIME before;
  GetLocalTime(&before);
  ClockReading now = env->Now();
  EXPECT_EQ(now.year, before.wYear);
  EXPECT_EQ(now.dayOfWeek, before.wDayOfWeek);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.second, 59);
}

}  // namespace
}  // namespace queldran::testing
