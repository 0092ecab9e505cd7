// A configuration line that queldran reads but cannot honour as written:
// an unknown key (a newer file may carry keys this version lacks, so the
// line is ignored rather than refused), a key spelt with blanks around
// "=", or a value that a flag or MODE does not know.  queldran warns about
// such a line and the tool's preview names it, in one wording.
#ifndef QUELDRAN_CONFIG_CONFIG_DOUBTS_H_
#define QUELDRAN_CONFIG_CONFIG_DOUBTS_H_

#include <string>
#include <string_view>

namespace queldran {

// What is wrong with a line of `key` and `value` (both upper-cased, as
// queldran applies them, code page 437) and what queldran does with it;
// empty when the line does what it says.  DEBUG=FALSE or OFF and
// OVERWRITE_POINTERS=FALSE or OFF are a plain "no" (the flag stays off),
// and the file names and LOGLEVEL are no question of this kind.
std::string ConfigLineDoubt(std::string_view key, std::string_view value);

// True for the seven keys queldran knows, spelt as it applies them.
bool IsConfigKey(std::string_view key);

}  // namespace queldran

#endif  // QUELDRAN_CONFIG_CONFIG_DOUBTS_H_
