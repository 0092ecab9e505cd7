#include "user_diff.h"

#include <algorithm>
#include <ostream>

#include "convert/record_layout.h"
#include "platform/cp437.h"
#include "row_format.h"

namespace queldran::tool {

namespace {

UserlogRecord RecordAt(std::string_view file, size_t k) {
  UserlogRecord r{};
  file.copy(reinterpret_cast<char*>(r.data()), kUserlogRecordLength,
            k * kUserlogRecordLength);
  return r;
}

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

UserDiff DiffUserFiles(std::string_view before, std::string_view after,
                       bool freshFile) {
  UserDiff diff;
  const size_t nb = before.size() / kUserlogRecordLength;
  const size_t na = after.size() / kUserlogRecordLength;
  // Records the run kept in their places: all of them, or in a fresh
  // file only the sysop's.
  const size_t kept = freshFile ? std::min<size_t>(1, std::min(nb, na))
                                : std::min(nb, na);
  for (size_t k = 0; k < kept; ++k) {
    if (before.substr(k * kUserlogRecordLength, kUserlogRecordLength) ==
        after.substr(k * kUserlogRecordLength, kUserlogRecordLength)) {
      ++diff.unchanged;
      continue;
    }
    UserlogRecord a = RecordAt(before, k), b = RecordAt(after, k);
    diff.changes.push_back(
        {k, UserChange::Kind::kUpdated, NameOf(b), Compare(a, b)});
  }
  for (size_t k = kept; k < nb; ++k) {
    diff.changes.push_back(
        {k, UserChange::Kind::kRemoved, NameOf(RecordAt(before, k)), {}});
  }
  const UserlogRecord zero{};
  for (size_t k = kept; k < na; ++k) {
    UserlogRecord b = RecordAt(after, k);
    diff.changes.push_back(
        {k, UserChange::Kind::kAppended, NameOf(b), Compare(zero, b)});
  }
  // In record order; where a fresh file put a new user in an old one's
  // place, the old one's removal first.
  std::stable_sort(diff.changes.begin(), diff.changes.end(),
                   [](const UserChange& x, const UserChange& y) {
                     return x.record < y.record ||
                            (x.record == y.record &&
                             x.kind == UserChange::Kind::kRemoved &&
                             y.kind != UserChange::Kind::kRemoved);
                   });
  diff.tailChanged = before.substr(nb * kUserlogRecordLength) !=
                     after.substr(na * kUserlogRecordLength);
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
