// The promises of env.h, as one suite that runs over every Env: each Env's
// own test file instantiates it with its Env (and a TestEnv over that Env),
// so that the program meets the same files however they are kept.
//
//   INSTANTIATE_TEST_SUITE_P(Posix, EnvContractTest,
//                            ::testing::ValuesIn(WithTestEnv(kind)),
//                            EnvKindName);
//
// What stays in an Env's own file is what only that Env does: drive
// letters, links, case variants side by side, its host's error numbers.
#ifndef QUELDRAN_TESTS_PLATFORM_ENV_CONTRACT_H_
#define QUELDRAN_TESTS_PLATFORM_ENV_CONTRACT_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran::testing {

// Where Envs rightly differ.  A case that depends on one of these says what
// each kind of Env does, so every case runs on every Env.
struct EnvTraits {
  // Names have directories: a missing one is error 3, a directory is no
  // file (5).  Without them a name is one flat key, a file or nothing.
  bool directories = true;
  // A second LockFile of a file that this process holds is refused (33).
  // A lock that belongs to the process (POSIX fcntl) grants it again.
  bool locksPerHandle = true;
};

// An Env under test with its files, which the test lays down and reads back
// beside the Env, as another program would.  Names given here are the
// files' own spellings with "/" between components.
class EnvFiles {
 public:
  virtual ~EnvFiles() = default;
  virtual Env& env() = 0;
  virtual void Put(const std::string& name, const std::string& bytes) = 0;
  // The file's bytes, or "-" when no file stands under the name.
  virtual std::string Get(const std::string& name) = 0;
  // An empty directory; made only where the Env has directories.
  virtual void MakeDirectory(const std::string& name) = 0;
};

struct EnvKind {
  std::string name;  // a test name's last part: letters and digits
  EnvTraits traits;
  std::function<std::unique_ptr<EnvFiles>()> make;
};

// The files in a fresh temporary directory, reached through the Env that
// `make` gives for it (relative names start in the directory).
std::unique_ptr<EnvFiles> FilesInTempDir(
    std::function<std::unique_ptr<Env>(const std::string& directory)> make);

// `kind`, and a TestEnv over the same kind of Env: the wrapper that every
// other test runs under must keep each promise of what it wraps.
std::vector<EnvKind> WithTestEnv(const EnvKind& kind);

std::string EnvKindName(const ::testing::TestParamInfo<EnvKind>& info);
void PrintTo(const EnvKind& kind, std::ostream* os);

class EnvContractTest : public ::testing::TestWithParam<EnvKind> {
 protected:
  void SetUp() override;

  const EnvTraits& traits() const { return GetParam().traits; }
  // What a case expects on an Env with directories, and on a flat one.
  template <typename T>
  T ByDirectories(T withDirectories, T flat) const {
    return traits().directories ? withDirectories : flat;
  }
  Env& env() { return files->env(); }

  std::unique_ptr<EnvFiles> files;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_PLATFORM_ENV_CONTRACT_H_
