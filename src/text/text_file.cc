#include "text/text_file.h"

#include "platform/io_errors.h"

namespace queldran {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

// Makes sure a byte is buffered unless the file has ended; *have tells.
uint8_t Fill(TextReader& reader, bool* have) {
  if (reader.next < reader.filled) {
    *have = true;
    return kIoOk;
  }
  *have = false;
  if (reader.physicalEnd) return kIoOk;
  if (reader.env == nullptr) return kIoNotOpen;
  uint32_t got = 0;
  uint8_t err = reader.env->ReadFile(reader.file, reader.buffer,
                                     kTextBufferSize, &got);
  if (err != kIoOk) return err;
  reader.filled = got;
  reader.next = 0;
  if (got == 0) reader.physicalEnd = true;
  *have = got > 0;
  return kIoOk;
}

// The next byte without taking it; -1 at the end of the file (Ctrl-Z or
// the physical end).
uint8_t Peek(TextReader& reader, int* c) {
  bool have = false;
  uint8_t err = Fill(reader, &have);
  if (err != kIoOk) return err;
  *c = (have && reader.buffer[reader.next] != kCtrlZ)
           ? reader.buffer[reader.next]
           : -1;
  return kIoOk;
}

}  // namespace

uint8_t OpenTextReader(Env& env, const std::string& name, TextReader* reader) {
  *reader = TextReader();
  reader->env = &env;
  return env.OpenFile(name, OpenMode::kRead, &reader->file);
}

uint8_t TextReaderAtEnd(TextReader& reader, bool* atEnd) {
  int c = -1;
  uint8_t err = Peek(reader, &c);
  *atEnd = c < 0;
  return err;
}

uint8_t ReadTextLine(TextReader& reader, Pstr<128>* line, bool* atEnd) {
  *line = "";
  *atEnd = false;
  reader.lineHeldNul = false;
  int c = -1;
  uint8_t err;
  for (;;) {
    if ((err = Peek(reader, &c)) != kIoOk) return err;
    if (c < 0) break;  // the end of the file ends the line as well
    ++reader.next;
    if (c == kLf) break;
    if (c == kCr) {
      if ((err = Peek(reader, &c)) != kIoOk) return err;
      if (c == kLf) ++reader.next;
      break;
    }
    if (c == 0) reader.lineHeldNul = true;
    *line += static_cast<char>(c);  // beyond 128 characters: dropped
  }
  return TextReaderAtEnd(reader, atEnd);
}

uint8_t CloseTextReader(Env& env, TextReader& reader) {
  uint8_t err = kIoOk;
  if (reader.file != kNoFile) err = env.CloseFile(reader.file);
  reader = TextReader();
  return err;
}

}  // namespace queldran
