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
    dir.Write("srv/tbbs/.hidden", "dot");
    dir.Write("DATA.TXT", "upper");
    dir.Write("Data.txt", "mixed");
    dir.Write("data.txt", "lower");
    std::filesystem::create_directories(dir.File("empty"));
  }

  TempDir dir;
  std::unique_ptr<Env> env;
};

TEST_F(PosixEnvTest, DosNamesFindTheirFilesWhateverTheCase) {
  struct Case {
    std::string name;
    std::string result;
  };
  const Case cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", "lower"},
      {"srv/Tbbs\\UserLog.Bbs", "lower"},
      {dir.path() + "/SRV/TBBS/USERLOG.BBS", "lower"},  // absolute
      {"SRV\\\\TBBS\\USERLOG.BBS", "lower"},             // empty component
      {"DATA.TXT", "upper"},  // the exact spelling wins ...
      {"data.txt", "lower"},
      {"Data.txt", "mixed"},
      {"dATA.TXT", "upper"},  // ... else the lowest-sorting case variant
      {"SRV\\TBBS\\NOPE.BBS", "error 2"},
      {"SRV\\NOPE\\USERLOG.BBS", "error 3"},
      {"SRV\\TBBS\\USERLOG.BBS\\X", "error 3"},  // a file as a directory
      {"C:\\TBBS\\USERLOG.BBS", "error 15"},
      {"d:userlog.bbs", "error 15"},
      {"", "error 2"},
      {"SRV\\TBBS\\", "error 2"},
      {"SRV", "error 5"},  // a directory is no file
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
  EXPECT_EQ(env->CreateFile("NOPE\\X.LOG", &f), 3);
  EXPECT_EQ(env->CreateFile("C:X.LOG", &f), 15);
  EXPECT_EQ(f, kNoFile);
}

TEST_F(PosixEnvTest, FindFirstSeesEveryKindOfEntry) {
  struct Case {
    const char* pattern;
    bool found;
  };
  const Case cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", true}, {"SRV\\TBBS\\*.bbs", true},
      {"srv\\tbbs\\U?ERLOG.B?S", true}, {"SRV\\TBBS\\USERLOG.*", true},
      {"SRV\\TBBS\\*.XYZ", false},      {"SRV\\TBBS\\USERLOG.BB", false},
      {"SRV", true},                    {"SRV\\*.*", true},  // a directory
      {"SRV\\TBBS\\.H*", true},         {"EMPTY\\*.*", false},
      {"NOPE\\*.*", false},             {"C:\\*.*", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env->FindFirst(c.pattern), c.found) << c.pattern;
  }
}

TEST_F(PosixEnvTest, RenameNeverReplacesAFile) {
  dir.Write("ULOGBBS.BAK", "old backup");
  EXPECT_EQ(env->RenameFile("DATA.TXT", "ULOGBBS.BAK"), 5);
  EXPECT_EQ(env->RenameFile("DATA.TXT", "ulogbbs.bak"), 5);  // same on DOS
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), "old backup");
  EXPECT_EQ(env->RenameFile("SRV\\TBBS\\USERLOG.BBS", "SRV\\TBBS\\ULOGBBS.BAK"),
            0);
  EXPECT_EQ(dir.Read("srv/tbbs/ULOGBBS.BAK"), "lower");
  EXPECT_FALSE(dir.Exists("srv/tbbs/userlog.bbs"));
  EXPECT_EQ(env->RenameFile("NOPE.TXT", "X.TXT"), 2);
}

TEST_F(PosixEnvTest, ReplaceMovesAWholeFileOverTheOld) {
  dir.Write("srv/tbbs/ULOGBBS.NEW", "fresh");
  // The old file's spelling differs in case only: it is the one replaced,
  // and no second entry appears beside it.
  EXPECT_EQ(env->ReplaceFile("SRV\\TBBS\\ULOGBBS.NEW", "SRV\\TBBS\\USERLOG.BBS"),
            0);
  EXPECT_EQ(dir.Read("srv/tbbs/userlog.bbs"), "fresh");
  EXPECT_FALSE(dir.Exists("srv/tbbs/ULOGBBS.NEW"));
  EXPECT_FALSE(dir.Exists("srv/tbbs/USERLOG.BBS"));
  // A target that is not there is made.
  dir.Write("P.NEW", "pointers");
  EXPECT_EQ(env->ReplaceFile("P.NEW", "USERLOG.PTR"), 0);
  EXPECT_EQ(dir.Read("USERLOG.PTR"), "pointers");
  // A directory is not replaced, and a missing source is named.
  EXPECT_EQ(env->ReplaceFile("DATA.TXT", "EMPTY"), 5);
  EXPECT_EQ(dir.Read("DATA.TXT"), "upper");
  EXPECT_EQ(env->ReplaceFile("NOPE.TXT", "X.TXT"), 2);
  EXPECT_EQ(env->ReplaceFile("C:\\A.TXT", "B.TXT"), 15);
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
  ClockReading when;
  ASSERT_EQ(env->FileModified("SRV\\TBBS\\USERLOG.BBS", &when), 0);
  EXPECT_EQ(when.year, 1995);
  EXPECT_EQ(when.month, 12);
  EXPECT_EQ(when.day, 1);
  EXPECT_EQ(when.dayOfWeek, 5);  // a Friday
  EXPECT_EQ(when.hour, 22);
  EXPECT_EQ(when.minute, 7);
  EXPECT_EQ(when.second, 9);  // not rounded up by the fraction
  EXPECT_EQ(env->FileModified("NOPE.TXT", &when), 2);
  EXPECT_EQ(env->FileModified("EMPTY", &when), 5);
  EXPECT_EQ(env->FileModified("C:\\A.TXT", &when), 15);
  // A write is a change, and the time is now.
  ClockReading before = env->Now();
  FileHandle f;
  ASSERT_EQ(env->OpenFile("srv/tbbs/userlog.bbs", OpenMode::kReadWrite, &f), 0);
  uint32_t put = 0;
  ASSERT_EQ(env->WriteFile(f, reinterpret_cast<const uint8_t*>("x"), 1, &put),
            0);
  ASSERT_EQ(env->CloseFile(f), 0);
  ASSERT_EQ(env->FileModified("SRV\\TBBS\\USERLOG.BBS", &when), 0);
  EXPECT_EQ(when.year, before.year);
  EXPECT_EQ(when.day, before.day);
}

TEST_F(PosixEnvTest, EraseTakesFilesOnly) {
  EXPECT_EQ(env->EraseFile("EMPTY"), 5);
  EXPECT_EQ(env->EraseFile("SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_FALSE(dir.Exists("srv/tbbs/userlog.bbs"));
  EXPECT_EQ(env->EraseFile("SRV\\TBBS\\USERLOG.BBS"), 2);
  EXPECT_EQ(env->SyncDirectoryOf("SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(env->SyncDirectoryOf("NOPE\\USERLOG.BBS"), 3);
}

TEST_F(PosixEnvTest, HandlesMoveBytesAndRefuseWhatTheyMayNot) {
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
  // Asking the size does not move the position.
  ASSERT_EQ(env->WriteFile(f, abc, 1, &n), 0);
  ASSERT_EQ(env->FileSize(f, &size), 0);
  EXPECT_EQ(size, 9u);
  uint8_t buf[16];
  ASSERT_EQ(env->SeekFile(f, 6), 0);
  ASSERT_EQ(env->ReadFile(f, buf, sizeof buf, &n), 0);  // short at the end
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "bca");
  ASSERT_EQ(env->ReadFile(f, buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(env->SyncFile(f), 0);
  EXPECT_EQ(env->CloseFile(f), 0);
  EXPECT_EQ(env->ReadFile(f, buf, 1, &n), 6);  // closed
  EXPECT_EQ(env->CloseFile(kNoFile), 6);
  EXPECT_EQ(env->SeekFile(12345, 0), 6);

  FileHandle r, w;
  ASSERT_EQ(env->OpenFile("BYTES.DAT", OpenMode::kRead, &r), 0);
  ASSERT_EQ(env->OpenFile("BYTES.DAT", OpenMode::kWrite, &w), 0);
  EXPECT_EQ(env->WriteFile(r, abc, 3, &n), 5);
  EXPECT_EQ(env->ReadFile(w, buf, 1, &n), 5);
  ASSERT_EQ(env->WriteFile(w, abc, 1, &n), 0);  // kWrite starts at 0
  EXPECT_EQ(dir.Read("BYTES.DAT"), std::string("a\0\0\0\0abca", 9));

  // The handle table is small, as DOS's was.
  std::vector<FileHandle> open;
  uint8_t err = 0;
  while (err == 0 && open.size() < 1000) {
    err = env->OpenFile("BYTES.DAT", OpenMode::kRead, &f);
    if (err == 0) open.push_back(f);
  }
  EXPECT_EQ(err, 4);
  EXPECT_EQ(f, kNoFile);
  for (FileHandle h : open) EXPECT_EQ(env->CloseFile(h), 0);
  EXPECT_EQ(env->CloseFile(r), 0);
  EXPECT_EQ(env->CloseFile(w), 0);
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

// A new file is made only where nothing stands; a link there is refused,
// never followed, whether its target is there or not.
TEST_F(PosixEnvTest, CreateNewFileTakesOnlyAFreeName) {
  namespace fs = std::filesystem;
  dir.Write("TARGET.DAT", "kept");
  fs::create_symlink(dir.File("TARGET.DAT"), dir.File("LINK.NEW"));
  fs::create_symlink(dir.File("GONE.DAT"), dir.File("DANGLING.NEW"));
  const struct {
    std::string name;
    int result;
  } cases[] = {
      {"FRESH.NEW", 0},        {"SRV\\TBBS\\FRESH.NEW", 0},
      {"LINK.NEW", 5},         {"DANGLING.NEW", 5},
      {"TARGET.DAT", 5},       {"target.dat", 5},  // a case variant too
      {"EMPTY", 5},            {"NOPE\\FRESH.NEW", 3},
      {"SRV\\TBBS\\", 2},      {"E:\\FRESH.NEW", 15},
  };
  for (const auto& c : cases) {
    FileHandle f = kNoFile;
    EXPECT_EQ(env->CreateNewFile(c.name, &f), c.result) << c.name;
    if (c.result == 0) {
      const uint8_t b = 'n';
      uint32_t put = 0;
      EXPECT_EQ(env->WriteFile(f, &b, 1, &put), 0);
      EXPECT_EQ(env->CloseFile(f), 0);
    } else {
      EXPECT_EQ(f, kNoFile) << c.name;
    }
  }
  EXPECT_EQ(dir.Read("FRESH.NEW"), "n");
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
      {"DANGLING.TXT", 0, true}, {"DATA.TXT", 0, false},
      {"VIA", 0, true},        {"VIA\\TBBS\\USERLOG.BBS", 0, false},
      {"EMPTY", 0, false},     {"NOPE.TXT", 2, false},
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
      {"DATA.TXT", "./DATA.TXT", 0, true},
      {"DATA.TXT", "LINK.TXT", 0, true},
      {"HARD.TXT", "LINK.TXT", 0, true},
      {"SRV\\TBBS\\USERLOG.BBS", tbbs + "USERLOG.BBS", 0, true},
      {"SRV\\TBBS\\USERLOG.BBS", "EMPTY\\..\\SRV\\TBBS\\USERLOG.BBS", 0, true},
      {"SRV\\TBBS\\", tbbs, 0, true},  // directories too
      {"", ".", 0, true},
      {"DATA.TXT", "Data.txt", 0, false},  // two files here
      {"SRV\\", "EMPTY\\", 0, false},
      {"DATA.TXT", "NOPE.TXT", 2, false},
      {"NOPE.TXT", "DATA.TXT", 2, false},
  };
  for (const auto& c : cases) {
    bool same = !c.same;
    EXPECT_EQ(env->SameFile(c.a, c.b, &same), c.result) << c.a << " " << c.b;
    EXPECT_EQ(same, c.same) << c.a << " " << c.b;
  }
}

// A name with a NUL in it reaches nothing: not the file that the part
// before the NUL names, in no call at all.
TEST_F(PosixEnvTest, ANameWithANulReachesNoFile) {
  const std::string cut("DATA.TXT\0X", 10);
  const std::string bare("DATA.TXT\0", 9);
  for (const std::string& name : {cut, bare}) {
    FileHandle f = kNoFile;
    EXPECT_EQ(env->OpenFile(name, OpenMode::kRead, &f), 3);
    EXPECT_EQ(env->CreateFile(name, &f), 3);
    EXPECT_EQ(env->CreateNewFile(name, &f), 3);
    EXPECT_EQ(env->EraseFile(name), 3);
    EXPECT_EQ(env->RenameFile(name, "MOVED.TXT"), 3);
    EXPECT_EQ(env->RenameFile("data.txt", name), 3);
    EXPECT_EQ(env->ReplaceFile(name, "Data.txt"), 3);
    EXPECT_EQ(env->ReplaceFile("data.txt", name), 3);
    EXPECT_EQ(env->SyncDirectoryOf(name), 3);
    ClockReading when;
    EXPECT_EQ(env->FileModified(name, &when), 3);
    bool b = false;
    EXPECT_EQ(env->IsLink(name, &b), 3);
    EXPECT_EQ(env->SameFile(name, "DATA.TXT", &b), 3);
    EXPECT_FALSE(env->FindFirst(name));
    EXPECT_FALSE(env->NameFitsHost(name));
  }
  EXPECT_TRUE(env->NameFitsHost("A<B>|?*:\x01"));  // Windows' bytes fit here
  EXPECT_EQ(dir.Read("DATA.TXT"), "upper");
  EXPECT_EQ(dir.Read("Data.txt"), "mixed");
  EXPECT_EQ(dir.Read("data.txt"), "lower");
  EXPECT_FALSE(dir.Exists("MOVED.TXT"));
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

TEST_F(PosixEnvTest, ALockFileIsMadeWhereItIsMissingAndNothingElseIsLocked) {
  std::filesystem::create_symlink(dir.File("DATA.TXT"), dir.File("LINK.LCK"));
  struct Case {
    std::string name;
    uint8_t result;
  };
  const Case cases[] = {
      {"SRV\\TBBS\\NEW.LCK", 0},   // created
      {"NOPE\\QUELDRAN.LCK", 3},   // no directory to put it in
      {"C:\\QUELDRAN.LCK", 15},    // no such drive
      {"EMPTY", 5},                // a directory
      {"LINK.LCK", 5},             // a link would lock some other file
      {"SRV\\TBBS\\", 2},
  };
  for (const Case& c : cases) {
    FileHandle lock = 99;
    uint32_t pid = 99;
    EXPECT_EQ(env->LockFile(c.name, &lock, &pid), c.result) << c.name;
    EXPECT_EQ(pid, 0u) << c.name;
    EXPECT_EQ(lock == kNoFile, c.result != 0) << c.name;
    if (lock != kNoFile) {
      EXPECT_EQ(env->CloseFile(lock), 0);
    }
  }
  EXPECT_TRUE(dir.Exists("srv/tbbs/NEW.LCK"));
  EXPECT_EQ(dir.Read("DATA.TXT"), "upper");
}

}  // namespace
}  // namespace queldran::testing
