// Code page 437, the character set of the IBM PC text screen, and its way
// onto a Unix terminal.  Texts inside the program stay cp437 bytes; they
// are turned into UTF-8 (or a plain ASCII stand-in) only where they leave
// for a terminal, so that a control byte from a data file is shown as its
// glyph and never acts on the terminal.
#ifndef QUELDRAN_PLATFORM_CP437_H_
#define QUELDRAN_PLATFORM_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace queldran {

// The UTF-8 of the glyph of byte b: 1 "☺" .. 31 "▼", 32..126 themselves,
// 127 "⌂", 128 "Ç" .. 254 "■", 255 NO-BREAK SPACE.  Byte 0 is blank
// (U+2007 FIGURE SPACE, one column wide, distinct from the blank 32).
const char* Cp437Utf8(uint8_t b);

// A printable ASCII stand-in: 32..126 themselves, box drawing as "+", "-"
// and "|", shades and blocks as "#", accented letters as their base
// letter, anything else "?" or a look-alike.
char Cp437Ascii(uint8_t b);

// The code point of the glyph of byte b, the one Cp437Utf8 spells.
uint16_t Cp437CodePoint(uint8_t b);

// The byte whose glyph is the code point `cp`, also the control characters
// U+0000..U+001F and U+007F as the bytes of the same value; false when
// code page 437 has none.
bool Cp437ByteOf(uint32_t cp, uint8_t* b);

std::string Cp437ToUtf8(std::string_view cp437);
std::string Cp437ToAscii(std::string_view cp437);

// Turns each code point into its cp437 byte: the glyphs above, and also
// the control characters U+0000..U+001F and U+007F as the bytes of the
// same value.  Fails on malformed UTF-8 or a code point that has no byte;
// *badOffset (when given) is then the offset of the offending sequence and
// *out holds the bytes converted before it.
bool Utf8ToCp437(std::string_view utf8, std::string* out, size_t* badOffset);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_CP437_H_
