// Making the system refuse threads, as it does at its limits (too many
// threads, no memory for another stack), for tests of what a part of the
// guide does when its thread cannot start.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace kpg::testing {

/// While one lives, every thread this process starts with the default
/// attributes (std::thread's, and SDL's) fails to start: the default stack
/// is made larger than any address space, so the system cannot map it.
class RefusedThreads {
 public:
  RefusedThreads() {
    if (pthread_getattr_default_np(&saved_) != 0) throw std::runtime_error("pthread_getattr_default_np");
    pthread_attr_t huge;
    pthread_getattr_default_np(&huge);
    const std::size_t size = (std::numeric_limits<std::size_t>::max() / 4) & ~std::size_t{0xFFFF};
    if (pthread_attr_setstacksize(&huge, size) != 0 || pthread_setattr_default_np(&huge) != 0) {
      pthread_attr_destroy(&huge);
      pthread_attr_destroy(&saved_);
      throw std::runtime_error("cannot change the default thread attributes");
    }
    pthread_attr_destroy(&huge);
  }
  ~RefusedThreads() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  RefusedThreads(const RefusedThreads&) = delete;
  RefusedThreads& operator=(const RefusedThreads&) = delete;

 private:
  pthread_attr_t saved_;
};

}  // namespace kpg::testing
