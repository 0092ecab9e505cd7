#include "platform/windows/windows_keys.h"

#include <string>

#include "platform/env.h"
#include "platform/windows/win32_text.h"

namespace queldran {

namespace {

// The BIOS scan code of a cursor or function key; 0 for any other key.
int ScanOfVirtualKey(WORD vk) {
  if (vk >= VK_F1 && vk <= VK_F10) return kScanF1 + (vk - VK_F1);
  switch (vk) {
    case VK_F11: return kScanF11;
    case VK_F12: return kScanF12;
    case VK_HOME: return kScanHome;
    case VK_UP: return kScanUp;
    case VK_PRIOR: return kScanPgUp;
    case VK_LEFT: return kScanLeft;
    case VK_RIGHT: return kScanRight;
    case VK_END: return kScanEnd;
    case VK_DOWN: return kScanDown;
    case VK_NEXT: return kScanPgDn;
    case VK_INSERT: return kScanIns;
    case VK_DELETE: return kScanDel;
    default: return 0;
  }
}

void Push(std::deque<int>* keys, int scan) {
  keys->push_back(0);
  keys->push_back(scan);
}

}  // namespace

void KeyCodesOfEvent(const KEY_EVENT_RECORD& key, std::deque<int>* keys) {
  if (!key.bKeyDown) return;
  const int times = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
  for (int i = 0; i < times; ++i) {
    if (key.wVirtualKeyCode == VK_TAB && (key.dwControlKeyState & SHIFT_PRESSED)) {
      Push(keys, kScanShiftTab);
      continue;
    }
    const int scan = ScanOfVirtualKey(key.wVirtualKeyCode);
    if (scan != 0) {
      Push(keys, scan);
      continue;
    }
    const wchar_t ch = key.uChar.UnicodeChar;
    if (ch == 0) continue;  // Shift, Ctrl, Alt and the like on their own
    if (ch < 0x80) {
      keys->push_back(ch == L'\n' ? 13 : static_cast<int>(ch));
      continue;
    }
    std::string byte;
    if (Cp437FromWide(std::wstring_view(&ch, 1), &byte) && byte.size() == 1) {
      keys->push_back(static_cast<uint8_t>(byte[0]));
    }
    // A character that code page 437 lacks is no key of the PC's.
  }
}

}  // namespace queldran
