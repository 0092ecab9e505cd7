/*
 * Turns the size of a user file into a count of whole records and settles whether that many may be
 * taken before any record is used. A file opened for reading and bytes already in memory go
 * through the same two steps, the limit first and the partial tail second, so a refused file gets
 * no warning about its tail. The damage text stands apart and only words findings its caller
 * brings.
 */
#include "user_files.h"

#include <ostream>

#include "platform/io_errors.h"
#include "tables/dbf_table.h"
#include "tool_files.h"

namespace queldran::tool {

bool UserCountAllowed(Io& io, const std::string& name, size_t count) {
  if (count <= kUserLimit) return true;
  Fail(io, name + " holds " + std::to_string(count) +
               " users; queldran takes at most " + std::to_string(kUserLimit));
  return false;
}

namespace {

// The warning for the bytes behind the last whole record.
void WarnPartial(Io& io, const std::string& name, uint64_t size) {
  // 1300 bytes are two records of 512 and a rest of 276; an empty file has no rest.
  if (uint64_t rest = size % kUserlogRecordLength; rest != 0) {
    io.err << "queldran-tool " << io.command << ": warning: " << name
           << " ends in a partial record of " << rest
           << " bytes, which queldran does not count and which is left out\n";
  }
}

}  // namespace

bool OpenUserFile(Io& io, const std::string& name, InputFile* input,
                  size_t* count) {
  uint8_t err = input->Open(io, name);
  if (err != kIoOk) {
    Fail(io, FileError(name, err));
    return false;
  }
  *count = static_cast<size_t>(input->Size() / kUserlogRecordLength);
  // *count is already set when this refuses, but untouched when the open fails.
  if (!UserCountAllowed(io, name, *count)) return false;
  WarnPartial(io, name, input->Size());
  return true;
}

bool UserRecords(Io& io, const std::string& name, std::string_view bytes,
                 std::vector<UserlogRecord>* users) {
  size_t count = bytes.size() / kUserlogRecordLength;
  if (!UserCountAllowed(io, name, count)) return false;
  WarnPartial(io, name, bytes.size());
  // Replaces what the vector held; a refusal above leaves it as it was.
  users->assign(count, UserlogRecord{});
  for (size_t k = 0; k < count; ++k) {
    bytes.copy(reinterpret_cast<char*>((*users)[k].data()),
               kUserlogRecordLength, k * kUserlogRecordLength);
  }
  return true;
}

std::string DamageText(const UserlogDamage& damage) {
  std::string text;
  if (damage.zeroRecords > 0) {
    text = "record " + std::to_string(damage.firstZeroRecord);
    // The first record is named, so four in all read "and 3 more".
    if (damage.zeroRecords > 1) {
      text += " (and " + std::to_string(damage.zeroRecords - 1) + " more)";
    }
    text += " is all zero bytes";
  }
  if (damage.partialBytes > 0) {
    if (!text.empty()) text += "; ";
    text += "it ends " + std::to_string(damage.partialBytes) +
            (damage.partialBytes == 1 ? " byte" : " bytes") +
            " into a record (" + std::to_string(damage.size) +
            " bytes, not whole records of " +
            std::to_string(kUserlogRecordLength) + ")";
  }
  // Empty when neither kind of damage was found.
  return text;
}

}  // namespace queldran::tool
