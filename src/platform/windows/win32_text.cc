#include "platform/windows/win32_text.h"

#include "platform/cp437.h"

namespace queldran {

wchar_t Cp437GlyphUnit(uint8_t b) {
  // U+2007, the figure space that stands for byte 0 elsewhere, is missing
  // from the usual console fonts.
  if (b == 0) return L' ';
  return static_cast<wchar_t>(Cp437CodePoint(b));
}

std::wstring WideFromCp437Glyphs(std::string_view cp437) {
  std::wstring out;
  out.reserve(cp437.size());
  for (char c : cp437) out.push_back(Cp437GlyphUnit(static_cast<uint8_t>(c)));
  return out;
}

std::wstring WideFromCp437Name(std::string_view cp437) {
  std::wstring out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    out.push_back(b < 0x80 ? static_cast<wchar_t>(b) : Cp437GlyphUnit(b));
  }
  return out;
}

bool Cp437FromWide(std::wstring_view wide, std::string* cp437) {
  cp437->clear();
  for (wchar_t unit : wide) {
    // Every glyph lies in the Basic Multilingual Plane, so a unit of a
    // surrogate pair never has a byte.
    uint8_t b = 0;
    if (!Cp437ByteOf(static_cast<uint16_t>(unit), &b)) return false;
    *cp437 += static_cast<char>(b);
  }
  return true;
}

}  // namespace queldran
