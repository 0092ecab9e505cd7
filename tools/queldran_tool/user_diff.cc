#include "user_diff.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "convert/record_layout.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "row_format.h"

namespace queldran::tool {

namespace {

// The texts that end at a NUL show nothing of the bytes after it.  How
// many bytes from `offset` a record's values do show: through the
// `nuls`-th NUL, or the whole area.
size_t ShownLength(const UserlogRecord& r, size_t offset, size_t size,
                   int nuls) {
  for (size_t i = 0; i < size; ++i) {
    if (r[offset + i] == 0 && --nuls == 0) return i + 1;
  }
  return size;
}

struct TextArea {
  const char* name;
  size_t offset;
  size_t size;
  int nuls;  // the texts it holds, each ended by a NUL
};

constexpr TextArea kTextAreas[] = {
    {"name_area", kNameAreaOffset, kNameAreaSize, 2},
    {"text_384", kText384Offset, kText384Size, 1},
    {"address_area", kAddressAreaOffset, kAddressAreaSize, kAddressLineCount},
};

// Bytes `first` to `last` of the record.
std::string_view Span(const UserlogRecord& r, size_t first, size_t last) {
  return std::string_view(reinterpret_cast<const char*>(r.data()) + first,
                          last - first + 1);
}

// Every other byte of the record is shown by some value of dump (numbers,
// texts whole, flags with the bits no flag rules, the host's bytes); in
// the NUL-ended texts a byte after the last NUL that either record's
// values read is shown by none.
void AddUnshownBytes(const UserlogRecord& a, const UserlogRecord& b,
                     std::vector<FieldChange>* fields) {
  for (const TextArea& area : kTextAreas) {
    size_t shown = std::max(ShownLength(a, area.offset, area.size, area.nuls),
                            ShownLength(b, area.offset, area.size, area.nuls));
    size_t i = shown;
    while (i < area.size) {
      if (a[area.offset + i] == b[area.offset + i]) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j + 1 < area.size &&
             a[area.offset + j + 1] != b[area.offset + j + 1]) {
        ++j;
      }
      FieldChange c;
      c.name = area.name;
      c.bytes = true;
      const size_t first = area.offset + i, last = area.offset + j;
      c.where = first == last ? std::to_string(first)
                              : std::to_string(first) + "-" +
                                    std::to_string(last);
      c.before = {c.name, Hex(Span(a, first, last)), ""};
      c.after = {c.name, Hex(Span(b, first, last)), ""};
      fields->push_back(std::move(c));
      i = j + 1;
    }
  }
}

// Texts that a terminal shows alike: NUL and 255 look like a blank.
bool LookAlike(std::string_view a, std::string_view b) {
  auto blank = [](std::string_view t) {
    std::string s(t);
    for (char& c : s) {
      if (c == '\0' || c == '\xFF') c = ' ';
    }
    return s;
  };
  return a.size() == b.size() && blank(a) == blank(b);
}

std::vector<FieldChange> Compare(const UserlogRecord& a,
                                 const UserlogRecord& b) {
  std::vector<FieldChange> fields;
  std::vector<DumpValue> va = UserRecordValues(a), vb = UserRecordValues(b);
  for (size_t i = 0; i < va.size() && i < vb.size(); ++i) {
    if (va[i].text == vb[i].text) continue;
    FieldChange c;
    c.name = vb[i].name;
    c.before = va[i];
    c.after = vb[i];
    fields.push_back(std::move(c));
  }
  AddUnshownBytes(a, b, &fields);
  return fields;
}

// The user's name: the name area up to its first NUL, as dump reads it.
std::string NameOf(const UserlogRecord& r) {
  std::string area(reinterpret_cast<const char*>(r.data()) + kNameAreaOffset,
                   kNameAreaSize);
  return area.substr(0, area.find('\0'));
}

}  // namespace

UserRecordReader::UserRecordReader(std::string_view bytes) : bytes_(bytes) {}

UserRecordReader::UserRecordReader(Env& env, std::string name)
    : env_(&env), name_(std::move(name)) {}

UserRecordReader::~UserRecordReader() = default;

bool UserRecordReader::Fill() {
  if (env_ == nullptr || error_ != kIoOk) return false;
  if (!opened_) {
    opened_ = true;
    const uint8_t err = input_.Open(*env_, name_);
    if (err == kIoFileNotFound || err == kIoPathNotFound) return false;
    if (err != kIoOk) {
      error_ = err;
      return false;
    }
    open_ = true;
  }
  if (!open_) return false;
  // What is left of the last piece (part of a record) goes first.
  std::string rest(bytes_.substr(at_));
  std::string more;
  error_ = input_.Read(kPieceRecords * kUserlogRecordLength - rest.size(), &more);
  piece_ = rest + more;
  bytes_ = piece_;
  at_ = 0;
  return !more.empty();
}

bool UserRecordReader::Next(UserlogRecord* record) {
  while (bytes_.size() - at_ < kUserlogRecordLength) {
    if (!Fill()) return false;
  }
  bytes_.copy(reinterpret_cast<char*>(record->data()), kUserlogRecordLength,
              at_);
  at_ += kUserlogRecordLength;
  return true;
}

std::string_view UserRecordReader::Tail() const { return bytes_.substr(at_); }

void UserRecordReader::Rewind() {
  at_ = 0;
  if (env_ == nullptr) return;
  input_.Close();
  open_ = false;
  opened_ = false;
  error_ = kIoOk;
  piece_.clear();
  bytes_ = {};
}

UserDiffTotals DiffUserRecords(UserRecordReader& before,
                               UserRecordReader& after, bool freshFile,
                               const std::function<void(UserChange&)>& each) {
  UserDiffTotals totals;
  const UserlogRecord zero{};
  UserlogRecord a{}, b{};
  for (size_t k = 0;; ++k) {
    const bool hasA = before.Next(&a);
    const bool hasB = after.Next(&b);
    if (!hasA && !hasB) break;
    // What follows a failed read is unknown, not gone.
    if (before.error() != kIoOk || after.error() != kIoOk) return totals;
    // Records the run kept in their places: every pair, or in a fresh
    // file only the sysop's.
    if (hasA && hasB && (!freshFile || k == 0)) {
      if (a == b) {
        ++totals.unchanged;
        continue;
      }
      UserChange c{k, UserChange::Kind::kUpdated, NameOf(b), Compare(a, b)};
      ++totals.updated;
      each(c);
      continue;
    }
    if (hasA) {
      UserChange c{k, UserChange::Kind::kRemoved, NameOf(a), {}};
      ++totals.removed;
      each(c);
    }
    if (hasB) {
      UserChange c{k, UserChange::Kind::kAppended, NameOf(b),
                   Compare(zero, b)};
      ++totals.appended;
      each(c);
    }
  }
  totals.tailChanged = before.Tail() != after.Tail();
  return totals;
}

bool SameUserBytes(UserRecordReader& a, UserRecordReader& b) {
  UserlogRecord ra{}, rb{};
  for (;;) {
    const bool hasA = a.Next(&ra);
    const bool hasB = b.Next(&rb);
    if (hasA != hasB) return false;
    if (!hasA) return a.Tail() == b.Tail();
    if (ra != rb) return false;
  }
}

UserDiff DiffUserFiles(std::string_view before, std::string_view after,
                       bool freshFile) {
  UserDiff diff;
  UserRecordReader a(before), b(after);
  const UserDiffTotals totals =
      DiffUserRecords(a, b, freshFile, [&diff](UserChange& c) {
        diff.changes.push_back(std::move(c));
      });
  diff.unchanged = totals.unchanged;
  diff.tailChanged = totals.tailChanged;
  return diff;
}

void WriteUserChange(std::ostream& out, const UserChange& change, bool json) {
  const bool appended = change.kind == UserChange::Kind::kAppended;
  const char* kind = appended ? "appended"
                     : change.kind == UserChange::Kind::kRemoved ? "removed"
                                                                 : "updated";
  const std::string name = JsonString(Cp437ToUtf8(change.name));
  if (json) {
    out << "{\"record\":" << change.record << ",\"name\":" << name
        << ",\"change\":\"" << kind << "\",\"fields\":[";
    bool first = true;
    for (const FieldChange& f : change.fields) {
      out << (first ? "" : ",") << "{\"field\":" << JsonString(f.name);
      if (f.bytes) out << ",\"bytes\":\"" << f.where << "\"";
      if (!appended) out << ",\"old\":" << JsonValue(f.before);
      out << ",\"new\":" << JsonValue(f.after) << "}";
      first = false;
    }
    out << "]}\n";
    return;
  }
  out << "record " << change.record << " " << name << ": " << kind << "\n";
  for (const FieldChange& f : change.fields) {
    out << "  " << f.name;
    if (f.bytes) out << " bytes " << f.where << " (shown by no field, hex)";
    out << ": ";
    if (!appended) out << JsonValue(f.before) << " -> ";
    out << JsonValue(f.after);
    if (!appended && !f.bytes && LookAlike(f.before.text, f.after.text)) {
      out << " (hex " << Hex(f.before.text) << " -> " << Hex(f.after.text)
          << ")";
    }
    out << "\n";
  }
}

}  // namespace queldran::tool
