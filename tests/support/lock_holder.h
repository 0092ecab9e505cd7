// Another process that holds a lock of the Env (Env::LockFile), for the
// tests of what a second program on the same board gets.  The lock is
// taken in a child process, so it is a lock of another process in every
// sense the host knows: the child holds it until it is told to let go, is
// killed, or the holder object goes away.
#ifndef QUELDRAN_TESTS_SUPPORT_LOCK_HOLDER_H_
#define QUELDRAN_TESTS_SUPPORT_LOCK_HOLDER_H_

#ifndef _WIN32

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace queldran::testing {

class LockHolder {
 public:
  LockHolder() = default;
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Starts the child, which takes the lock of `name` (a DOS name, relative
  // to `directory`); answers what its LockFile answered (0: it holds the
  // lock now), or 255 when the child could not be started.
  uint8_t Start(const std::string& directory, const std::string& name);
  pid_t pid() const { return pid_; }
  // The child closes its handle and waits on; returns once it has.
  void Release();
  // SIGKILL, and the child reaped: the way a killed run goes.
  void Kill();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace queldran::testing

#endif  // _WIN32

#endif  // QUELDRAN_TESTS_SUPPORT_LOCK_HOLDER_H_
