/*
 * Checks a line's key first and its value second against the exact spellings ApplySetting acts on,
 * and words a warning when neither would take effect. Nothing is changed here; NoteDoubt puts the
 * file name and line number in front.
 */
#include "config/config_doubts.h"

#include <initializer_list>

#include "text/text_helpers.h"

namespace queldran {

namespace {

// Must match the keys ApplySetting handles: one missing here would be reported as ignored although
// it is applied.
const char* const kKeys[] = {"DEBUG",       "MODE",      "ERROR_LOG",
                             "DBF_USERLOG", "TBBS_PATH", "OVERWRITE_POINTERS",
                             "LOGLEVEL"};

bool IsOneOf(std::string_view value, std::initializer_list<const char*> set) {
  for (const char* v : set) {
    if (value == v) return true;
  }
  return false;
}

std::string Trimmed(std::string_view s) { return TrimChar('B', ' ', s).Str(); }

}  // namespace

bool IsConfigKey(std::string_view key) {
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

std::string ConfigLineDoubt(std::string_view key, std::string_view value) {
  const std::string k(key), v(value);
  if (!IsConfigKey(key)) {
    // "MODE = UPDATE" arrives as "MODE " and " UPDATE"; trimming both gives the suggestion
    // MODE=UPDATE.
    const std::string meant = Trimmed(key);
    if (IsConfigKey(meant)) {
      return "blanks around \"=\" make the key \"" + k + "\", not " + meant +
             ": queldran ignores the line (write " + meant + "=" +
             Trimmed(value) + ")";
    }
    return "unknown key \"" + k + "\": queldran ignores the line";
  }
  // The match is exact, so an empty value or a trailing blank is doubted too.
  if (key == "MODE" && !IsOneOf(value, {"UPDATE", "APPEND", "OVERWRITE"})) {
    return "MODE=" + v +
           " is not UPDATE, APPEND or OVERWRITE: queldran ignores it (one "
           "MODE line each for UPDATE and APPEND selects both)";
  }
  if (key == "DEBUG" && !IsOneOf(value, {"TRUE", "ON", "FALSE", "OFF"})) {
    return "DEBUG=" + v +
           " is not TRUE or ON: queldran ignores it (nothing switches debug "
           "off)";
  }
  // Unlike DEBUG, ON is doubted here, since ApplySetting accepts only TRUE.
  if (key == "OVERWRITE_POINTERS" && !IsOneOf(value, {"TRUE", "FALSE", "OFF"})) {
    return "OVERWRITE_POINTERS=" + v +
           " is not TRUE: queldran ignores it (only TRUE switches it on)";
  }
  return "";
}

}  // namespace queldran
