/*
 * Forks a child that takes a lock and keeps it, and steers it over two pipes. The child first
 * sends the result of LockFile as one byte, then answers each command byte with one byte, so the
 * parent knows a step is finished before it goes on. The child ends when killed or when its
 * command pipe closes.
 */
#include "support/lock_holder.h"

#ifndef _WIN32

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "platform/posix/posix_env.h"

namespace queldran::testing {

namespace {

// False means end of file or an error; an interrupted read is tried again.
bool ReadByte(int fd, uint8_t* byte) {
  ssize_t r;
  do {
    r = read(fd, byte, 1);
  } while (r < 0 && errno == EINTR);
  return r == 1;
}

void WriteByte(int fd, uint8_t byte) {
  ssize_t r;
  do {
    r = write(fd, &byte, 1);
  } while (r < 0 && errno == EINTR);
}

// The child's whole life: take the lock, say how it went, then obey.
[[noreturn]] void HoldLock(const std::string& directory,
                           const std::string& name, int commands, int answers) {
  std::unique_ptr<Env> env = NewPosixEnv(directory);
  FileHandle lock = kNoFile;
  uint32_t holder = 0;
  WriteByte(answers, env->LockFile(name, &lock, &holder));
  uint8_t command = 0;
  // Ends once the parent's end of the command pipe is closed.
  while (ReadByte(commands, &command)) {
    if (command == 'r' && lock != kNoFile) {
      env->CloseFile(lock);
      lock = kNoFile;
    }
    WriteByte(answers, 'k');
  }
  // Leaves without running the exit handlers and destructors the child inherited from the test
  // process.
  _exit(0);
}

}  // namespace

LockHolder::~LockHolder() { Kill(); }

// Call it only while no child is held: it overwrites pid_ and both descriptors.
uint8_t LockHolder::Start(const std::string& directory,
                          const std::string& name) {
  int down[2], up[2];
  // Close-on-exec keeps other programs the test starts from inheriting a pipe end, which would
  // delay end of file.
  if (pipe2(down, O_CLOEXEC) != 0) return 255;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return 255;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Otherwise the child's own copy of the write end would keep its command loop from ever seeing
    // end of file.
    close(down[1]);
    close(up[0]);
    HoldLock(directory, name, down[0], up[1]);
  }
  close(down[0]);
  // With this copy closed, a child that dies before answering gives end of file here instead of
  // blocking the read below.
  close(up[1]);
  toChild_ = down[1];
  fromChild_ = up[0];
  uint8_t result = 255;
  if (pid_ < 0 || !ReadByte(fromChild_, &result)) {
    Kill();
    return 255;
  }
  return result;
}

void LockHolder::Release() {
  if (pid_ <= 0) return;
  WriteByte(toChild_, 'r');
  uint8_t done = 0;
  ReadByte(fromChild_, &done);
}

void LockHolder::Kill() {
  // The guard matters: kill() with -1 addresses every process the caller may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    // Once the child is reaped it is gone, and its locks with it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Resetting everything makes a second call harmless, such as the destructor's after an explicit
  // Kill.
  pid_ = -1;
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  toChild_ = fromChild_ = -1;
}

}  // namespace queldran::testing

#endif  // _WIN32
