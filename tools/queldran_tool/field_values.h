// A value, as a person or another program gave it, put into its field of
// the importer's layout: the checks that from-csv and repair share, so
// that both refuse what queldran would silently read otherwise.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_VALUES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_VALUES_H_

#include <string>

#include "convert/records.h"
#include "dbf/dbf_layout.h"

namespace queldran::tool {

// Puts `value` (code page 437) into the field as dBase stores it.  Number
// fields lose the blanks around the value and must hold a whole number,
// decimal or "$" hex, as queldran reads it; a time of 1 to 3 digits in a
// STAMPk_T field, as a spreadsheet makes of "0930", gets its leading zeros
// back.  False, with the record unchanged and the reason in *why ("is not a
// whole number ...", "has 11 characters, the field holds 10"), when the
// value cannot be stored so.
bool StoreFieldValue(DbfRecord& record, const DbfField& field,
                     std::string value, std::string* why);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_FIELD_VALUES_H_
