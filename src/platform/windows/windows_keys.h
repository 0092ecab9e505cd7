// Console key events as the key codes of the PC BIOS.
#ifndef QUELDRAN_PLATFORM_WINDOWS_WINDOWS_KEYS_H_
#define QUELDRAN_PLATFORM_WINDOWS_WINDOWS_KEYS_H_

#include <deque>

#include "platform/windows/win32.h"

namespace queldran {

// Appends the key codes of one console key event: nothing for a release or
// a modifier on its own; Enter 13, Esc 27, Ctrl-C 3 and every other
// character as its code page 437 byte (one that has none is dropped);
// cursor and function keys, and Shift-Tab, as 0 and the BIOS scan code
// (F11 and F12 as 133 and 134).  A held key's repeats come as that many
// keys.
void KeyCodesOfEvent(const KEY_EVENT_RECORD& key, std::deque<int>* keys);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_WINDOWS_WINDOWS_KEYS_H_
