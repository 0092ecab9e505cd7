#include "table_repair.h"

#include <string_view>

#include "dbf/dbf_file.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "field_values.h"
#include "platform/cp437.h"
#include "table_files.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

// What LibreOffice stores, in UTF-8, for a byte it could not read in the
// character set it was told (U+FFFD): the byte itself is gone.
constexpr std::string_view kLostCharacter = "\xEF\xBF\xBD";

std::string Upper(std::string_view s) {
  std::string t(s);
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return t;
}

bool IsNumberType(char type) { return type == 'N' || type == 'F'; }

bool IsValueType(char type) {
  return type == 'C' || type == 'L' || type == 'D' || IsNumberType(type);
}

// A number the other program wrote with decimals, all of them 0 ("42.00"
// where the column was formatted so) is the whole number queldran reads.
std::string WithoutZeroDecimals(std::string value) {
  size_t point = value.find('.');
  if (point == std::string::npos) return value;
  if (value.find_first_not_of('0', point + 1) != std::string::npos) {
    return value;
  }
  return value.substr(0, point);
}

// The source field of each of the layout's fields, by name.
bool MapFields(const ForeignDbfTable& in, const std::string& name,
               std::vector<const ForeignDbfField*>* sources,
               std::vector<std::string>* warnings, std::string* error) {
  sources->assign(DbfFields().size(), nullptr);
  for (const ForeignDbfField& f : in.fields) {
    std::string upper = Upper(f.name);
    const DbfField* target = FindDbfField(upper);
    if (target == nullptr) {
      warnings->push_back("field " + Cp437ToUtf8(f.name) +
                          " is not one that queldran reads; it is left out");
      continue;
    }
    const ForeignDbfField*& source = (*sources)[target - DbfFields().data()];
    if (source != nullptr) {
      *error = name + ": field " + upper + " is there twice";
      return false;
    }
    if (!IsValueType(f.type)) {
      *error = name + ": field " + upper + " is of dBase type " +
               Cp437ToUtf8(std::string(1, f.type)) +
               "; repair reads C, N, F, L and D fields";
      return false;
    }
    source = &f;
  }
  for (size_t i = 0; i < sources->size(); ++i) {
    if ((*sources)[i] == nullptr) {
      const DbfField& f = DbfFields()[i];
      *error = name + " has no field " + f.name + " (" + f.type + " " +
               std::to_string(f.length) + ")";
      return false;
    }
  }
  return true;
}

// What the bytes above 0x7F in a text are: none, all parts of UTF-8
// letters (U+FFFD, LibreOffice's mark for a byte it lost, aside), or bytes
// that UTF-8 cannot read, which only a one-byte character set writes.
struct Utf8Shape {
  bool invalid = false;
  bool letters = false;
};

void AddUtf8Shape(std::string_view v, Utf8Shape* shape) {
  for (size_t i = 0; i < v.size();) {
    auto lead = static_cast<unsigned char>(v[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    bool valid = n > 0 && lead <= 0xF4 && i + n <= v.size();
    for (size_t k = 1; valid && k < n; ++k) {
      valid = (static_cast<unsigned char>(v[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) {
      shape->invalid = true;
      return;
    }
    if (v.substr(i, n) != kLostCharacter) shape->letters = true;
    i += n;
  }
}

// 0 or the I/O error number of the walk; *utf8 as the records say.
uint8_t TextsAreUtf8(TableSource& source, const ForeignDbfTable& in,
                     const std::vector<const ForeignDbfField*>& sources,
                     bool* utf8) {
  Utf8Shape shape;
  uint8_t err = source.Walk(in.headerLength, in.recordLength, in.recordCount,
                            [&](std::string_view row, size_t) {
                              for (const ForeignDbfField* f : sources) {
                                AddUtf8Shape(ForeignFieldValue(row, *f), &shape);
                                if (shape.invalid) return false;
                              }
                              return true;
                            });
  *utf8 = !shape.invalid && shape.letters;
  return err;
}

// Shown in the messages: the value as it stood, in UTF-8, each NUL as
// \0: R writes a missing text as NULs, which would otherwise look blank.
std::string Shown(const std::string& value, CodePage page) {
  std::string shown = "\"";
  for (size_t from = 0;;) {
    size_t nul = value.find('\0', from);
    std::string piece = value.substr(from, nul - from);
    shown += page == CodePage::k437 ? Cp437ToUtf8(piece)
                                    : Printable(CodePageToUtf8(page, piece));
    if (nul == std::string::npos) break;
    shown += "\\0";
    from = nul + 1;
  }
  return shown + "\"";
}

std::string Hex(uint8_t b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// The character set the table's texts are read in, and what said so;
// false, with the error, for a .cpg naming one repair does not read.
bool FindCodePage(TableSource& source, const std::string& name,
                  const ForeignDbfTable& in,
                  const std::vector<const ForeignDbfField*>& sources,
                  const TableEncoding& encoding, RepairedTable* table,
                  std::string* error) {
  if (encoding.given) {
    table->codePage = *encoding.given;
    return true;
  }
  if (!encoding.cpgName.empty()) {
    // A .cpg is one line; GDAL ends it with nothing, other programs with
    // a line end.
    std::string_view said = encoding.cpg;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' ||
                             said.back() == ' ')) {
      said.remove_suffix(1);
    }
    if (!ParseCodePageName(said, &table->codePage)) {
      *error = encoding.cpgName + " names the character set \"" +
               Printable(said) +
               "\", which repair does not read (--encoding=NAME says which "
               "the texts are in: " +
               kCodePageChoices + ")";
      return false;
    }
    table->declaredBy = encoding.cpgName;
    return true;
  }
  const auto driver =
      static_cast<uint8_t>(source.Start()[kLanguageDriverOffset]);
  if (CodePageOfLanguageDriver(driver, &table->codePage)) {
    table->declaredBy = "its language-driver byte " + Hex(driver);
    return true;
  }
  if (driver != 0) {
    table->warnings.push_back(
        "its language-driver byte " + Hex(driver) +
        " names a character set repair does not read; its texts are read "
        "as though it named none (--encoding=NAME says which they are in)");
  }
  bool utf8 = false;
  if (uint8_t err = TextsAreUtf8(source, in, sources, &utf8); err != 0) {
    *error = FileError(name, err);
    return false;
  }
  table->codePage = utf8 ? CodePage::kUtf8 : CodePage::k437;
  return true;
}

// The other program's table, refused when it is no dBase III table or
// holds more records than queldran takes.
bool ReadForeign(TableSource& source, const std::string& name,
                 ForeignDbfTable* in, std::string* error) {
  std::string problem;
  if (!ParseForeignDbfHeader(source.Start(), source.Size(), in, &problem)) {
    *error = name + " is not a dBase III table: " + problem;
    return false;
  }
  if (in->recordCount > kUserLimit) {
    *error = name + " holds " + std::to_string(in->recordCount) +
             " table records; queldran takes at most " +
             std::to_string(kUserLimit);
    return false;
  }
  return true;
}

// The value a person reads in the source field: "42.00" from a column
// formatted with decimals is the number 42, not a change.
std::string SourceValue(std::string_view row, const ForeignDbfField& source) {
  std::string value = ForeignFieldValue(row, source);
  if (IsNumberType(source.type) && source.decimals > 0) {
    value = WithoutZeroDecimals(value);
  }
  return value;
}

// A value in its table's character set in code page 437; false, with the
// error saying why not (a byte the set has no character for, a character
// another program lost, one 437 has no place for).
template <typename Where>
bool ToCodePage437(CodePage page, const std::string& original,
                   const Where& at, std::string* cp437, std::string* error) {
  size_t bad = 0;
  Cp437Trouble trouble;
  if (ToCp437(page, original, cp437, &bad, &trouble)) return true;
  const std::string where = at();
  if (page != CodePage::kUtf8) {
    *error = where + ": " + Shown(original, page) +
             (trouble == Cp437Trouble::kNotInPage
                  ? " holds the byte " +
                        Hex(static_cast<uint8_t>(original[bad])) +
                        ", which code page " + CodePageName(page) +
                        " has no character for"
                  : std::string(" holds a character that code page 437 has "
                                "no place for"));
    return false;
  }
  Utf8Shape shape;
  AddUtf8Shape(original, &shape);
  bool isLost = !shape.invalid &&
                original.compare(bad, kLostCharacter.size(), kLostCharacter) ==
                    0;
  *error = where + ": " +
           Shown(original, shape.invalid ? CodePage::k437 : CodePage::kUtf8) +
           (shape.invalid ? " is not UTF-8"
            : isLost      ? " holds U+FFFD, the mark of a character "
                            "another program lost"
                          : " holds a character that code page 437 has "
                            "no place for");
  return false;
}

// What storing the value changed in its meaning, or empty.  Numbers
// written with decimals, times without their leading zeros and values
// aligned otherwise keep their meaning; a flag spelt otherwise and dBase's
// "no value" in a number are changes.
// `at` makes the words for where the value stands, only for a change: a
// table of thousands of records has few.
template <typename Where>
std::string ChangeOf(const DbfField& target, const std::string& original,
                     const std::string& value, const std::string& stored,
                     CodePage page, const Where& at) {
  bool noValue = (target.type == 'N' || target.type == 'L') &&
                 stored.empty() && value.find('*') != std::string::npos;
  bool flagRespelt = !noValue && target.type == 'L' && stored != value;
  if (!flagRespelt && !noValue) return "";
  return at() + ": " + Shown(original, page) + " is stored as " +
         Shown(stored, CodePage::k437) +
         (flagRespelt            ? " (queldran reads only T, t, Y and y as yes)"
          : target.type == 'N' ? " (dBase's \"no value\": an empty number)"
                               : " (dBase's \"no value\": an empty flag, "
                                 "read as no)");
}

// R's foreign::write.dbf stores a missing text as NUL bytes and widens a
// text field to the length of its name.  A value of NULs (and blanks) is
// the empty value, and a text longer than its field loses what stands
// behind the field's width when that is only blanks and NULs, together
// with the blanks and NULs it then ends with.  Answers why the value was
// changed so, or "" when it was not.
std::string EmptiedOrNarrowed(const DbfField& target, std::string* value) {
  static const std::string kBlankOrNul(" \0", 2);
  if (value->find('\0') == std::string::npos) return "";
  if (value->find_first_not_of(kBlankOrNul) == std::string::npos) {
    value->clear();
    return "NUL bytes only: no value, as R writes a missing text";
  }
  size_t end = value->find_last_not_of(kBlankOrNul) + 1;
  if (target.type == 'C' && value->size() > target.length &&
      end <= target.length) {
    // The blanks and NULs that end the text are R's padding, also those
    // within the width.
    value->resize(end);
    return "the field holds " + std::to_string(target.length) +
           "; behind that stood only blanks and NULs";
  }
  return "";
}

// The values holding LibreOffice's mark of a character it could not read:
// the first named, the rest counted.
struct LostCharacters {
  std::string first;
  size_t count = 0;

  template <typename Where>
  void Note(const std::string& value, const Where& at) {
    if (value.find(kLostCharacter) != std::string::npos && count++ == 0) {
      first = at();
    }
  }

  std::string Warning() const {
    return first + " holds the bytes EF BF BD" +
           (count > 1 ? " (and " + std::to_string(count - 1) + " more values)"
                      : std::string()) +
           ", which LibreOffice writes for a character it could not read: "
           "it was given a character set other than 437, and those "
           "characters are lost";
  }
};

// Record k of the other program's table in the importer's layout; false,
// with the error naming the record and field, when a value does not go.
bool RepairRecord(std::string_view row, size_t k,
                  const std::vector<const ForeignDbfField*>& sources,
                  CodePage page, const std::string& name, DbfRecord* record,
                  std::vector<std::string>* changes, LostCharacters* lost,
                  std::string* error) {
  *record = BlankDbfRecord();
  (*record)[0] = static_cast<uint8_t>(row[0]);
  for (size_t i = 0; i < sources.size(); ++i) {
    const DbfField& target = DbfFields()[i];
    const std::string original = SourceValue(row, *sources[i]);
    // The words for where the value stands are made only for a message.
    const auto at = [&] {
      return "record " + std::to_string(k) + ", field " + target.name;
    };
    lost->Note(original, at);
    std::string value = original;
    if (page != CodePage::k437 &&
        !ToCodePage437(page, original, [&] { return name + ": " + at(); },
                       &value, error)) {
      return false;
    }
    // After the conversion, so that the width counts characters.
    std::string cut = EmptiedOrNarrowed(target, &value);
    std::string why, stored;
    if (!StoreFieldValue(*record, target, value, &why, &stored)) {
      *error = name + ": " + at() + ": " + Shown(original, page) + " " + why;
      return false;
    }
    std::string change =
        cut.empty() ? ChangeOf(target, original, value, stored, page, at)
                    : at() + ": " + Shown(original, page) + " is stored as " +
                          Shown(stored, CodePage::k437) + " (" + cut + ")";
    if (!change.empty()) changes->push_back(change);
  }
  return true;
}

}  // namespace

bool TableRepair::Walk(const std::function<void(const DbfRecord&)>& each,
                       const std::function<void(const std::string&)>* changes,
                       std::string* error) {
  LostCharacters lost;
  std::vector<std::string> found;
  std::string failure;
  DbfRecord record;
  size_t walked = 0;
  uint8_t err = source_.Walk(
      in_.headerLength, in_.recordLength, in_.recordCount,
      [&](std::string_view row, size_t k) {
        found.clear();
        if (!RepairRecord(row, k, sources_, table_.codePage, name_, &record,
                          &found, &lost, &failure)) {
          return false;
        }
        if (changes != nullptr) {
          for (const std::string& c : found) (*changes)(c);
        }
        each(record);
        ++walked;
        return true;
      });
  if (err != 0) {
    *error = FileError(name_, err);
    return false;
  }
  if (!failure.empty()) {
    *error = failure;
    return false;
  }
  if (walked != in_.recordCount) {
    *error = name_ + " changed while repair read it";
    return false;
  }
  lostCharacters_ = lost.count > 0 ? lost.Warning() : std::string();
  return true;
}

bool TableRepair::Check(const TableEncoding& encoding, std::string* error) {
  table_ = RepairedTable{};
  if (!ReadForeign(source_, name_, &in_, error)) return false;
  table_.recordCount = in_.recordCount;
  if (!MapFields(in_, name_, &sources_, &table_.warnings, error)) return false;
  if (!FindCodePage(source_, name_, in_, sources_, encoding, &table_, error)) {
    return false;
  }
  size_t changes = 0;
  const std::function<void(const std::string&)> count =
      [&](const std::string&) { ++changes; };
  if (!Walk([](const DbfRecord&) {}, &count, error)) return false;
  table_.changeCount = changes;
  if (in_.uncountedRecords > 0) {
    table_.warnings.push_back(
        "the file holds " + std::to_string(in_.uncountedRecords) +
        " more records than its header counts; like dBase, repair leaves "
        "them out");
  }
  if (!lostCharacters_.empty()) table_.warnings.push_back(lostCharacters_);
  return true;
}

bool TableRepair::ChangeLines(
    const std::function<void(const std::string&)>& each, std::string* error) {
  if (table_.changeCount == 0) return true;
  return Walk([](const DbfRecord&) {}, &each, error);
}

bool TableRepair::Records(const std::function<void(const DbfRecord&)>& each,
                          std::string* error) {
  return Walk(each, nullptr, error);
}

bool Repairable(TableSource& source) {
  TableRepair repair(source, "");
  std::string error;
  return repair.Check(TableEncoding{}, &error);
}

}  // namespace queldran::tool
