// `cmake --install` of this build into a scratch prefix: every file the
// README promises lands where it says, and the README's own install step
// builds what it installs (after the demo only queldran is built).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

std::string ReadReadme() {
  std::ifstream in(std::string(QUELDRAN_SOURCE_DIR) + "/README.md", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(InstallTest, PutsEveryPromisedFileUnderThePrefix) {
  TempDir dir;
  std::string output;
  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_CMAKE_COMMAND + "' --install '" +
                      QUELDRAN_BUILD_DIR + "' --prefix '" + dir.File("usr") + "'",
                  &output),
            0)
      << output;
  const std::string readme = ReadReadme();
  // Each installed file, and the words the README names it by.
  const struct {
    const char* path;
    const char* inReadme;
  } kInstalled[] = {
      {"usr/bin/queldran", "`queldran`"},
      {"usr/bin/queldran-tool", "`queldran-tool`"},
      {"usr/share/man/man1/queldran.1", "`queldran.1`"},
      {"usr/share/man/man1/queldran-tool.1", "`queldran-tool.1`"},
      {"usr/share/queldran/sample/QUELDRAN.CFG", "`share/queldran/sample`"},
      {"usr/share/queldran/sample/USERLOG.BBS", "`share/queldran/sample`"},
      {"usr/share/queldran/sample/USERLOG.PTR", "`share/queldran/sample`"},
      {"usr/share/queldran/sample/USERLOG.DBF", "`share/queldran/sample`"},
      {"usr/share/doc/queldran/README.md", "`share/doc/queldran`"},
  };
  const std::string installStep = readme.substr(0, readme.find("## For sysops"));
  for (const auto& f : kInstalled) {
    EXPECT_TRUE(dir.Exists(f.path)) << f.path << "\n" << output;
    EXPECT_NE(installStep.find(f.inReadme), std::string::npos) << f.inReadme;
  }
  EXPECT_EQ(dir.Read("usr/share/doc/queldran/README.md"), readme);
}

TEST(InstallTest, ReadmeInstallStepBuildsFirst) {
  const std::string readme = ReadReadme();
  EXPECT_NE(readme.find("cmake --build build && cmake --install build"), std::string::npos);
}

}  // namespace
}  // namespace queldran::testing
