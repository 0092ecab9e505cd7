#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace queldran {

namespace {

// The glyph of every byte as the IBM PC's character generator drew it.
// Byte 0 was drawn blank; it is given FIGURE SPACE rather than SPACE so
// that every glyph names exactly one byte and text converts back intact.
constexpr uint16_t kGlyphs[256] = {
    0x2007, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// Stand-ins for a terminal that shows only ASCII: box drawing as + - |,
// shades and blocks as #, letters without their accents.
constexpr char kAsciiLow[] = " \?\?\?\?\?\?*\?o\?\?\?\?\?*><|!PS-|^v><L-^v";
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao\?--\?\?!<>###|++++++|+++++"
    "++++-++++++++-+++++++++++++#####"
    "asGpSsutFTOd\?fen=+><\?\?/~o..vn2# ";
static_assert(sizeof(kAsciiLow) == 33 && sizeof(kAsciiHigh) == 129);

struct Utf8Table {
  char text[256][4];  // NUL-terminated UTF-8 of each glyph
  // The length of each text, so that a whole line is spelled without
  // measuring every character's text again (every line on standard error
  // is).
  uint8_t length[256];
  // (code point, byte), sorted by code point, for the way back.
  std::array<std::pair<uint16_t, uint8_t>, 256 + 33> reverse;
};

int EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

const Utf8Table& Table() {
  static const Utf8Table table = [] {
    Utf8Table t{};
    size_t r = 0;
    for (int b = 0; b < 256; ++b) {
      int len = EncodeUtf8(kGlyphs[b], t.text[b]);
      t.text[b][len] = '\0';
      t.length[b] = static_cast<uint8_t>(std::strlen(t.text[b]));
      t.reverse[r++] = {kGlyphs[b], static_cast<uint8_t>(b)};
    }
    // The control characters themselves stand for their bytes as well, so
    // text that carries a real tab or NUL converts too.
    for (int b = 0; b < 32; ++b) {
      t.reverse[r++] = {static_cast<uint16_t>(b), static_cast<uint8_t>(b)};
    }
    t.reverse[r++] = {0x7F, 0x7F};
    std::sort(t.reverse.begin(), t.reverse.end());
    return t;
  }();
  return table;
}

// Decodes one well-formed UTF-8 sequence at text[i]; 0 when there is none.
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t* cp) {
  uint8_t b0 = static_cast<uint8_t>(text[i]);
  size_t len;
  uint32_t value, min;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    uint8_t b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *cp = value;
  return len;
}

}  // namespace

const char* Cp437Utf8(uint8_t b) { return Table().text[b]; }

uint16_t Cp437CodePoint(uint8_t b) { return kGlyphs[b]; }

bool Cp437ByteOf(uint32_t cp, uint8_t* b) {
  if (cp > 0xFFFF) return false;
  const auto& reverse = Table().reverse;
  const auto it = std::lower_bound(
      reverse.begin(), reverse.end(),
      std::pair<uint16_t, uint8_t>(static_cast<uint16_t>(cp), 0));
  if (it == reverse.end() || it->first != cp) return false;
  *b = it->second;
  return true;
}

char Cp437Ascii(uint8_t b) {
  if (b >= 32 && b <= 126) return static_cast<char>(b);
  if (b < 32) return kAsciiLow[b];
  if (b == 127) return '?';
  return kAsciiHigh[b - 128];
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  const Utf8Table& t = Table();
  for (char c : cp437) {
    const uint8_t b = static_cast<uint8_t>(c);
    out.append(t.text[b], t.length[b]);
  }
  return out;
}

std::string Cp437ToAscii(std::string_view cp437) {
  std::string out(cp437.size(), ' ');
  for (size_t i = 0; i < cp437.size(); ++i) {
    out[i] = Cp437Ascii(static_cast<uint8_t>(cp437[i]));
  }
  return out;
}

bool Utf8ToCp437(std::string_view utf8, std::string* out, size_t* badOffset) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, &cp);
    uint8_t b = 0;
    if (len == 0 || !Cp437ByteOf(cp, &b)) {
      if (badOffset != nullptr) *badOffset = i;
      return false;
    }
    *out += static_cast<char>(b);
    i += len;
  }
  return true;
}

}  // namespace queldran
