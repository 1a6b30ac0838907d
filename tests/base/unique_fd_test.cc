// The descriptor's one owner: it closes what it holds exactly once, when it
// goes or takes another, and a move leaves the number to the new owner.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

#include "base/unique_fd.h"

namespace kpg {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

/// A descriptor of its own on /dev/null.
int open_null() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoes) {
  const int fd = open_null();
  { UniqueFd owner(fd); }
  EXPECT_FALSE(is_open(fd));
}

TEST(UniqueFd, AMoveHandsTheDescriptorOverAndTheOldOwnerClosesNothing) {
  const int fd = open_null();
  UniqueFd kept;
  {
    UniqueFd first(fd);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(-1, first.get());
    kept = std::move(second);
  }
  EXPECT_TRUE(is_open(fd)) << "a moved-from owner closed it";
  EXPECT_EQ(fd, kept.get());
}

TEST(UniqueFd, TakingAnotherClosesTheOneBefore) {
  const int first = open_null();
  const int second = open_null();
  UniqueFd owner(first);
  owner = UniqueFd(second);
  EXPECT_FALSE(is_open(first));
  EXPECT_TRUE(is_open(second));
  owner.reset();
  EXPECT_FALSE(is_open(second));
  EXPECT_FALSE(owner);
}

TEST(UniqueFd, MovedOntoItselfItKeepsTheDescriptor) {
  const int fd = open_null();
  UniqueFd owner(fd);
  UniqueFd& same = owner;
  owner = std::move(same);
  EXPECT_EQ(fd, owner.get());
  EXPECT_TRUE(is_open(fd));
}

TEST(UniqueFd, ReleasedTheDescriptorStaysOpenForTheCaller) {
  const int fd = open_null();
  int released;
  {
    UniqueFd owner(fd);
    released = owner.release();
  }
  EXPECT_EQ(fd, released);
  EXPECT_TRUE(is_open(fd));
  ::close(fd);
}

}  // namespace
}  // namespace kpg
