#include "datafile/open_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "base/error.h"
#include "datafile/field_reader.h"
#include "tests/support/temp_folder.h"

namespace kpg {
namespace {

int open_error(const std::filesystem::path& folder, std::string_view name) {
  try {
    open_read_only(folder, name);  // closed at once
  } catch (const ProgramError& error) {
    return error.number();
  }
  return 0;
}

class OpenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("present.dat", "Pine Lake\r\n");
    std::filesystem::create_directory(folder_.path() / "sub");
    folder_.write("sub/inner.dat", "Cedar Bay\r\n");
  }
  testing::TempFolder folder_;
};

TEST_F(OpenFileTest, MapsFailuresOntoFileErrors) {
  struct Case {
    std::string_view name;
    int error;  // 0: opens
  };
  const Case cases[] = {
      {"present.dat", 0},
      {"sub/inner.dat", 0},
      {"", kBadFileNameOrNumber},
      {"missing.dat", kFileNotFound},
      {"sub/missing.dat", kFileNotFound},
      {"nofolder/present.dat", kPathNotFound},
      {"nofolder/deeper/present.dat", kPathNotFound},
      {"present.dat/inner.dat", kPathNotFound},  // a file where a folder should be
      {"sub", kPathFileAccessError},             // a folder named as the file
      {".", kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "name \"" << c.name << "\"");
    EXPECT_EQ(c.error, open_error(folder_.path(), c.name));
  }
}

// None of these may block or be read: each is refused with the error a
// folder gets, at once (a FIFO without a writer would hold open() forever,
// /dev/zero would never end).
TEST_F(OpenFileTest, WhatIsNotARegularFileIsAnAccessError) {
  ASSERT_EQ(0, ::mkfifo((folder_.path() / "fifo.dat").c_str(), 0600));
  std::filesystem::create_symlink("/dev/zero", folder_.path() / "zero.dat");
  std::filesystem::create_symlink(folder_.path() / "present.dat", folder_.path() / "link.dat");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (folder_.path() / "socket.dat").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  struct Case {
    std::string_view name;
    int error;
  };
  const Case cases[] = {
      {"fifo.dat", kPathFileAccessError},
      {"zero.dat", kPathFileAccessError},
      {"/dev/null", kPathFileAccessError},
      {"/dev/tty", kPathFileAccessError},
      {"socket.dat", kPathFileAccessError},
      {"sub", kPathFileAccessError},
      {"link.dat", 0},  // a link to a regular file is that file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "name \"" << c.name << "\"");
    EXPECT_EQ(c.error, open_error(folder_.path(), c.name));
  }
  ::close(listener);
}

TEST_F(OpenFileTest, RegularFileReadsAsBlockingAfterTheOpen) {
  const UniqueFd descriptor = open_read_only(folder_.path(), "present.dat");
  EXPECT_EQ(0, ::fcntl(descriptor.get(), F_GETFL) & O_NONBLOCK);
}

TEST_F(OpenFileTest, NameIsRelativeToTheFolderUnlessAbsolute) {
  EXPECT_EQ(kFileNotFound, open_error(folder_.path() / "sub", "present.dat"));
  EXPECT_EQ(0, open_error(folder_.path() / "sub", "inner.dat"));
  EXPECT_EQ(0, open_error(folder_.path() / "sub", (folder_.path() / "present.dat").string()));
}

/// Runs `body` and returns what it returned (0..254). Root reads any file,
/// so as root `body` runs in a child process that has become an
/// unprivileged user (nobody's ids, no supplementary groups) first; 255
/// means the child could not drop its privileges or did not end normally.
int as_unprivileged_user(int (*body)(const std::filesystem::path&), const std::filesystem::path& folder) {
  if (::geteuid() != 0) return body(folder);
  const pid_t child = ::fork();
  if (child < 0) return 255;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
    ::_exit(body(folder));
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

TEST_F(OpenFileTest, FileWithoutReadPermissionIsAccessError) {
  const std::filesystem::path file = folder_.write("locked.dat", "secret\r\n");
  ASSERT_EQ(0, ::chmod(file.c_str(), 0));
  // Anyone may pass through the folder and read present.dat, so only the
  // file's own permission stands in the way.
  ASSERT_EQ(0, ::chmod(folder_.path().c_str(), 0755));
  ASSERT_EQ(0, ::chmod((folder_.path() / "present.dat").c_str(), 0644));
  EXPECT_EQ(0, as_unprivileged_user([](const std::filesystem::path& folder) { return open_error(folder, "present.dat"); },
                                    folder_.path()));
  EXPECT_EQ(kPathFileAccessError,
            as_unprivileged_user([](const std::filesystem::path& folder) { return open_error(folder, "locked.dat"); },
                                 folder_.path()));
}

TEST_F(OpenFileTest, FieldReaderRaisesTheOpenErrorAndStaysClosed) {
  FieldReader reader(folder_.path());
  try {
    reader.open_input("nofolder/present.dat");
    ADD_FAILURE() << "opened";
  } catch (const ProgramError& error) {
    EXPECT_EQ(kPathNotFound, error.number());
  }
  EXPECT_FALSE(reader.is_open());
  reader.open_input("present.dat");
  EXPECT_EQ("Pine Lake", reader.read_text_field());
}

TEST(RaiseReadErrorTest, LockRefusalsArePermissionDeniedOthersAccessErrors) {
  struct Case {
    int error_number;
    int error;
  };
  const Case cases[] = {
      {EAGAIN, kPermissionDenied}, {EWOULDBLOCK, kPermissionDenied}, {ETXTBSY, kPermissionDenied},
      {EIO, kPathFileAccessError}, {EBADF, kPathFileAccessError},     {EISDIR, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.error_number);
    try {
      raise_read_error(c.error_number);
    } catch (const ProgramError& error) {
      EXPECT_EQ(c.error, error.number());
    }
  }
}

}  // namespace
}  // namespace kpg
