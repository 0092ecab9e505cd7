// DOS text files read line by line, over the Env's byte calls.
//
// A line ends at a carriage return (a line feed right after it belongs to
// the line end) or, since sysops edit these files with Unix editors too,
// at a lone line feed.  A Ctrl-Z (26) ends the file, as does its physical
// end; a last line without a line end is still a line.  Only the first 128
// characters of a line are kept; the rest of that physical line is passed
// over and is not a line of its own.
#ifndef QUELDRAN_TEXT_TEXT_FILE_H_
#define QUELDRAN_TEXT_TEXT_FILE_H_

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "text/pstr.h"

namespace queldran {

constexpr uint8_t kCtrlZ = 26;
constexpr uint32_t kTextBufferSize = 512;

struct TextReader {
  Env* env = nullptr;
  FileHandle file = kNoFile;
  uint8_t buffer[kTextBufferSize] = {};
  uint32_t filled = 0;    // bytes in buffer
  uint32_t next = 0;      // the next byte to hand out
  bool physicalEnd = false;  // a read delivered 0 bytes
  // The last line read held a NUL byte, in the part kept or in the part
  // passed over: no text file holds one, so the file is damaged or is no
  // text at all.
  bool lineHeldNul = false;
};

// Opens an existing file for reading (OpenMode::kRead).
uint8_t OpenTextReader(Env& env, const std::string& name, TextReader* reader);

// True in *atEnd when no character is left or the next one is Ctrl-Z
// (Pascal's Eof on a text file).
uint8_t TextReaderAtEnd(TextReader& reader, bool* atEnd);

// Reads the next line into *line (empty at the end of the file) and tells
// in *atEnd whether the file is at its end after it.  Returns the I/O
// error number of a failed read, 0 otherwise.
uint8_t ReadTextLine(TextReader& reader, Pstr<128>* line, bool* atEnd);

// Closes the file; the reader can be opened again afterwards.
uint8_t CloseTextReader(Env& env, TextReader& reader);

}  // namespace queldran

#endif  // QUELDRAN_TEXT_TEXT_FILE_H_
