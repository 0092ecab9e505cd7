#include "platform/windows/win32_text.h"

#include "platform/cp437.h"

namespace queldran {

namespace {

// The one code point of a short UTF-8 text (at most three bytes here).
wchar_t DecodeOne(const char* utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  if (s[0] < 0x80) return s[0];
  if ((s[0] & 0xE0) == 0xC0) {
    return static_cast<wchar_t>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
  }
  return static_cast<wchar_t>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) |
                              (s[2] & 0x3F));
}

void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

wchar_t Cp437GlyphUnit(uint8_t b) {
  // U+2007, the figure space that stands for byte 0 elsewhere, is missing
  // from the usual console fonts.
  if (b == 0) return L' ';
  return DecodeOne(Cp437Utf8(b));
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
  std::string utf8;
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t cp = static_cast<uint16_t>(wide[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
      const uint32_t low = static_cast<uint16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(&utf8, cp);
  }
  cp437->clear();
  return Utf8ToCp437(utf8, cp437, nullptr);
}

}  // namespace queldran
