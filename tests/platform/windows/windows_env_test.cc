/*
 * Runs the shared Env contract and further Windows checks on the Env that NewHostEnv makes over a
 * temporary directory. The fixture writes its files through the host, and the tests reach them by
 * DOS spellings through the Env, then compare with what the host shows. The code page conversions
 * and the mapping of Win32 errors are also called directly, without an Env.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/env_contract.h"
#include "platform/host_env.h"
#include "platform/windows/win32.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/win32_text.h"
#include "support/env_reading.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

// The empty braces leave the contract's traits at their defaults; no exception is claimed for this
// Env.
INSTANTIATE_TEST_SUITE_P(
    Windows, EnvContractTest,
    ::testing::ValuesIn(WithTestEnv({"WindowsEnv", {}, [] {
      return FilesInTempDir([](const std::string& directory) {
        return NewHostEnv(directory);
      });
    }})),
    EnvKindName);

// The directory must be declared before env, whose initializer uses its path. The file
// "userlog.bbsx" is there for the wildcard test, as its extension begins with that of
// "userlog.bbs".
class WindowsEnvTest : public ::testing::Test {
 protected:
  WindowsEnvTest() : env(NewHostEnv(dir.path())) {
    dir.Write("srv/tbbs/userlog.bbs", "lower");
    dir.Write("srv/tbbs/userlog.bbsx", "longer extension");
    dir.Write("DATA.TXT", "upper");
  }

  TempDir dir;
  std::unique_ptr<Env> env;
};

// A drive is the host's own: a full name with it reaches the file.
TEST_F(WindowsEnvTest, DosNamesAreNativeNames) {
  EXPECT_EQ(ReadAll(*env, dir.path() + "\\SRV\\TBBS\\USERLOG.BBS"), "lower");
  EXPECT_EQ(ReadAll(*env, dir.path() + "/srv/Tbbs/UserLog.Bbs"), "lower");
}

TEST_F(WindowsEnvTest, CodePage437NamesBecomeTheirLetters) {
  FileHandle f;
  ASSERT_EQ(env->CreateFile("J\x81RG.LOG", &f), 0);  // 0x81 is u umlaut
  ASSERT_EQ(env->CloseFile(f), 0);
  // Looking the file up by its Unicode name, past the Env, shows that the byte became the letter
  // and not some other character.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) /
                                      L"J\u00FCRG.LOG"));
  EXPECT_TRUE(env->FindFirst("J?RG.*"));
  EXPECT_TRUE(env->FindFirst("j\x81rg.log"));
  std::string back;
  ASSERT_TRUE(Cp437FromWide(L"J\u00FCRG \u2592", &back));
  EXPECT_EQ(back, "J\x81RG \xB1");
  EXPECT_FALSE(Cp437FromWide(L"\u4E2D", &back));  // no byte for it
  // The glyph conversion gives control bytes their screen pictures: 0x01 becomes a smiling face
  // and NUL a space. The explicit length 3 keeps the NUL in the string.
  EXPECT_EQ(WideFromCp437Glyphs(std::string("\x01\xC4\x00", 3)),
            std::wstring(L"\u263A\u2500 "));
}

TEST_F(WindowsEnvTest, FindFirstMatchesTheLongNameOnly) {
  EXPECT_TRUE(env->FindFirst("SRV\\TBBS\\*.BBS"));
  // The short 8.3 name of "userlog.bbsx" does not make it a "*.BBS".
  std::filesystem::remove(dir.File("srv/tbbs/userlog.bbs"));
  EXPECT_FALSE(env->FindFirst("SRV\\TBBS\\*.BBS"));
  EXPECT_TRUE(env->FindFirst("SRV\\TBBS\\*.BBSX"));
}

TEST_F(WindowsEnvTest, FileModifiedIsTheLastWriteInLocalTime) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  dir.Write("STAMP.DAT", "now");
  FileTime when;
  ASSERT_EQ(env->FileModified("stamp.dat", &when), 0);
  EXPECT_EQ(when.local.year, before.wYear);
  EXPECT_EQ(when.local.month, before.wMonth);
  EXPECT_EQ(when.local.day, before.wDay);
  // The hour tells local time from UTC wherever the zone's offset is not zero.
  EXPECT_EQ(when.local.hour, before.wHour);
  // The fraction in the file time's own 100 ns units.
  EXPECT_LT(when.nanosecond, 1000000000u);
  EXPECT_EQ(when.nanosecond % 100, 0u);
}

// As on DOS without SHARE, nothing holds an open file's name.
TEST_F(WindowsEnvTest, AnOpenFileCanBeRenamed) {
  FileHandle r;
  ASSERT_EQ(env->OpenFile("DATA.TXT", OpenMode::kRead, &r), 0);
  // Windows refuses to rename an open file unless its handles share delete access, so this holds
  // only while OpenFile asks for that sharing.
  EXPECT_EQ(env->RenameFile("DATA.TXT", "MOVED.DAT"), 0);
  EXPECT_EQ(env->CloseFile(r), 0);
  EXPECT_EQ(dir.Read("MOVED.DAT"), "upper");
}

// The bytes Windows keeps out of names never reach it (the contract has
// the NUL); a full name with its drive reaches the same directory.
TEST_F(WindowsEnvTest, TheBytesANameCannotHold) {
  FileHandle f = kNoFile;
  bool b = false;
  ASSERT_EQ(env->SameFile("SRV\\", dir.path() + "\\srv", &b), 0);
  EXPECT_TRUE(b);
  // On NTFS a colon after a file name selects a named stream of that file, so the first name would
  // otherwise reach into DATA.TXT.
  for (const std::string& name :
       {std::string("DATA.TXT:S"), std::string("DA|TA.TXT"),
        std::string("DATA.TXT\x01")}) {
    EXPECT_FALSE(env->NameFitsHost(name));
    EXPECT_EQ(ReadAll(*env, name), "error 3");
    EXPECT_EQ(env->CreateFile(name, &f), 3);
    EXPECT_EQ(env->EraseFile(name), 3);
    EXPECT_FALSE(env->FindFirst(name));
  }
  // The colon after a drive letter is allowed.
  EXPECT_TRUE(env->NameFitsHost("C:\\TBBS\\USERLOG.BBS"));
  EXPECT_TRUE(env->FindFirst("DATA.*"));
  // The refused creates and erases left the file as it was.
  EXPECT_EQ(ReadAll(*env, "DATA.TXT"), "upper");
}

TEST(Win32ErrorsTest, MapsEachHostErrorOntoItsDosNumber) {
  struct Case {
    DWORD error;
    uint8_t dos;
  };
  // The mapping is many to one: an existing file, a sharing violation and write protection all
  // come out as 5, so a caller cannot tell them apart by number.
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
  // The clock moves on between the two readings, so hour and second are checked for range, not
  // equality.
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.second, 59);
}

}  // namespace
}  // namespace queldran::testing
