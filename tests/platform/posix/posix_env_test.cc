#include "platform/posix/posix_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/env_contract.h"
#include "support/env_reading.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

// An fcntl lock is the process's: a second LockFile in it is granted.
INSTANTIATE_TEST_SUITE_P(
    Posix, EnvContractTest,
    ::testing::ValuesIn(WithTestEnv(
        {"PosixEnv", {.locksPerHandle = false}, [] {
           return FilesInTempDir([](const std::string& directory) {
             return NewPosixEnv(directory);
           });
         }})),
    EnvKindName);

class PosixEnvTest : public ::testing::Test {
 protected:
  PosixEnvTest() : env(NewPosixEnv(dir.path())) {
    dir.Write("srv/tbbs/userlog.bbs", "lower");
    dir.Write("DATA.TXT", "upper");
    dir.Write("Data.txt", "mixed");
    dir.Write("data.txt", "lower");
    std::filesystem::create_directories(dir.File("empty"));
  }

  TempDir dir;
  std::unique_ptr<Env> env;
};

// Beside the contract's names: case variants side by side, as only a
// POSIX directory holds them, and the spellings of a POSIX path.
TEST_F(PosixEnvTest, DosNamesFindTheirFilesWhateverTheCase) {
  struct Case {
    std::string name;
    std::string result;
  };
  const Case cases[] = {
      {dir.path() + "/SRV/TBBS/USERLOG.BBS", "lower"},  // absolute
      {"SRV\\\\TBBS\\USERLOG.BBS", "lower"},             // empty component
      {"DATA.TXT", "upper"},  // the exact spelling wins ...
      {"data.txt", "lower"},
      {"Data.txt", "mixed"},
      {"dATA.TXT", "upper"},  // ... else the lowest-sorting case variant
      {"SRV\\TBBS\\USERLOG.BBS\\X", "error 3"},  // a file as a directory
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(*env, c.name), c.result) << c.name;
  }
}

TEST_F(PosixEnvTest, MappedDrivesNameTheirFoldersWhateverTheCase) {
  DriveMap drives;
  drives.Map('C', dir.File("srv"));
  drives.Map('D', "srv/tbbs");  // relative: from the working directory
  drives.Map('G', dir.File("gone"));
  env = NewPosixEnv(dir.path(), drives);
  struct Case {
    std::string name;
    std::string result;
  };
  const Case cases[] = {
      {"C:\\TBBS\\USERLOG.BBS", "lower"},
      {"c:/Tbbs/UserLog.Bbs", "lower"},
      {"C:TBBS\\USERLOG.BBS", "lower"},  // drive-relative: from its folder
      {"D:\\USERLOG.BBS", "lower"},
      {"C:\\TBBS\\NOPE.BBS", "error 2"},
      {"C:\\NOPE\\USERLOG.BBS", "error 3"},
      {"G:\\USERLOG.BBS", "error 3"},  // the folder is not there
      {"G:USERLOG.BBS", "error 3"},
      {"E:\\TBBS\\USERLOG.BBS", "error 15"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(*env, c.name), c.result) << c.name;
  }

  FileHandle f;
  ASSERT_EQ(env->CreateFile("C:\\TBBS\\NEW.LOG", &f), 0);
  ASSERT_EQ(env->CloseFile(f), 0);
  EXPECT_TRUE(dir.Exists("srv/tbbs/NEW.LOG"));
  EXPECT_EQ(env->CreateFile("G:\\NEW.LOG", &f), 3);
  EXPECT_EQ(env->CreateFile("E:\\NEW.LOG", &f), 15);
  EXPECT_TRUE(env->FindFirst("C:\\TBBS\\*.BBS"));
  EXPECT_TRUE(env->FindFirst("C:\\TBBS"));
  EXPECT_FALSE(env->FindFirst("E:\\TBBS\\*.*"));
  EXPECT_FALSE(env->FindFirst("G:\\*.*"));
  // Another letter is another disk, even where both name one folder.
  EXPECT_EQ(env->RenameFile("C:\\TBBS\\NEW.LOG", "D:\\OLD.LOG"), 17);
  EXPECT_EQ(env->RenameFile("c:\\TBBS\\NEW.LOG", "C:\\TBBS\\OLD.LOG"), 0);
  EXPECT_TRUE(dir.Exists("srv/tbbs/OLD.LOG"));
  EXPECT_EQ(env->RenameFile("D:\\OLD.LOG", "E:\\OLD.LOG"), 15);
  EXPECT_EQ(env->EraseFile("d:old.log"), 0);
  EXPECT_FALSE(dir.Exists("srv/tbbs/OLD.LOG"));

  EXPECT_FALSE(env->UnmappedDrive('C'));
  EXPECT_FALSE(env->UnmappedDrive('g'));  // mapped, if to nothing
  EXPECT_TRUE(env->UnmappedDrive('E'));
}

// With no drive mapped, a drive names nothing: 15 in every call.
TEST_F(PosixEnvTest, AnUnmappedDriveIsNoDrive) {
  EXPECT_EQ(ReadAll(*env, "C:\\TBBS\\USERLOG.BBS"), "error 15");
  EXPECT_EQ(ReadAll(*env, "d:userlog.bbs"), "error 15");
  FileHandle f = 99;
  EXPECT_EQ(env->CreateFile("C:X.LOG", &f), 15);
  EXPECT_EQ(f, kNoFile);
  EXPECT_EQ(env->CreateNewFile("E:\\FRESH.NEW", &f), 15);
  EXPECT_EQ(f, kNoFile);
  EXPECT_FALSE(env->FindFirst("C:\\*.*"));
  EXPECT_EQ(env->ReplaceFile("C:\\A.TXT", "B.TXT"), 15);
  FileTime when;
  EXPECT_EQ(env->FileModified("C:\\A.TXT", &when), 15);
  uint32_t pid = 99;
  EXPECT_EQ(env->LockFile("C:\\QUELDRAN.LCK", &f, &pid), 15);
  EXPECT_EQ(f, kNoFile);
  EXPECT_EQ(pid, 0u);
}

TEST_F(PosixEnvTest, CreationKeepsTheGivenSpellingInTheResolvedDirectory) {
  FileHandle f;
  ASSERT_EQ(env->CreateFile("SRV\\TBBS\\New.Log", &f), 0);
  ASSERT_EQ(env->CloseFile(f), 0);
  EXPECT_TRUE(dir.Exists("srv/tbbs/New.Log"));
  // An existing file of another case is the one truncated.
  ASSERT_EQ(env->CreateFile("SRV/TBBS/USERLOG.BBS", &f), 0);
  ASSERT_EQ(env->CloseFile(f), 0);
  EXPECT_EQ(dir.Read("srv/tbbs/userlog.bbs"), "");
  EXPECT_FALSE(dir.Exists("srv/tbbs/USERLOG.BBS"));
}

TEST_F(PosixEnvTest, ReplaceKeepsTheSpellingOfTheFileItReplaces) {
  dir.Write("srv/tbbs/ULOGBBS.NEW", "fresh");
  // The old file's spelling differs in case only: it is the one replaced,
  // and no second entry appears beside it.
  EXPECT_EQ(env->ReplaceFile("SRV\\TBBS\\ULOGBBS.NEW", "SRV\\TBBS\\USERLOG.BBS"),
            0);
  EXPECT_EQ(dir.Read("srv/tbbs/userlog.bbs"), "fresh");
  EXPECT_FALSE(dir.Exists("srv/tbbs/USERLOG.BBS"));
}

// The time of a file's last change, as the local clock read it then: set
// here through the host, read back through the DOS name.
TEST_F(PosixEnvTest, ModificationTimeIsTheLocalClockReadingToTheSecond) {
  struct tm local = {};
  local.tm_year = 1995 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 1;
  local.tm_hour = 22;
  local.tm_min = 7;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  struct timespec times[2] = {{t, 0}, {t, 999999999}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File("srv/tbbs/userlog.bbs").c_str(),
                      times, 0),
            0);
  FileTime when;
  ASSERT_EQ(env->FileModified("SRV\\TBBS\\USERLOG.BBS", &when), 0);
  EXPECT_EQ(when.local.year, 1995);
  EXPECT_EQ(when.local.month, 12);
  EXPECT_EQ(when.local.day, 1);
  EXPECT_EQ(when.local.dayOfWeek, 5);  // a Friday
  EXPECT_EQ(when.local.hour, 22);
  EXPECT_EQ(when.local.minute, 7);
  EXPECT_EQ(when.local.second, 9);  // not rounded up by the fraction
  EXPECT_EQ(when.nanosecond, 999999999u);  // as finely as the file keeps it
  // A write is a change, and the time is now.
  ClockReading before = env->Now();
  FileHandle f;
  ASSERT_EQ(env->OpenFile("srv/tbbs/userlog.bbs", OpenMode::kReadWrite, &f), 0);
  uint32_t put = 0;
  ASSERT_EQ(env->WriteFile(f, reinterpret_cast<const uint8_t*>("x"), 1, &put),
            0);
  ASSERT_EQ(env->CloseFile(f), 0);
  ASSERT_EQ(env->FileModified("SRV\\TBBS\\USERLOG.BBS", &when), 0);
  EXPECT_EQ(when.local.year, before.year);
  EXPECT_EQ(when.local.day, before.day);
}

// Sizes and positions past 4 GiB are whole 64-bit numbers (the file is
// sparse: it takes no room).
TEST_F(PosixEnvTest, SizesAndPositionsBeyondFourGigabytes) {
  constexpr uint64_t kFar = (uint64_t{1} << 32) + 7;
  FileHandle f;
  ASSERT_EQ(env->CreateFile("HUGE.DAT", &f), 0);
  ASSERT_EQ(env->TruncateFile(f, kFar), 0);
  uint64_t size = 0;
  ASSERT_EQ(env->FileSize(f, &size), 0);
  EXPECT_EQ(size, kFar);
  const uint8_t z = 'z';
  uint32_t n = 0;
  ASSERT_EQ(env->SeekFile(f, kFar), 0);
  ASSERT_EQ(env->WriteFile(f, &z, 1, &n), 0);
  ASSERT_EQ(env->FileSize(f, &size), 0);
  EXPECT_EQ(size, kFar + 1);
  uint8_t back = 0;
  ASSERT_EQ(env->SeekFile(f, kFar), 0);
  ASSERT_EQ(env->ReadFile(f, &back, 1, &n), 0);
  EXPECT_EQ(back, 'z');
  EXPECT_EQ(env->CloseFile(f), 0);
}

TEST_F(PosixEnvTest, AFullDiskIsAShortWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileHandle f;
  ASSERT_EQ(env->OpenFile("/dev/full", OpenMode::kWrite, &f), 0);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  uint32_t put = 99;
  EXPECT_EQ(env->WriteFile(f, bytes, 4, &put), 0);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(env->CloseFile(f), 0);
}

// A link where a new file would go is refused, never followed, whether its
// target is there or not.
TEST_F(PosixEnvTest, CreateNewFileNeverWritesThroughALink) {
  namespace fs = std::filesystem;
  dir.Write("TARGET.DAT", "kept");
  fs::create_symlink(dir.File("TARGET.DAT"), dir.File("LINK.NEW"));
  fs::create_symlink(dir.File("GONE.DAT"), dir.File("DANGLING.NEW"));
  for (const char* name : {"LINK.NEW", "link.new", "DANGLING.NEW"}) {
    FileHandle f = 99;
    EXPECT_EQ(env->CreateNewFile(name, &f), 5) << name;
    EXPECT_EQ(f, kNoFile) << name;
  }
  EXPECT_EQ(dir.Read("TARGET.DAT"), "kept");
  EXPECT_FALSE(fs::exists(dir.File("GONE.DAT")));
  EXPECT_TRUE(fs::is_symlink(dir.File("LINK.NEW")));
}

TEST_F(PosixEnvTest, IsLinkAsksOnlyTheLastComponent) {
  namespace fs = std::filesystem;
  fs::create_symlink(dir.File("DATA.TXT"), dir.File("LINK.TXT"));
  fs::create_symlink(dir.File("GONE.TXT"), dir.File("DANGLING.TXT"));
  fs::create_directory_symlink(dir.File("srv"), dir.File("via"));
  const struct {
    std::string name;
    int result;
    bool link;
  } cases[] = {
      {"LINK.TXT", 0, true},   {"link.txt", 0, true},
      {"DANGLING.TXT", 0, true},
      {"VIA", 0, true},        {"VIA\\TBBS\\USERLOG.BBS", 0, false},
  };
  for (const auto& c : cases) {
    bool link = !c.link;
    EXPECT_EQ(env->IsLink(c.name, &link), c.result) << c.name;
    EXPECT_EQ(link, c.link) << c.name;
  }
}

TEST_F(PosixEnvTest, SameFileKnowsAFileByWhatItIsNotHowItIsSpelled) {
  namespace fs = std::filesystem;
  fs::create_symlink(dir.File("DATA.TXT"), dir.File("LINK.TXT"));
  fs::create_hard_link(dir.File("DATA.TXT"), dir.File("HARD.TXT"));
  const std::string tbbs = dir.path() + "/srv/tbbs/";
  const struct {
    std::string a, b;
    int result;
    bool same;
  } cases[] = {
      {"DATA.TXT", "LINK.TXT", 0, true},
      {"HARD.TXT", "LINK.TXT", 0, true},
      {"SRV\\TBBS\\USERLOG.BBS", tbbs + "USERLOG.BBS", 0, true},
      {"SRV\\TBBS\\USERLOG.BBS", "EMPTY\\..\\SRV\\TBBS\\USERLOG.BBS", 0, true},
      {"SRV\\TBBS\\", tbbs, 0, true},  // directories too
      {"", ".", 0, true},
      {"DATA.TXT", "Data.txt", 0, false},  // two files here
      {"Data.txt", "data.txt", 0, false},
  };
  for (const auto& c : cases) {
    bool same = !c.same;
    EXPECT_EQ(env->SameFile(c.a, c.b, &same), c.result) << c.a << " " << c.b;
    EXPECT_EQ(same, c.same) << c.a << " " << c.b;
  }
}

// Only a NUL is kept out of a name here (the contract has the NUL in every
// call): neither case variant is reached through the part before it.
TEST_F(PosixEnvTest, OnlyANulIsKeptOutOfAName) {
  const std::string cut("DATA.TXT\0X", 10);
  const std::string bare("DATA.TXT\0", 9);
  for (const std::string& name : {cut, bare}) {
    EXPECT_EQ(env->ReplaceFile(name, "Data.txt"), 3);
    EXPECT_EQ(env->ReplaceFile("data.txt", name), 3);
    EXPECT_EQ(env->RenameFile("data.txt", name), 3);
  }
  EXPECT_TRUE(env->NameFitsHost("A<B>|?*:\x01"));  // Windows' bytes fit here
  EXPECT_EQ(dir.Read("DATA.TXT"), "upper");
  EXPECT_EQ(dir.Read("Data.txt"), "mixed");
  EXPECT_EQ(dir.Read("data.txt"), "lower");
}

// The lock is another process's as long as that process holds it, and
// gone the moment it lets go or dies, however it dies.
TEST_F(PosixEnvTest, ALockRefusesEveryOtherProcessUntilItsHolderLetsGo) {
  dir.Write("srv/tbbs/QUELDRAN.LCK", "left by a run long ago");
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "holder killed" : "holder closed its handle");
    LockHolder holder;
    ASSERT_EQ(holder.Start(dir.path(), "SRV\\TBBS\\queldran.lck"), 0);
    FileHandle lock = 99;
    uint32_t pid = 99;
    EXPECT_EQ(env->LockFile("SRV\\TBBS\\QUELDRAN.LCK", &lock, &pid), 33);
    EXPECT_EQ(lock, kNoFile);
    EXPECT_EQ(pid, static_cast<uint32_t>(holder.pid()));
    if (killed) {
      holder.Kill();
    } else {
      holder.Release();
    }
    ASSERT_EQ(env->LockFile("SRV\\TBBS\\QUELDRAN.LCK", &lock, &pid), 0);
    EXPECT_EQ(pid, 0u);
    // Now this process holds it, and the other is refused.
    LockHolder second;
    EXPECT_EQ(second.Start(dir.path(), "SRV\\TBBS\\QUELDRAN.LCK"), 33);
    EXPECT_EQ(env->CloseFile(lock), 0);
  }
  // Its bytes are nobody's business, and nobody truncates them.
  EXPECT_EQ(dir.Read("srv/tbbs/QUELDRAN.LCK"), "left by a run long ago");
}

// A link in the lock file's place would lock (and make) some other file.
TEST_F(PosixEnvTest, ALockNeverFollowsALink) {
  std::filesystem::create_symlink(dir.File("DATA.TXT"), dir.File("LINK.LCK"));
  std::filesystem::create_symlink(dir.File("GONE.LCK"), dir.File("DANGLING.LCK"));
  for (const char* name : {"LINK.LCK", "DANGLING.LCK"}) {
    FileHandle lock = 99;
    uint32_t pid = 99;
    EXPECT_EQ(env->LockFile(name, &lock, &pid), 5) << name;
    EXPECT_EQ(pid, 0u) << name;
    EXPECT_EQ(lock, kNoFile) << name;
  }
  EXPECT_EQ(dir.Read("DATA.TXT"), "upper");
  EXPECT_FALSE(dir.Exists("GONE.LCK"));
}

}  // namespace
}  // namespace queldran::testing
