/*
 * Checks DosErrorFromErrno against a table pairing errno values with the DOS numbers expected,
 * several host errors sharing one number.
 */
#include "platform/io_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace queldran {
namespace {

TEST(DosErrorFromErrnoTest, MapsEachHostErrorOntoItsDosNumber) {
  struct Case {
    int err;
    uint8_t dos;
  };
  const Case cases[] = {
      {0, 0},         {ENOENT, 2},  {ENOTDIR, 3},  {EMFILE, 4},
      {ENFILE, 4},    {EACCES, 5},  {EPERM, 5},    {EROFS, 5},
      {EISDIR, 5},    {EEXIST, 5},  {EBADF, 6},    {EXDEV, 17},
      {ENOSPC, 101},  {EIO, 162},   {EINVAL, 162}, {ENAMETOOLONG, 162},
#ifdef EDQUOT
      {EDQUOT, 101},
#endif
  };
  // EXPECT_EQ lets the loop run on, so one run reports each wrong pair.
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
  }
}

}  // namespace
}  // namespace queldran
