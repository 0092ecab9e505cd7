// Reading a file back through an Env, for the tests of the Envs
// themselves: what a name finds is best compared as its content or the
// DOS error number that opening it gave.
#ifndef QUELDRAN_TESTS_SUPPORT_ENV_READING_H_
#define QUELDRAN_TESTS_SUPPORT_ENV_READING_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace queldran::testing {

// The content of `name` (up to 64 bytes) as the Env reads it, or "error N".
inline std::string ReadAll(Env& env, const std::string& name) {
  FileHandle f;
  if (uint8_t err = env.OpenFile(name, OpenMode::kReadWrite, &f)) {
    return "error " + std::to_string(err);
  }
  uint8_t buf[64];
  uint32_t got = 0;
  EXPECT_EQ(env.ReadFile(f, buf, sizeof buf, &got), 0);
  EXPECT_EQ(env.CloseFile(f), 0);
  return std::string(reinterpret_cast<char*>(buf), got);
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_SUPPORT_ENV_READING_H_
