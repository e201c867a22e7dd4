// Outputs replace regular files whole, follow links, keep permission bits and
// refuse everything that is not a regular file before writing anything.
#include "platform/files/atomic_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_checks.h"

namespace kal {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder from mkdtemp, removed whole in TearDown, so names() lists exactly
// what a test left behind, temporary files included.
class AtomicOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kal_output_XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why it is given the string's own writable
    // buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void put(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // The whole round trip; `out` is destroyed after commit(), when done_ is set, so its destructor
  // removes nothing.
  static void replace(const std::string& file, const std::string& text) {
    AtomicOutput out(file);
    out.write(text.data(), text.size());
    out.commit();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    // Sorted, so the expected lists can be compared whatever order the folder is read in.
    std::sort(left.begin(), left.end());
    return left;
  }

  fs::path dir_;
};

// Each case must throw from the constructor with a reason that begins with the given text, as
// rfind(reason, 0) == 0 checks.
TEST_F(AtomicOutputTest, WhatIsNotARegularFileIsRefusedBeforeWriting) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path("sock").c_str());
  // bind creates the socket file in the test folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_directory(path("folder"));
  // A link to the FIFO must be refused as a FIFO, so links are followed before the kind of file is
  // checked.
  fs::create_symlink(path("fifo"), path("to-fifo"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/dev/null", "is a device"},    {path("fifo"), "is a FIFO"},           {path("sock"), "is a socket"},
      {path("folder"), "is a folder"}, {path("folder") + "/", "is a folder"}, {path("to-fifo"), "is a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      AtomicOutput out(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const OutputFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.reason, 0), 0u) << e.what();
    }
  }
  ::close(sock);
  // Only the four names made here are left: no refused case created a temporary file.
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "folder", "sock", "to-fifo"}));
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  // /dev/null is still a character device, so it was not replaced.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(AtomicOutputTest, LinksAreFollowedAndPermissionBitsKept) {
  put(path("real.txt"), "old");
  ASSERT_EQ(::chmod(path("real.txt").c_str(), 0604), 0);
  // A relative link target, taken from the link's folder; dangling.txt points to new.txt, which
  // does not exist yet.
  fs::create_symlink("real.txt", path("link.txt"));
  fs::create_symlink("new.txt", path("dangling.txt"));
  replace(path("link.txt"), "new contents");
  // Writing through a dangling link creates its target and leaves the link in place.
  replace(path("dangling.txt"), "made through a link");
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
  EXPECT_TRUE(fs::is_symlink(path("dangling.txt")));
  EXPECT_EQ(read(path("real.txt")), "new contents");
  EXPECT_EQ(read(path("new.txt")), "made through a link");
  struct stat st {};
  ASSERT_EQ(::stat(path("real.txt").c_str(), &st), 0);
  // The 0604 set above survives the replacement, copied from the old file's mode masked with
  // 07777.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling.txt", "link.txt", "new.txt", "real.txt"}));
}

// Only root may give a file to another user: then the replaced file keeps
// its owner and group, as an editor run by root leaves a user's file theirs.
TEST_F(AtomicOutputTest, OwnerAndGroupAreKeptWhenReplacedByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  put(path("theirs.txt"), "old");
  // Only root may do this chown, hence the skip above for everyone else.
  ASSERT_EQ(::chown(path("theirs.txt").c_str(), 65534, 65534), 0);
  replace(path("theirs.txt"), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path("theirs.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(read(path("theirs.txt")), "new");
}

// The full disk is a file size limit, which fails a write part way like a
// full disk does.
TEST_F(AtomicOutputTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  put(path("keep.txt"), "the user's file");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the size limit fails with an error rather than ending the
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  {
    AtomicOutput out(path("keep.txt"));
    rlimit limit = saved;
    // The limit is set after the constructor, so the temporary file itself is still created; the
    // 1000-byte write then fails once 100 bytes are written.
    limit.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string big(1000, 'x');
    EXPECT_THROW(out.write(big.data(), big.size()), OutputFileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
  }
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(read(path("keep.txt")), "the user's file");
  // Leaving the block destroyed the uncommitted output, which removed its temporary file; the old
  // file kept its contents.
  EXPECT_EQ(names(), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(AtomicOutputTest, SameFileIsFoundThroughOtherNames) {
  put(path("a.txt"), "a");
  put(path("b.txt"), "b");
  fs::create_hard_link(path("a.txt"), path("hard.txt"));
  fs::create_symlink(path("a.txt"), path("soft.txt"));
  EXPECT_TRUE(sameFile(path("a.txt"), path("hard.txt")));
  EXPECT_TRUE(sameFile(path("a.txt"), path("soft.txt")));
  // A path with "/./" in it still names the same file, because stat resolves it.
  EXPECT_TRUE(sameFile(path("a.txt"), dir_.string() + "/./a.txt"));
  EXPECT_FALSE(sameFile(path("a.txt"), path("b.txt")));
  // A missing path is never the same file: its stat fails, so sameFile returns false.
  EXPECT_FALSE(sameFile(path("a.txt"), path("missing.txt")));
}

}  // namespace
}  // namespace kal
