// The character sets other programs save tables in, and their way into
// code page 437, the only one queldran reads: a table's texts are turned
// into 437 bytes once, when repair writes the table queldran takes.
// GDAL, ESRI's tools and dBase say which set a table holds in its
// header's language-driver byte and in a .cpg file beside it; a sysop
// names one with --encoding.  The module is the tool's only: the importer
// sees 437 bytes and nothing else.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_CODE_PAGES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_CODE_PAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace queldran::tool {

enum class CodePage {
  k437,       // IBM PC, "DOS USA": queldran's own
  kUtf8,
  k850,       // DOS Western Europe
  k852,       // DOS Central Europe
  k1252,      // Windows Western Europe, "ANSI"
  kIso8859_1, // Latin-1: each byte its code point
};

// The name the tool's messages use: "437", "UTF-8", "850", "852", "1252",
// "ISO-8859-1".
const char* CodePageName(CodePage page);

// The names --encoding lists when it is given one it does not know.
constexpr char kCodePageChoices[] =
    "utf-8, 437, 850, 852, 1252 or iso-8859-1";

// Reads a code page's name as people, GDAL and ESRI write it, in a .cpg
// file or on a command line: case, blanks, '-', '_' and '.' do not count,
// and a number may carry its maker's prefix.  "UTF-8", "utf8"; "437",
// "CP437", "IBM437", "OEM 437"; "850", "CP850", "IBM850"; "852", "CP852";
// "1252", "CP1252", "Windows-1252", "ANSI 1252"; "ISO-8859-1", "ISO8859_1",
// "88591".  "latin1" is not taken: MariaDB and others call any bytes in a
// one-byte column latin1, so the name says nothing of what they mean.
// False for anything else (*page unchanged).  Commands that read texts in
// a character set (repair, and any that reads a foreign file's texts)
// parse their --encoding with this.
bool ParseCodePageName(std::string_view name, CodePage* page);

// Whether ParseCodePageName takes `name`: the check of an --encoding.
bool IsCodePageName(std::string_view name);

// dBase's language-driver byte (header byte 29): 0x01 437; 0x02 850;
// 0x03, 0x57 (what GDAL writes by default), 0x58 and 0x59 1252; 0x64 852.
// False for 0x00 (no set declared) and for drivers of other sets.
bool CodePageOfLanguageDriver(uint8_t driver, CodePage* page);

// What stopped a text's way into code page 437.
enum class Cp437Trouble {
  kNone,
  kNotInPage,   // a byte the page has no character for (1252's 0x81 ...),
                // or for UTF-8 a sequence that is not UTF-8
  kNotIn437,    // a character that code page 437 has no place for
};

// The text, in `page`, as code page 437 bytes.  The bytes below 0x80 are
// ASCII (and control characters) in every one of these sets and pass as
// they are.  False, with *badOffset the offset of the first byte that
// does not go (and *out the bytes before it) and *trouble why.
bool ToCp437(CodePage page, std::string_view text, std::string* out,
             size_t* badOffset, Cp437Trouble* trouble);

// The text, in `page`, in UTF-8 for a message: a byte the page has no
// character for becomes U+FFFD; UTF-8 stays as it is.  Not made safe for
// a terminal (Printable does that).
std::string CodePageToUtf8(CodePage page, std::string_view text);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CODE_PAGES_H_
