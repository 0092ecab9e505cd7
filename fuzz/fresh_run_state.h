// A RunState made fresh for each fuzz input, in storage that lives as long
// as the process.  The run state holds the name index, over a megabyte:
// allocating and freeing it for every input made the kernel's page faults
// cost more than the run itself.  Constructed in place, it still starts
// from its declared values every time, so no input sees another's state.
#ifndef QUELDRAN_FUZZ_FRESH_RUN_STATE_H_
#define QUELDRAN_FUZZ_FRESH_RUN_STATE_H_

#include <cstddef>
#include <new>

#include "driver/run_state.h"

namespace queldran::fuzz {

class FreshRunState {
 public:
  explicit FreshRunState(Env& env) : rs_(new (Storage()) RunState(env)) {}
  ~FreshRunState() { rs_->~RunState(); }
  FreshRunState(const FreshRunState&) = delete;
  FreshRunState& operator=(const FreshRunState&) = delete;

  RunState& operator*() { return *rs_; }
  RunState* operator->() { return rs_; }

 private:
  static void* Storage() {
    alignas(RunState) static std::byte storage[sizeof(RunState)];
    return storage;
  }
  RunState* rs_;
};

}  // namespace queldran::fuzz

#endif  // QUELDRAN_FUZZ_FRESH_RUN_STATE_H_
