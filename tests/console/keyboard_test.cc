// The keyboard abort: Ctrl-C and Esc end the run with exit code 9, other
// keys are taken one per poll and ignored, and at a debug pause only Enter
// goes on.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/screen.h"
#include "driver/driver.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/test_env.h"
#include "report/fatal.h"
#include "text/run_end.h"
#include "support/temp_dir.h"

namespace queldran {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() : env_(dir_.path()), rs_(std::make_unique<RunState>(env_)) {
    env_.SetTerminal(true);
    SetDefaults(rs());
    DrawScreen(rs().Con());
  }

  RunState& rs() { return *rs_; }

  // The exit code the call ended the run with; -1 when it returned.
  template <typename Call>
  int ExitCodeOf(Call call) {
    try {
      RunReported(rs(), call);
    } catch (const RunEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  std::string StatusRow(int row) {
    std::string s;
    for (int column = 7; column <= 74; ++column) {
      s += static_cast<char>(rs().console.image.cells[row - 1][column - 1].ch);
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  queldran::testing::TempDir dir_;
  TestEnv env_;
  std::unique_ptr<RunState> rs_;
};

TEST_F(KeyboardTest, PollWithoutAKeyReturnsAtOnce) {
  EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), -1);
  EXPECT_EQ(env_.KeyPolls(), 1);
}

TEST_F(KeyboardTest, PollTakesOneKeyAndAbortsOnlyForCtrlCAndEsc) {
  struct Case {
    char key;
    int exitCode;
  };
  const Case cases[] = {{'\x1b', 9}, {'\x03', 9}, {'a', -1}, {'\r', -1},
                        {'\0', -1},  {'\x48', -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << int{c.key});
    rs().Aborting = false;
    env_.QueueKeys(std::string(1, c.key) + "z");
    EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), c.exitCode);
    EXPECT_EQ(env_.ReadKey(), 'z');  // exactly one code was taken
  }
}

TEST_F(KeyboardTest, AbortShowsItsTextWithoutTheErrorPrefix) {
  env_.QueueKeys("\x1b");
  EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), 9);
  EXPECT_EQ(StatusRow(24), "Abort requested by user......");
}

TEST_F(KeyboardTest, LetterThenEscAbortsAtTheSecondPoll) {
  env_.QueueKeys("q\x1b");
  EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), -1);
  EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), 9);
}

TEST_F(KeyboardTest, ExtendedKeyIsTakenOneCodePerPoll) {
  // Esc's scan code (1) after the 0 of an extended key is no Esc.
  env_.QueueKeys(std::string("\0\x01", 2));
  EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), -1);
  EXPECT_EQ(ExitCodeOf([&] { PollAbortKey(rs().Con()); }), -1);
}

TEST_F(KeyboardTest, PauseGoesOnOnlyWithEnter) {
  // Letters, digits, cursor and function keys, and extended keys whose scan
  // code equals 3, 13 or 27, all before the Enter.
  env_.QueueKeys(std::string("a7\0\x48\0\x3b\0\x86\0\x03\0\x0d\0\x1b\r!", 16));
  EXPECT_EQ(ExitCodeOf([&] { WaitForEnter(rs().Con()); }), -1);
  EXPECT_EQ(env_.ReadKey(), '!');
}

TEST_F(KeyboardTest, PauseEndsTheRunForCtrlCEscOrTheEndOfInput) {
  const std::string keys[] = {"x\x03", "x\x1b", "x"};
  for (const std::string& k : keys) {
    SCOPED_TRACE(::testing::Message() << "keys of length " << k.size());
    rs().Aborting = false;
    env_.QueueKeys(k);
    EXPECT_EQ(ExitCodeOf([&] { WaitForEnter(rs().Con()); }), 9);
  }
}

TEST_F(KeyboardTest, PauseShowsTheScreenBeforeWaiting) {
  env_.QueueKeys("\r");
  const int before = env_.ForcedPresents();
  WaitForEnter(rs().Con());
  EXPECT_EQ(env_.ForcedPresents(), before + 1);
}

TEST_F(KeyboardTest, ExtendedKeysBecomeCodesAbove127) {
  // After each extended key an "A": a key that is thrown away makes
  // ReadKeyCode return the "A" instead.
  struct Case {
    int scan;
    int code;
  };
  const Case cases[] = {
      {14, 'A'},  {15, 143},  {25, 153},  {26, 'A'},  {29, 'A'},
      {30, 158},  {38, 166},  {39, 'A'},  {43, 'A'},  {44, 172},
      {50, 178},  {51, 'A'},  {58, 'A'},  {59, 187},  {68, 196},
      {69, 'A'},  {70, 'A'},  {71, 199},  {73, 201},  {74, 'A'},
      {75, 203},  {76, 'A'},  {77, 205},  {78, 'A'},  {79, 207},
      {127, 255}, {128, 134}, {140, 146}, {141, 'A'}, {255, 'A'},
      {0, 'A'},   {1, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scan code " << c.scan);
    env_.QueueKeys(std::string(1, '\0') + static_cast<char>(c.scan) + "A");
    EXPECT_EQ(ReadKeyCode(rs().Con()), c.code);
    while (env_.ReadKey() != kNoMoreKeys) {
    }
  }
}

TEST_F(KeyboardTest, OrdinaryKeysAndTheEndOfInput) {
  env_.QueueKeys(std::string("\x1b\x03\r\xff", 4));
  EXPECT_EQ(ReadKeyCode(rs().Con()), 27);
  EXPECT_EQ(ReadKeyCode(rs().Con()), 3);
  EXPECT_EQ(ReadKeyCode(rs().Con()), 13);
  EXPECT_EQ(ReadKeyCode(rs().Con()), 255);
  EXPECT_EQ(ReadKeyCode(rs().Con()), kNoMoreKeys);
  env_.QueueKeys(std::string(1, '\0'));
  EXPECT_EQ(ReadKeyCode(rs().Con()), kNoMoreKeys);
}

}  // namespace
}  // namespace queldran
