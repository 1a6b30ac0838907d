// The error number an operation raises, 0 when it returns normally.
#pragma once

#include "base/error.h"

namespace kpg::testing {

template <class Operation>
int error_of(Operation&& operation) {
  try {
    operation();
  } catch (const ProgramError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace kpg::testing
