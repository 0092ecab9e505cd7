/*
 * Checks how a Windows console key event becomes the byte codes a BIOS keyboard read would give.
 * Each table row builds an event with Key, passes it through KeyCodesOfEvent by way of Codes, and
 * compares the whole list, so a missing, extra or misordered code fails.
 */
#include "platform/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace queldran::testing {
namespace {

KEY_EVENT_RECORD Key(WORD vk, wchar_t ch, DWORD state = 0, bool down = true,
                     WORD repeat = 1) {
  // Zeroes the fields not set below, wVirtualScanCode among them, so the 59 expected for F1 has to
  // come from the virtual key code.
  KEY_EVENT_RECORD k{};
  k.bKeyDown = down;
  k.wRepeatCount = repeat;
  k.wVirtualKeyCode = vk;
  k.uChar.UnicodeChar = ch;
  k.dwControlKeyState = state;
  return k;
}

std::vector<int> Codes(const KEY_EVENT_RECORD& k) {
  // A fresh queue for each event keeps one case's codes out of the next.
  std::deque<int> keys;
  KeyCodesOfEvent(k, &keys);
  return std::vector<int>(keys.begin(), keys.end());
}

TEST(WindowsKeysTest, ConsoleKeysArriveAsTheBiosGaveThem) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD key;
    std::vector<int> codes;
  };
  // Keys without a character give 0 and then a scan code, and a repeat count repeats the whole
  // pair: Up held twice is 0, 72, 0, 72. Del carries the character 0x7F yet expects 0, 83, so
  // there the key outranks the character.
  const Case cases[] = {
      {"Esc", Key(VK_ESCAPE, 27), {27}},
      {"Ctrl-C", Key('C', 3, LEFT_CTRL_PRESSED), {3}},
      {"Enter", Key(VK_RETURN, L'\r'), {13}},
      {"a letter", Key('K', L'k'), {'k'}},
      {"a code page 437 letter", Key(0, L'\u00E4'), {0x84}},
      {"a glyph", Key(0, L'\u2592'), {0xB1}},
      {"a character without a byte", Key(0, L'\u4E2D'), {}},
      {"F1", Key(VK_F1, 0), {0, 59}},
      {"F10", Key(VK_F10, 0), {0, 68}},
      {"F11", Key(VK_F11, 0), {0, 133}},
      {"F12", Key(VK_F12, 0), {0, 134}},
      {"Up", Key(VK_UP, 0, ENHANCED_KEY), {0, 72}},
      {"Down", Key(VK_DOWN, 0), {0, 80}},
      {"Left", Key(VK_LEFT, 0), {0, 75}},
      {"Right", Key(VK_RIGHT, 0), {0, 77}},
      {"Home", Key(VK_HOME, 0), {0, 71}},
      {"End", Key(VK_END, 0), {0, 79}},
      {"PgUp", Key(VK_PRIOR, 0), {0, 73}},
      {"PgDn", Key(VK_NEXT, 0), {0, 81}},
      {"Ins", Key(VK_INSERT, 0), {0, 82}},
      {"Del", Key(VK_DELETE, 0x7F), {0, 83}},
      {"Shift-Tab", Key(VK_TAB, L'\t', SHIFT_PRESSED), {0, 15}},
      {"Tab", Key(VK_TAB, L'\t'), {9}},
      {"Shift on its own", Key(VK_SHIFT, 0, SHIFT_PRESSED), {}},
      {"a release", Key(VK_ESCAPE, 27, 0, false), {}},
      {"a held key", Key('X', L'x', 0, true, 3), {'x', 'x', 'x'}},
      {"a held cursor key", Key(VK_UP, 0, 0, true, 2), {0, 72, 0, 72}},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(Codes(c.key), c.codes) << c.what;
}

}  // namespace
}  // namespace queldran::testing
