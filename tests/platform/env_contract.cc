#include "platform/env_contract.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/test_env.h"
#include "support/env_reading.h"
#include "support/temp_dir.h"

namespace queldran::testing {

namespace {

class TempDirFiles : public EnvFiles {
 public:
  explicit TempDirFiles(
      const std::function<std::unique_ptr<Env>(const std::string&)>& make)
      : env_(make(dir_.path())) {}

  Env& env() override { return *env_; }
  void Put(const std::string& name, const std::string& bytes) override {
    dir_.Write(name, bytes);
  }
  std::string Get(const std::string& name) override {
    return std::filesystem::is_regular_file(dir_.File(name)) ? dir_.Read(name)
                                                             : "-";
  }
  void MakeDirectory(const std::string& name) override {
    std::filesystem::create_directories(dir_.File(name));
  }

 private:
  TempDir dir_;
  std::unique_ptr<Env> env_;
};

// The inner Env's files, every call made through a TestEnv over it.
class TestEnvFiles : public EnvFiles {
 public:
  explicit TestEnvFiles(std::unique_ptr<EnvFiles> inner)
      : inner_(std::move(inner)), env_(inner_->env()) {}

  Env& env() override { return env_; }
  void Put(const std::string& name, const std::string& bytes) override {
    inner_->Put(name, bytes);
  }
  std::string Get(const std::string& name) override {
    return inner_->Get(name);
  }
  void MakeDirectory(const std::string& name) override {
    inner_->MakeDirectory(name);
  }

 private:
  std::unique_ptr<EnvFiles> inner_;
  TestEnv env_;
};

}  // namespace

std::unique_ptr<EnvFiles> FilesInTempDir(
    std::function<std::unique_ptr<Env>(const std::string& directory)> make) {
  return std::make_unique<TempDirFiles>(make);
}

std::vector<EnvKind> WithTestEnv(const EnvKind& kind) {
  EnvKind wrapped = kind;
  wrapped.name = "TestEnvOver" + kind.name;
  wrapped.make = [make = kind.make] {
    return std::make_unique<TestEnvFiles>(make());
  };
  return {kind, wrapped};
}

std::string EnvKindName(const ::testing::TestParamInfo<EnvKind>& info) {
  return info.param.name;
}

void PrintTo(const EnvKind& kind, std::ostream* os) { *os << kind.name; }

void EnvContractTest::SetUp() {
  files = GetParam().make();
  files->Put("srv/tbbs/userlog.bbs", "lower");
  files->Put("DATA.TXT", "upper");
  if (traits().directories) files->MakeDirectory("empty");
}

namespace {

// The result a case expects with directories and without them.
struct Either {
  int withDirectories;
  int flat;
  int For(const EnvTraits& t) const {
    return t.directories ? withDirectories : flat;
  }
};

std::string Error(int n) { return "error " + std::to_string(n); }

const uint8_t* Bytes(const char* text) {
  return reinterpret_cast<const uint8_t*>(text);
}

TEST_P(EnvContractTest, NamesFindTheirFilesWhateverTheCaseOfAToZ) {
  const struct {
    std::string name;
    std::string withDirectories, flat;
  } cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", "lower", "lower"},
      {"srv/Tbbs\\UserLog.Bbs", "lower", "lower"},  // both separators
      {"data.txt", "upper", "upper"},
      {"SRV\\TBBS\\NOPE.BBS", Error(2), Error(2)},
      {"USERLOG.BBS", Error(2), Error(2)},  // it is in another directory
      {"", Error(2), Error(2)},
      {"SRV\\TBBS\\", Error(2), Error(2)},  // a directory's name
      // A missing directory; without directories just a missing file.
      {"SRV\\NOPE\\USERLOG.BBS", Error(3), Error(2)},
      {"SRV", Error(5), Error(2)},  // a directory is no file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(env(), c.name),
              ByDirectories(c.withDirectories, c.flat))
        << c.name;
  }
}

// A create makes the file or cuts an existing one (of any case) to
// nothing; either way the handle starts at 0, for reading and writing.
TEST_P(EnvContractTest, CreateMakesAFileOrEmptiesTheOne) {
  const struct {
    std::string name;
    Either result;
  } cases[] = {
      {"SRV\\TBBS\\NEW.LOG", {0, 0}},
      {"SRV/TBBS/USERLOG.BBS", {0, 0}},  // the existing userlog.bbs
      {"NOPE\\X.LOG", {3, 0}},           // no directory to put it in
      {"", {2, 2}},
      {"SRV\\TBBS\\", {2, 2}},
  };
  for (const auto& c : cases) {
    FileHandle f = 99;
    ASSERT_EQ(env().CreateFile(c.name, &f), c.result.For(traits())) << c.name;
    if (c.result.For(traits()) != 0) {
      EXPECT_EQ(f, kNoFile) << c.name;
      continue;
    }
    uint64_t size = 99;
    ASSERT_EQ(env().FileSize(f, &size), 0) << c.name;
    EXPECT_EQ(size, 0u) << c.name;
    uint32_t n = 0;
    ASSERT_EQ(env().WriteFile(f, Bytes("new"), 3, &n), 0) << c.name;
    ASSERT_EQ(env().SeekFile(f, 0), 0);
    uint8_t buf[8];
    ASSERT_EQ(env().ReadFile(f, buf, sizeof buf, &n), 0) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "new") << c.name;
    EXPECT_EQ(env().CloseFile(f), 0);
  }
  EXPECT_EQ(files->Get("srv/tbbs/NEW.LOG"), "new");
  EXPECT_EQ(files->Get("srv/tbbs/userlog.bbs"), "new");
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
}

// A new file only where nothing at all stands under the name.
TEST_P(EnvContractTest, CreateNewFileTakesOnlyAFreeName) {
  const struct {
    std::string name;
    Either result;
  } cases[] = {
      {"FRESH.NEW", {0, 0}},     {"SRV\\TBBS\\FRESH.NEW", {0, 0}},
      {"DATA.TXT", {5, 5}},      {"data.txt", {5, 5}},  // a case variant
      {"EMPTY", {5, 0}},         // a directory; else a free name
      {"NOPE\\FRESH.NEW", {3, 0}},
      {"SRV\\TBBS\\", {2, 2}},   {"", {2, 2}},
  };
  for (const auto& c : cases) {
    FileHandle f = 99;
    EXPECT_EQ(env().CreateNewFile(c.name, &f), c.result.For(traits()))
        << c.name;
    if (c.result.For(traits()) == 0) {
      uint64_t size = 99;
      EXPECT_EQ(env().FileSize(f, &size), 0) << c.name;
      EXPECT_EQ(size, 0u) << c.name;
      uint32_t put = 0;
      EXPECT_EQ(env().WriteFile(f, Bytes("n"), 1, &put), 0) << c.name;
      EXPECT_EQ(env().CloseFile(f), 0) << c.name;
    } else {
      EXPECT_EQ(f, kNoFile) << c.name;
    }
  }
  EXPECT_EQ(files->Get("FRESH.NEW"), "n");
  EXPECT_EQ(files->Get("srv/tbbs/FRESH.NEW"), "n");
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
}

TEST_P(EnvContractTest, HandlesMoveBytesAndRefuseWhatTheyMayNot) {
  FileHandle f;
  ASSERT_EQ(env().CreateFile("BYTES.DAT", &f), 0);
  const uint8_t* abc = Bytes("abc");
  uint32_t n = 0;
  ASSERT_EQ(env().SeekFile(f, 5), 0);  // beyond the end
  ASSERT_EQ(env().WriteFile(f, abc, 3, &n), 0);
  EXPECT_EQ(n, 3u);
  uint64_t size = 0;
  ASSERT_EQ(env().FileSize(f, &size), 0);
  EXPECT_EQ(size, 8u);
  // Asking the size does not move the position.
  ASSERT_EQ(env().WriteFile(f, abc, 1, &n), 0);
  ASSERT_EQ(env().FileSize(f, &size), 0);
  EXPECT_EQ(size, 9u);
  uint8_t buf[16];
  ASSERT_EQ(env().SeekFile(f, 6), 0);
  ASSERT_EQ(env().ReadFile(f, buf, sizeof buf, &n), 0);  // short at the end
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "bca");
  ASSERT_EQ(env().ReadFile(f, buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 0u);
  // Truncation leaves the position where it was.
  ASSERT_EQ(env().SeekFile(f, 2), 0);
  ASSERT_EQ(env().TruncateFile(f, 6), 0);
  ASSERT_EQ(env().ReadFile(f, buf, sizeof buf, &n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n),
            std::string("\0\0\0a", 4));
  ASSERT_EQ(env().TruncateFile(f, 10), 0);  // a larger size pads with NUL
  ASSERT_EQ(env().FileSize(f, &size), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(env().SyncFile(f), 0);
  EXPECT_EQ(env().CloseFile(f), 0);
  EXPECT_EQ(env().ReadFile(f, buf, 1, &n), 6);  // closed
  EXPECT_EQ(env().CloseFile(f), 6);
  EXPECT_EQ(env().CloseFile(kNoFile), 6);
  EXPECT_EQ(env().SeekFile(12345, 0), 6);
  EXPECT_EQ(files->Get("BYTES.DAT"), std::string("\0\0\0\0\0a\0\0\0\0", 10));

  FileHandle r, w;
  ASSERT_EQ(env().OpenFile("BYTES.DAT", OpenMode::kRead, &r), 0);
  ASSERT_EQ(env().OpenFile("BYTES.DAT", OpenMode::kWrite, &w), 0);
  EXPECT_EQ(env().WriteFile(r, abc, 3, &n), 5);
  EXPECT_EQ(env().TruncateFile(r, 0), 5);
  EXPECT_EQ(env().ReadFile(w, buf, 1, &n), 5);
  // kWrite starts at 0 too: a caller that appends seeks to the end.
  ASSERT_EQ(env().WriteFile(w, abc, 1, &n), 0);
  EXPECT_EQ(env().CloseFile(w), 0);
  EXPECT_EQ(env().CloseFile(r), 0);
  EXPECT_EQ(files->Get("BYTES.DAT"), std::string("a\0\0\0\0a\0\0\0\0", 10));
}

// Handles are numbered from 5 and at most 32 are open, as under DOS; the
// lowest free one is taken again.
TEST_P(EnvContractTest, AtMostThirtyTwoFilesAreOpen) {
  std::vector<FileHandle> open;
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    FileHandle f = kNoFile;
    ASSERT_EQ(env().OpenFile("DATA.TXT", OpenMode::kRead, &f), 0) << i;
    EXPECT_EQ(f, kFirstFileHandle + i);
    open.push_back(f);
  }
  FileHandle f = 99;
  EXPECT_EQ(env().OpenFile("DATA.TXT", OpenMode::kRead, &f), 4);
  EXPECT_EQ(f, kNoFile);
  EXPECT_EQ(env().CreateFile("MORE.DAT", &f), 4);
  EXPECT_EQ(env().CloseFile(open[7]), 0);
  ASSERT_EQ(env().OpenFile("DATA.TXT", OpenMode::kRead, &f), 0);
  EXPECT_EQ(f, open[7]);
  for (FileHandle h : open) EXPECT_EQ(env().CloseFile(h), 0);
}

TEST_P(EnvContractTest, RenameNeverReplacesAFile) {
  files->Put("ULOGBBS.BAK", "old backup");
  EXPECT_EQ(env().RenameFile("DATA.TXT", "ULOGBBS.BAK"), 5);
  EXPECT_EQ(env().RenameFile("DATA.TXT", "ulogbbs.bak"), 5);  // same on DOS
  EXPECT_EQ(env().RenameFile("DATA.TXT", "data.txt"), 5);     // itself
  EXPECT_EQ(files->Get("ULOGBBS.BAK"), "old backup");
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
  EXPECT_EQ(
      env().RenameFile("SRV\\TBBS\\USERLOG.BBS", "SRV\\TBBS\\ULOGBBS.BAK"), 0);
  EXPECT_EQ(files->Get("srv/tbbs/ULOGBBS.BAK"), "lower");
  EXPECT_EQ(files->Get("srv/tbbs/userlog.bbs"), "-");
  EXPECT_EQ(env().RenameFile("NOPE.TXT", "X.TXT"), 2);
  EXPECT_EQ(env().RenameFile("SRV\\TBBS\\USERLOG.BBS", "X.TXT"), 2);
}

TEST_P(EnvContractTest, ReplaceMovesAWholeFileOverTheOld) {
  files->Put("srv/tbbs/ULOGBBS.NEW", "fresh");
  // The old file's spelling differs in case only: it is the one replaced.
  EXPECT_EQ(
      env().ReplaceFile("SRV\\TBBS\\ULOGBBS.NEW", "SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(files->Get("srv/tbbs/userlog.bbs"), "fresh");
  EXPECT_EQ(files->Get("srv/tbbs/ULOGBBS.NEW"), "-");
  // From another directory.
  files->Put("ULOGBBS.NEW", "fresher");
  EXPECT_EQ(env().ReplaceFile("ULOGBBS.NEW", "SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(files->Get("srv/tbbs/userlog.bbs"), "fresher");
  EXPECT_EQ(files->Get("ULOGBBS.NEW"), "-");
  // A target that is not there is made.
  files->Put("P.NEW", "pointers");
  EXPECT_EQ(env().ReplaceFile("P.NEW", "USERLOG.PTR"), 0);
  EXPECT_EQ(files->Get("USERLOG.PTR"), "pointers");
  EXPECT_EQ(files->Get("P.NEW"), "-");
  // A missing source is named, and nothing changes.
  EXPECT_EQ(env().ReplaceFile("NOPE.TXT", "DATA.TXT"), 2);
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
  // A directory is not replaced; without directories "EMPTY" is a free
  // name like any other.
  EXPECT_EQ(env().ReplaceFile("DATA.TXT", "EMPTY"),
            ByDirectories(5, 0));
  EXPECT_EQ(files->Get("DATA.TXT"), ByDirectories("upper", "-"));
}

TEST_P(EnvContractTest, EraseTakesFilesOnly) {
  EXPECT_EQ(env().EraseFile("EMPTY"), ByDirectories(5, 2));
  EXPECT_EQ(env().EraseFile("SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(files->Get("srv/tbbs/userlog.bbs"), "-");
  EXPECT_EQ(env().EraseFile("SRV\\TBBS\\USERLOG.BBS"), 2);
  EXPECT_EQ(env().EraseFile(""), 2);
  EXPECT_EQ(env().SyncDirectoryOf("SRV\\TBBS\\USERLOG.BBS"), 0);
  EXPECT_EQ(env().SyncDirectoryOf("USERLOG.BBS"), 0);
  EXPECT_EQ(env().SyncDirectoryOf("NOPE\\USERLOG.BBS"),
            ByDirectories(3, 0));
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
}

// Times themselves are each Env's own (the host's clock, a test's
// reading); every Env answers for files only, and only for files there.
TEST_P(EnvContractTest, FileModifiedAnswersForFilesThatAreThere) {
  FileTime when;
  EXPECT_EQ(env().FileModified("data.txt", &when), 0);
  EXPECT_LT(when.nanosecond, 1000000000u);  // a fraction of the second
  EXPECT_EQ(env().FileModified("NOPE.TXT", &when), 2);
  EXPECT_EQ(env().FileModified("EMPTY", &when), ByDirectories(5, 2));
}

// A file moved in by ReplaceFile keeps the time of its bytes, fraction and
// all: a restore that moves a backup into place must not make it look
// newer or older than it is.
TEST_P(EnvContractTest, AMovedFileKeepsItsTimeToTheFraction) {
  FileTime made, moved;
  ASSERT_EQ(env().FileModified("data.txt", &made), 0);
  ASSERT_EQ(env().ReplaceFile("data.txt", "MOVED.TXT"), 0);
  ASSERT_EQ(env().FileModified("MOVED.TXT", &moved), 0);
  EXPECT_EQ(moved.local.year, made.local.year);
  EXPECT_EQ(moved.local.day, made.local.day);
  EXPECT_EQ(moved.local.hour, made.local.hour);
  EXPECT_EQ(moved.local.minute, made.local.minute);
  EXPECT_EQ(moved.local.second, made.local.second);
  EXPECT_EQ(moved.nanosecond, made.nanosecond);
}

TEST_P(EnvContractTest, FindFirstMatchesAsDosDid) {
  files->Put("srv/tbbs/.hidden", "dot");
  files->Put("srv/tbbs/NODOT", "none");
  const struct {
    const char* pattern;
    bool found;
    bool onlyWithDirectories;
  } cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", true, false},
      {"SRV\\TBBS\\*.bbs", true, false},
      {"srv\\tbbs\\U?ERLOG.B?S", true, false},
      {"SRV\\TBBS\\USERLOG.*", true, false},
      {"SRV\\TBBS\\NODOT.*", true, false},  // ".*" takes no dot too
      {"SRV\\TBBS\\.H*", true, false},      // hidden files are found
      {"SRV\\TBBS\\*.XYZ", false, false},
      {"SRV\\TBBS\\USERLOG.BB", false, false},
      {"NOPE\\*.*", false, false},
      {"EMPTY\\*.*", false, false},
      {"", false, false},
      {"SRV\\", false, false},
      // A directory is an entry too; a flat Env has names of files only.
      {"SRV", true, true},
      {"SRV\\*.*", true, true},
  };
  for (const auto& c : cases) {
    if (c.onlyWithDirectories && !traits().directories) {
      EXPECT_FALSE(env().FindFirst(c.pattern)) << c.pattern;
    } else {
      EXPECT_EQ(env().FindFirst(c.pattern), c.found) << c.pattern;
    }
  }
}

TEST_P(EnvContractTest, IsLinkAndSameFileAskWhatANameReaches) {
  bool link = true;
  EXPECT_EQ(env().IsLink("data.txt", &link), 0);
  EXPECT_FALSE(link);
  EXPECT_EQ(env().IsLink("NOPE.TXT", &link), 2);
  link = true;
  EXPECT_EQ(env().IsLink("EMPTY", &link), ByDirectories(0, 2));
  EXPECT_FALSE(link);

  const struct {
    std::string a, b;
    Either result;
    bool same;
  } cases[] = {
      {"SRV\\TBBS\\USERLOG.BBS", "srv/tbbs/userlog.bbs", {0, 0}, true},
      {"DATA.TXT", "data.txt", {0, 0}, true},
      {"DATA.TXT", "SRV\\TBBS\\USERLOG.BBS", {0, 0}, false},
      {"DATA.TXT", "NOPE.TXT", {2, 2}, false},
      {"NOPE.TXT", "DATA.TXT", {2, 2}, false},
      // Another path to the same file; a flat Env knows no "." or "..".
      {"DATA.TXT", "./DATA.TXT", {0, 2}, true},
      {"DATA.TXT", "srv\\..\\data.txt", {0, 2}, true},
      {"SRV\\TBBS\\", "SRV\\TBBS\\..\\TBBS\\", {0, 2}, true},
      {"SRV\\", "EMPTY\\", {0, 2}, false},  // two directories
  };
  for (const auto& c : cases) {
    bool same = !c.same;
    const int result = c.result.For(traits());
    EXPECT_EQ(env().SameFile(c.a, c.b, &same), result) << c.a << " " << c.b;
    EXPECT_EQ(same, result == 0 && c.same) << c.a << " " << c.b;
  }
}

// A report tells a directory from a file that will not open by asking
// both: only a directory's time is refused (5) while the name with a
// separator after it reaches the same directory.
TEST_P(EnvContractTest, ADirectoryIsToldFromAFile) {
  const struct {
    const char* name;
    bool directory;
  } cases[] = {
      {"EMPTY", true},       {"srv\\TBBS", true},  {"DATA.TXT", false},
      {"SRV\\TBBS\\USERLOG.BBS", false}, {"NOPE", false},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    FileTime when;
    const int modified = env().FileModified(name, &when);
    bool same = false;
    const bool reached = env().SameFile(name, name + "\\", &same) == 0 && same;
    EXPECT_EQ(modified == 5 && reached, c.directory && traits().directories)
        << c.name;
  }
}

// The working directory is an absolute name of the host, and a relative
// name is a name in it.
TEST_P(EnvContractTest, WorkingDirectoryIsWhereRelativeNamesStart) {
  std::string directory;
  ASSERT_EQ(env().WorkingDirectory(&directory), 0);
  ASSERT_FALSE(directory.empty());
  if (!traits().directories) return;
  EXPECT_FALSE(directory.back() == '/' || directory.back() == '\\')
      << directory;
  const bool absolute =
      IsDosSeparator(directory[0]) || HasDriveLetter(directory);
  EXPECT_TRUE(absolute) << directory;
  bool same = false;
  EXPECT_EQ(env().SameFile(directory + "\\DATA.TXT", "DATA.TXT", &same), 0)
      << directory;
  EXPECT_TRUE(same) << directory;
}

// A name with a NUL in it reaches nothing: not the file that the part
// before the NUL names, in no call at all.
TEST_P(EnvContractTest, ANameWithANulReachesNoFile) {
  const std::string cut("DATA.TXT\0X", 10);
  const std::string bare("DATA.TXT\0", 9);
  for (const std::string& name : {cut, bare}) {
    FileHandle f = kNoFile;
    EXPECT_EQ(env().OpenFile(name, OpenMode::kRead, &f), 3);
    EXPECT_EQ(env().CreateFile(name, &f), 3);
    EXPECT_EQ(env().CreateNewFile(name, &f), 3);
    EXPECT_EQ(f, kNoFile);
    EXPECT_EQ(env().EraseFile(name), 3);
    EXPECT_EQ(env().RenameFile(name, "MOVED.TXT"), 3);
    EXPECT_EQ(env().RenameFile("data.txt", name), 3);
    EXPECT_EQ(env().ReplaceFile(name, "MOVED.TXT"), 3);
    EXPECT_EQ(env().ReplaceFile("data.txt", name), 3);
    EXPECT_EQ(env().SyncDirectoryOf(name), 3);
    FileTime when;
    EXPECT_EQ(env().FileModified(name, &when), 3);
    bool b = false;
    EXPECT_EQ(env().IsLink(name, &b), 3);
    EXPECT_EQ(env().SameFile(name, "DATA.TXT", &b), 3);
    EXPECT_EQ(env().SameFile("DATA.TXT", name, &b), 3);
    EXPECT_FALSE(env().FindFirst(name));
    EXPECT_FALSE(env().NameFitsHost(name));
    uint32_t holder = 99;
    EXPECT_EQ(env().LockFile(name, &f, &holder), 3);
  }
  EXPECT_TRUE(env().NameFitsHost("SRV\\TBBS\\USERLOG.BBS"));
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
  EXPECT_EQ(files->Get("MOVED.TXT"), "-");
}

// A lock file is made where it is missing and never truncated; the lock
// goes with the handle's close.
TEST_P(EnvContractTest, ALockIsMadeWhereMissingAndGoesWithItsHandle) {
  files->Put("srv/tbbs/QUELDRAN.LCK", "kept");
  FileHandle first = 99, second = 99;
  uint32_t holder = 99;
  ASSERT_EQ(env().LockFile("SRV\\TBBS\\QUELDRAN.LCK", &first, &holder), 0);
  EXPECT_EQ(holder, 0u);
  const uint8_t again =
      env().LockFile("srv\\tbbs\\queldran.lck", &second, &holder);
  if (traits().locksPerHandle) {
    EXPECT_EQ(again, 33);
    EXPECT_EQ(second, kNoFile);
  } else {
    ASSERT_EQ(again, 0);  // the process holds it already
    EXPECT_EQ(env().CloseFile(second), 0);
  }
  EXPECT_EQ(holder, 0u);  // no other process to name
  // Plain opens of the locked file, and locks of other files, are not
  // held up.
  FileHandle plain = kNoFile, other = kNoFile;
  ASSERT_EQ(env().OpenFile("SRV\\TBBS\\QUELDRAN.LCK", OpenMode::kRead, &plain),
            0);
  EXPECT_EQ(env().CloseFile(plain), 0);
  ASSERT_EQ(env().LockFile("OTHER.LCK", &other, &holder), 0);
  EXPECT_EQ(env().CloseFile(other), 0);
  EXPECT_EQ(env().CloseFile(first), 0);
  ASSERT_EQ(env().LockFile("SRV\\TBBS\\QUELDRAN.LCK", &second, &holder), 0);
  EXPECT_EQ(env().CloseFile(second), 0);
  EXPECT_EQ(files->Get("srv/tbbs/QUELDRAN.LCK"), "kept");

  const struct {
    std::string name;
    Either result;
  } cases[] = {
      {"SRV\\TBBS\\NEW.LCK", {0, 0}},   // made
      {"NOPE\\QUELDRAN.LCK", {3, 0}},   // no directory to put it in
      {"EMPTY", {5, 0}},                // a directory
      {"SRV\\TBBS\\", {2, 2}},
      {"", {2, 2}},
  };
  for (const auto& c : cases) {
    FileHandle lock = 99;
    holder = 99;
    EXPECT_EQ(env().LockFile(c.name, &lock, &holder), c.result.For(traits()))
        << c.name;
    EXPECT_EQ(holder, 0u) << c.name;
    EXPECT_EQ(lock == kNoFile, c.result.For(traits()) != 0) << c.name;
    if (lock != kNoFile) {
      EXPECT_EQ(env().CloseFile(lock), 0) << c.name;
    }
  }
  EXPECT_EQ(files->Get("srv/tbbs/NEW.LCK"), "");
  EXPECT_EQ(files->Get("DATA.TXT"), "upper");
}

}  // namespace
}  // namespace queldran::testing
