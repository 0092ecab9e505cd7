// A value, as a person or another program gave it, put into its field of
// the importer's layout: the checks that from-csv and repair share, so
// that both refuse what queldran would silently read otherwise.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_VALUES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_VALUES_H_

#include <string>
#include <string_view>

#include "convert/records.h"
#include "dbf/dbf_layout.h"

namespace queldran::tool {

// The value (code page 437) as it goes into the field.  Number fields lose
// the blanks around the value and must hold a whole number, decimal or "$"
// hex, as queldran reads it; a number of asterisks only, dBase's "no
// value", is the empty number.  A time of 1 to 3 digits in a STAMPk_T
// field, as a spreadsheet makes of "0930", gets its leading zeros back.  A
// flag (L) field becomes T or F from any usual spelling of yes or no (T/F,
// Y/N, 1/0, true/false, yes/no, in any case); blank and dBase's "?" (no
// value, read as no) stay as they are, and asterisks only are the empty
// flag, as they are the empty number.
// False, with the reason in *why ("is not a whole number ...", "has 11
// characters, the field holds 10"), when the value cannot be stored so.
bool FieldValueToStore(const DbfField& field, std::string value,
                       std::string* stored, std::string* why);

// FieldValueToStore into the field's place in `record`, as dBase stores it;
// false with the record unchanged when the value cannot be stored.  With
// `stored`, that gets the value as it went in.
bool StoreFieldValue(DbfRecord& record, const DbfField& field,
                     std::string value, std::string* why,
                     std::string* stored = nullptr);

// The flag's T or F for a spelling of yes or no, or 0 when it is none.
char FlagLetter(std::string_view value);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_VALUES_H_
