// Code page 437 bytes and the UTF-16 of the Win32 wide API.
#ifndef QUELDRAN_PLATFORM_WINDOWS_WIN32_TEXT_H_
#define QUELDRAN_PLATFORM_WINDOWS_WIN32_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace queldran {

// The UTF-16 unit of the glyph of byte b (every glyph lies in the Basic
// Multilingual Plane); byte 0 is shown as a blank.
wchar_t Cp437GlyphUnit(uint8_t b);

// Every byte as its glyph: what a console shows.
std::wstring WideFromCp437Glyphs(std::string_view cp437);

// A file name: bytes below 128 as themselves (the separators, the drive's
// colon), the others as their letters ("\x8E" is "Ä").
std::wstring WideFromCp437Name(std::string_view cp437);

// A name the host spells in UTF-16, in code page 437; false when a
// character has no byte there.
bool Cp437FromWide(std::wstring_view wide, std::string* cp437);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_WINDOWS_WIN32_TEXT_H_
