// What an update run would make of a user record from a table record,
// worked out with the importer's own decoding and record builder, so that
// export can say which users would not come back byte for byte.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_ROUND_TRIP_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_ROUND_TRIP_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capturing_env.h"
#include "convert/records.h"

namespace queldran {
struct RunState;
}

namespace queldran::tool {

class UpdateSimulator {
 public:
  // `env` is never asked for a file: only the importer's messages pass
  // through it, and they are dropped.
  explicit UpdateSimulator(Env& env);
  ~UpdateSimulator();

  // `user` as an update run leaves it when table record `number` is `row`:
  // rebuilt from the row when the run finds the user under the row's
  // OLD_NAME, unchanged when it does not look for him (blank OLD_NAME) or
  // finds nobody.  The pointer fields are left as they are, as an update
  // without OVERWRITE_POINTERS leaves them.
  UserlogRecord Update(uint16_t number, const DbfRecord& row,
                       const UserlogRecord& user);

 private:
  CapturingEnv quiet_;
  std::unique_ptr<RunState> rs_;
};

// The layout names of the values in which the two records differ, each
// once, in record order.
std::vector<std::string> DifferingValues(const UserlogRecord& a,
                                         const UserlogRecord& b);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_ROUND_TRIP_H_
