/*
 * Recognises the names and driver bytes of the character sets a table may be saved in, and carries
 * text from them into code page 437 or, for messages, into UTF-8. A text in a one-byte page goes
 * byte by byte through a Unicode code point: CodePointOf looks it up, then Cp437ByteOf or
 * AppendUtf8 takes it onward. Texts in 437 or UTF-8 skip that step and are copied or converted
 * whole. Names are folded to one spelling before they are compared. The tables are constants and
 * nothing is kept between calls, so the functions may be called in any order.
 */
#include "code_pages.h"

#include <array>
#include <span>

#include "platform/cp437.h"

namespace queldran::tool {

namespace {

// The code points of bytes 0x80..0xFF; 0 where the page has no character.
// (No page here puts U+0000 above 0x7F, so 0 can mean "none".)
constexpr std::array<uint16_t, 128> kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Laid out as kCp850 is: the remark ending a row gives the byte of its first entry, so 0x88 is
// U+0142. Position is the only key, and an entry added or dropped would shift all that follow.
constexpr std::array<uint16_t, 128> kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Windows-1252 is Latin-1 from 0xA0 on; below, where Latin-1 has its C1
// controls, it has letters and marks, and five bytes stand for nothing.
constexpr std::array<uint16_t, 32> kCp1252Low = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
};

// The code point of byte b in a one-byte page, or 0 for none.
uint32_t CodePointOf(CodePage page, uint8_t b) {
  // The tables hold only the upper half and are indexed by b - 0x80: byte 0x82 in page 850 reads
  // entry 2, U+00E9.
  if (b < 0x80) return b;
  switch (page) {
    case CodePage::k437:
      return Cp437CodePoint(b);
    case CodePage::k850:
      return kCp850[b - 0x80];
    case CodePage::k852:
      return kCp852[b - 0x80];
    case CodePage::k1252:
      // 0x80 gives U+20AC and 0x81 gives 0, while 0xA0 and up are their own code points. The bound
      // also keeps the index inside the table's 32 entries.
      return b < 0xA0 ? kCp1252Low[b - 0x80] : b;
    case CodePage::kIso8859_1:
    // Both callers deal with UTF-8 before they come here, since one byte of it need not be a
    // character.
    case CodePage::kUtf8:
      break;
  }
  return b;
}

// Upper case, without the blanks and marks that the spellings of one
// name differ in ("ISO-8859-1", "iso8859_1", "ANSI 1252").
std::string Folded(std::string_view name) {
  // Only ASCII letters are raised, without the locale, and other bytes pass as they are. A name of
  // nothing but blanks folds to the empty string, which matches no page.
  std::string t;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '.') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    t += c;
  }
  return t;
}

// `name` is `number` alone or behind one of the prefixes.
bool IsNumbered(std::string_view name, std::string_view number,
                std::span<const std::string_view> prefixes) {
  if (name == number) return true;
  for (std::string_view p : prefixes) {
    // The sizes must add up exactly, so nothing can stand between prefix and number: "CP437" is 2
    // + 3 characters and matches, "CPX437" does not.
    if (name.size() == p.size() + number.size() && name.starts_with(p) &&
        name.ends_with(number)) {
      return true;
    }
  }
  return false;
}

// The length of the UTF-8 sequence at `at`, 0 when it is none.
size_t Utf8SequenceAt(std::string_view s, size_t at) {
  // `at` must lie inside s, as the lead byte is read before any length is tested.
  auto lead = static_cast<unsigned char>(s[at]);
  // 0x80..0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms, so
  // they get 0. Leads above 0xF4 would pass U+10FFFF and are turned away next, as is a sequence
  // the text's end cuts short.
  size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                               : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || at + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// A code point in UTF-8.
void AppendUtf8(uint32_t cp, std::string* out) {
  // Three bytes are enough: the code points given here come from 16-bit tables, from a byte itself
  // or are U+FFFD. U+20AC becomes E2 82 AC.
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

const char* CodePageName(CodePage page) {
  switch (page) {
    case CodePage::k437:
      return "437";
    case CodePage::kUtf8:
      return "UTF-8";
    case CodePage::k850:
      return "850";
    case CodePage::k852:
      return "852";
    case CodePage::k1252:
      return "1252";
    case CodePage::kIso8859_1:
      return "ISO-8859-1";
  }
  // With no default case above, a compiler can warn of an enumerator that has no name yet.
  return "";
}

bool ParseCodePageName(std::string_view name, CodePage* page) {
  const std::string n = Folded(name);
  // IBM numbered its PC code pages; DOS and Windows call them OEM pages.
  static constexpr std::array<std::string_view, 5> kDos = {
      "CP", "IBM", "OEM", "DOS", "MSDOS"};
  // "CP" stands in both lists, and the number decides which list counts: "ANSI 1252" is taken,
  // "IBM 1252" is not.
  static constexpr std::array<std::string_view, 5> kWindows = {
      "CP", "WINDOWS", "WIN", "ANSI", "MS"};
  CodePage found;
  if (n == "UTF8") {
    found = CodePage::kUtf8;
  } else if (IsNumbered(n, "437", kDos)) {
    found = CodePage::k437;
  } else if (IsNumbered(n, "850", kDos)) {
    found = CodePage::k850;
  } else if (IsNumbered(n, "852", kDos)) {
    found = CodePage::k852;
  } else if (IsNumbered(n, "1252", kWindows)) {
    found = CodePage::k1252;
  } else if (n == "ISO88591" || n == "88591") {  // "88591": ESRI's .cpg
    // The whole folded name is compared, so "ISO-8859-15", folded to "ISO885915", is not mistaken
    // for this set.
    found = CodePage::kIso8859_1;
  } else {
    return false;
  }
  *page = found;
  return true;
}

bool IsCodePageName(std::string_view name) {
  CodePage page;
  return ParseCodePageName(name, &page);
}

bool CodePageOfLanguageDriver(uint8_t driver, CodePage* page) {
  switch (driver) {
    case 0x01:
      *page = CodePage::k437;
      return true;
    case 0x02:
      *page = CodePage::k850;
      return true;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
      *page = CodePage::k1252;
      return true;
    case 0x64:
      *page = CodePage::k852;
      return true;
    // *page is left alone here, so a value the caller put there beforehand stands.
    default:
      return false;
  }
}

bool ToCp437(CodePage page, std::string_view text, std::string* out,
             size_t* badOffset, Cp437Trouble* trouble) {
  // `text` must not be a view into *out, which is emptied before the text is read.
  out->clear();
  *trouble = Cp437Trouble::kNone;
  // Bytes already in 437 are copied unchecked, so this page cannot fail.
  if (page == CodePage::k437) {
    *out = text;
    return true;
  }
  if (page == CodePage::kUtf8) {
    // The conversion tells only where it stopped. Looking at that offset again gives the reason: a
    // stray 0x80 is no sequence, so kNotInPage, while a well-formed U+20AC is kNotIn437.
    if (Utf8ToCp437(text, out, badOffset)) return true;
    *trouble = Utf8SequenceAt(text, *badOffset) == 0 ? Cp437Trouble::kNotInPage
                                                     : Cp437Trouble::kNotIn437;
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = CodePointOf(page, static_cast<uint8_t>(text[i]));
    uint8_t b = 0;
    // A zero code point means "no character" unless the byte itself is zero. In 1252, 0x81 stops
    // here, while 0x80 has a code point and fails in the next test.
    if (cp == 0 && text[i] != '\0') {
      *trouble = Cp437Trouble::kNotInPage;
    } else if (!Cp437ByteOf(cp, &b)) {
      *trouble = Cp437Trouble::kNotIn437;
    } else {
      *out += static_cast<char>(b);
      // Each good byte adds exactly one byte, so *out holds i bytes when the byte at i fails.
      continue;
    }
    *badOffset = i;
    return false;
  }
  return true;
}

std::string CodePageToUtf8(CodePage page, std::string_view text) {
  if (page == CodePage::kUtf8) return std::string(text);
  if (page == CodePage::k437) return Cp437ToUtf8(text);
  std::string t;
  for (char c : text) {
    uint32_t cp = CodePointOf(page, static_cast<uint8_t>(c));
    // A byte without a character does not stop the text, as it does in ToCp437: 0x81 in 1252 comes
    // out as EF BF BD. A real NUL stays a zero byte, which is why c is tested too.
    AppendUtf8(cp == 0 && c != '\0' ? 0xFFFD : cp, &t);
  }
  return t;
}

}  // namespace queldran::tool
