// CrashEnv: what the disk holds after a power cut, file bytes as of their
// last sync (or some of their later pages), names as of their directory's.
#include "platform/crash_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/env_contract.h"
#include "platform/io_errors.h"

namespace queldran::testing {
namespace {

// The files as the run sees them, put in as synced.
class CrashEnvFiles : public EnvFiles {
 public:
  Env& env() override { return env_; }
  void Put(const std::string& name, const std::string& bytes) override {
    env_.PutFile(name, bytes);
  }
  // Reads the live state, not what a cut would leave. The "-" tells a missing file from an empty
  // one.
  std::string Get(const std::string& name) override {
    return env_.Live().HasFile(name) ? env_.Live().GetFile(name) : "-";
  }
  void MakeDirectory(const std::string&) override {
    ADD_FAILURE() << "CrashEnv has no directories";
  }

 private:
  CrashEnv env_;
};

// Over a MemEnv: no directories.
INSTANTIATE_TEST_SUITE_P(
    Crash, EnvContractTest,
    ::testing::ValuesIn(WithTestEnv(
        {"CrashEnv", {.directories = false},
         [] { return std::make_unique<CrashEnvFiles>(); }})),
    EnvKindName);

// Pages of 4 bytes, so a few bytes make several pages.
constexpr uint32_t kPage = 4;

// Writes at an absolute offset and leaves the bytes unsynced. A failed ASSERT returns from this
// helper only, so the calling case runs on with the failure recorded.
void Write(Env& env, FileHandle f, uint32_t at, const std::string& bytes) {
  uint32_t put = 0;
  ASSERT_EQ(env.SeekFile(f, at), kIoOk);
  ASSERT_EQ(env.WriteFile(f, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), &put),
            kIoOk);
  ASSERT_EQ(put, bytes.size());
}

// EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that returns a
// value.
FileHandle Open(Env& env, const std::string& name) {
  FileHandle f = kNoFile;
  EXPECT_EQ(env.OpenFile(name, OpenMode::kReadWrite, &f), kIoOk);
  return f;
}

// On a name that exists this cuts the file to nothing, which one of the cases below relies on.
FileHandle Create(Env& env, const std::string& name) {
  FileHandle f = kNoFile;
  EXPECT_EQ(env.CreateFile(name, &f), kIoOk);
  return f;
}

// A file's bytes in a crash state; "-" when it has no name there.
std::string Disk(CrashEnv& env, const CrashEnv::Cut& cut,
                 const std::string& name) {
  // The crash state is a separate MemEnv, so looking at it leaves the running environment as it
  // was.
  MemEnv disk = env.CrashState(cut);
  return disk.FindFirst(name) ? disk.GetFile(name) : "-";
}

// With kPage these are pages 0 to 2, so a write at offset 12 begins page 3.
const std::string kOld = "AAAABBBBCCCC";  // three pages, on the disk

TEST(CrashEnvTest, TheDiskHoldsWhatWasSyncedAndSomeLaterPages) {
  // A default Cut is the harshest one: no page and no name change later than the last sync
  // survives.
  CrashEnv::Cut none, all, keptNames;
  all.allPages = true;
  all.namesKept = true;
  keptNames.namesKept = true;
  // Keeps one unsynced page and loses the others. The page number is captured by value because the
  // predicate is called after this lambda has returned.
  auto only = [](uint32_t page) {
    CrashEnv::Cut cut;
    cut.pages = [page](const std::string&, uint32_t p) { return p == page; };
    return cut;
  };
  auto allBut = [](uint32_t page) {
    CrashEnv::Cut cut;
    cut.pages = [page](const std::string&, uint32_t p) { return p != page; };
    return cut;
  };
  // One page of zero bytes, which is how a page reads when the file's size covers it but its data
  // never arrived.
  const std::string z(4, '\0');
  // Each row runs its steps on a disk holding a synced F, then compares the file `name` after
  // `cut` with `disk`, where "-" means that the name is gone.
  const struct {
    const char* what;
    std::function<void(CrashEnv&)> run;
    const char* name;
    CrashEnv::Cut cut;
    std::string disk;
  } cases[] = {
      {"untouched", [](CrashEnv&) {}, "F", none, kOld},
      {"an unsynced append is lost", [](CrashEnv& e) {
         Write(e, Open(e, "F"), 12, "DDDDEEEE");
       }, "F", none, kOld},
      {"... or arrives whole", [](CrashEnv& e) {
         Write(e, Open(e, "F"), 12, "DDDDEEEE");
       }, "F", all, kOld + "DDDDEEEE"},
      {"... or its later page alone, after a hole", [](CrashEnv& e) {
         // The eight bytes at 12 fill pages 3 and 4. Keeping page 4 alone puts EEEE at offset 16
         // and leaves zeros at 12 to 15.
         Write(e, Open(e, "F"), 12, "DDDDEEEE");
       }, "F", only(4), kOld + z + "EEEE"},
      {"... or only its size, without its data", [](CrashEnv& e) {
         // No page has the number 99, so both new pages are lost, yet the file still grows from 12
         // to 20 bytes.
         Write(e, Open(e, "F"), 12, "DDDDEEEE");
       }, "F", only(99), kOld + z + z},
      {"an unsynced overwrite loses a page to the old bytes",
       [](CrashEnv& e) { Write(e, Open(e, "F"), 0, "aaaabbbbcccc"); }, "F",
       allBut(1), "aaaaBBBBcccc"},
      {"a synced write stays", [](CrashEnv& e) {
         FileHandle f = Open(e, "F");
         Write(e, f, 12, "DD");
         ASSERT_EQ(e.SyncFile(f), kIoOk);
         // Falls in page 3 like the synced DD before it. The cut takes back these two bytes only,
         // so the file ends at 14 bytes.
         Write(e, f, 14, "EE");
       }, "F", none, kOld + "DD"},
      {"a file cut to nothing unsynced comes back", [](CrashEnv& e) {
         Create(e, "F");
       }, "F", none, kOld},
      {"a new file without its directory synced has no name",
       [](CrashEnv& e) {
         FileHandle f = Create(e, "G");
         Write(e, f, 0, "gg");
         // Syncing the file makes its bytes durable but not its name, which needs SyncDirectoryOf.
         ASSERT_EQ(e.SyncFile(f), kIoOk);
       }, "G", none, "-"},
      {"... unless the directory change arrived", [](CrashEnv& e) {
         FileHandle f = Create(e, "G");
         Write(e, f, 0, "gg");
         ASSERT_EQ(e.SyncFile(f), kIoOk);
       }, "G", keptNames, "gg"},
      {"... and is empty when only its name arrived", [](CrashEnv& e) {
         // The reverse of the row above: the name survives, but the bytes were never synced, so
         // the file is there with length 0.
         Write(e, Create(e, "G"), 0, "gg");
       }, "G", keptNames, ""},
      {"a new file with both synced stays", [](CrashEnv& e) {
         FileHandle f = Create(e, "DIR\\G");
         Write(e, f, 0, "gg");
         ASSERT_EQ(e.SyncFile(f), kIoOk);
         // Spelled in the other case and with the other slash on purpose: it must still count as
         // the directory of DIR\G.
         ASSERT_EQ(e.SyncDirectoryOf("dir/g"), kIoOk);
       }, "DIR\\G", none, "gg"},
      {"another directory's sync does not count", [](CrashEnv& e) {
         FileHandle f = Create(e, "DIR\\G");
         ASSERT_EQ(e.SyncFile(f), kIoOk);
         ASSERT_EQ(e.SyncDirectoryOf("G"), kIoOk);
       }, "DIR\\G", none, "-"},
      {"an unsynced replace is undone", [](CrashEnv& e) {
         FileHandle f = Create(e, "G");
         Write(e, f, 0, "gg");
         ASSERT_EQ(e.SyncFile(f), kIoOk);
         ASSERT_EQ(e.CloseFile(f), kIoOk);
         // The replace changes names only, so without a directory sync F leads to its old bytes
         // again, although the new ones were synced.
         ASSERT_EQ(e.ReplaceFile("G", "F"), kIoOk);
       }, "F", none, kOld},
      {"a synced replace stays", [](CrashEnv& e) {
         FileHandle f = Create(e, "G");
         Write(e, f, 0, "gg");
         ASSERT_EQ(e.SyncFile(f), kIoOk);
         ASSERT_EQ(e.CloseFile(f), kIoOk);
         ASSERT_EQ(e.ReplaceFile("G", "F"), kIoOk);
         ASSERT_EQ(e.SyncDirectoryOf("F"), kIoOk);
       }, "F", none, "gg"},
      {"... but not bytes that were never synced", [](CrashEnv& e) {
         // No SyncFile before the replace. The directory sync then makes the new F durable without
         // its bytes, and the old contents are lost as well: F ends up empty.
         Write(e, Create(e, "G"), 0, "gg");
         ASSERT_EQ(e.ReplaceFile("G", "F"), kIoOk);
         ASSERT_EQ(e.SyncDirectoryOf("F"), kIoOk);
       }, "F", none, ""},
      {"an unsynced erase is undone", [](CrashEnv& e) {
         ASSERT_EQ(e.EraseFile("f"), kIoOk);
       }, "F", none, kOld},
      {"a synced erase stays", [](CrashEnv& e) {
         ASSERT_EQ(e.EraseFile("f"), kIoOk);
         ASSERT_EQ(e.SyncDirectoryOf("f"), kIoOk);
       }, "F", none, "-"},
      {"an unsynced rename is undone", [](CrashEnv& e) {
         ASSERT_EQ(e.RenameFile("F", "H"), kIoOk);
       }, "F", none, kOld},
      {"... and the new name stays with it", [](CrashEnv& e) {
         ASSERT_EQ(e.RenameFile("F", "H"), kIoOk);
         // The renamed file brings its synced bytes along. Only page 0 is written, so it becomes
         // hhAA and the other two pages stay.
         Write(e, Open(e, "H"), 0, "hh");
       }, "H", all, "hhAABBBBCCCC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh environment for each row, so that no unsynced change or open file carries over to
    // the next.
    CrashEnv env(kPage);
    env.PutFile("F", kOld);
    c.run(env);
    EXPECT_EQ(Disk(env, c.cut, c.name), c.disk);
  }
}

TEST(CrashEnvTest, ListsThePagesACutMayLose) {
  CrashEnv env(kPage);
  env.PutFile("F", kOld);
  env.PutFile("QUIET", "q");
  FileHandle f = Open(env, "F");
  Write(env, f, 4, "bbbb");
  // Five bytes from 12 reach offset 16, so page 4 counts as unsynced although only one byte of it
  // is written.
  Write(env, f, 12, "DDDDE");
  Write(env, Create(env, "NEW"), 0, "n");
  using Pages = std::map<std::string, std::vector<uint32_t>>;
  // Page 2 was not written and QUIET has no change since it was put in, so neither is listed. NEW
  // appears only with true, as its name is itself unsynced.
  EXPECT_EQ(env.UnsyncedPages(false), (Pages{{"F", {1, 3, 4}}}));
  EXPECT_EQ(env.UnsyncedPages(true), (Pages{{"F", {1, 3, 4}}, {"NEW", {0}}}));
  // The run sees its own writes at once, synced or not.
  EXPECT_EQ(env.Live().GetFile("F"), "AAAAbbbbCCCCDDDDE");
}

}  // namespace
}  // namespace queldran::testing
