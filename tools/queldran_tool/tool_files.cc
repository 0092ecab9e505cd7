#include "tool_files.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "tables/dbf_table.h"
#include "text/text_helpers.h"

namespace queldran::tool {

std::string IoErrorText(uint8_t ioError) {
  std::string text = IoErrorCause(ioError);
  // queldran names the variable on a line of its own; the tool's message
  // is one line, so the way out goes at its end.
  if (ioError == kIoInvalidDrive) {
    text += "; where drives are folders, map it: QUELDRAN_DRIVE_<letter>=folder";
  }
  return text;
}

std::string FileError(const std::string& name, uint8_t ioError) {
  return name + ": " + IoErrorText(ioError);
}

bool IsStandardInput(const std::string& name) {
  return name == "-" || name == "/dev/stdin";
}

bool IsStandardOutput(const std::string& name) {
  return name == "-" || name == "/dev/stdout";
}

uint8_t ReadInput(Io& io, const std::string& name, std::string* bytes) {
  if (!IsStandardInput(name)) return ReadFileBytes(io.env, name, bytes);
  if (io.in == nullptr) return kIoFileNotFound;
  bytes->assign(std::istreambuf_iterator<char>(*io.in),
                std::istreambuf_iterator<char>());
  return io.in->bad() ? kIoHardwareFailure : kIoOk;
}

std::ostream& ReportTo(Io& io, const std::string& output) {
  return IsStandardOutput(output) ? io.err : io.out;
}

bool OutputAllowed(Io& io, const std::string& name, bool force) {
  if (force || IsStandardOutput(name) || !FileExists(io.env, name)) {
    return true;
  }
  Fail(io, name + " exists (give --force to write over it)");
  return false;
}

bool WriteOutput(Io& io, const std::string& name, const std::string& bytes) {
  if (IsStandardOutput(name)) {
    io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io.out.flush();
    if (io.out) return true;
    Fail(io, "standard output: " + IoErrorText(kIoHardwareFailure));
    return false;
  }
  uint8_t err = WriteFileBytes(io.env, name, bytes);
  if (err == kIoOk) return true;
  Fail(io, FileError(name, err));
  return false;
}

std::string Printable(std::string_view utf8) {
  std::string shown;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                                 : lead >= 0xC2 ? 2 : 0;
    bool valid = n > 0 && lead <= 0xF4 && i + n <= utf8.size();
    for (size_t k = 1; valid && k < n; ++k) {
      valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) {
      shown += Cp437ToUtf8(utf8.substr(i, 1));
      ++i;
      continue;
    }
    std::string_view seq = utf8.substr(i, n);
    i += n;
    if (n == 1) {
      shown += lead < 0x20 || lead == 0x7F ? Cp437ToUtf8(seq) : std::string(seq);
    } else if (n == 2 && lead == 0xC2 &&
               static_cast<unsigned char>(seq[1]) < 0xA0) {
      shown += "\xEF\xBF\xBD";  // a C1 control
    } else {
      shown += seq;
    }
  }
  return shown;
}

}  // namespace queldran::tool
