// Snapshot files: saved whole or not at all, the old file intact after any
// failure, and no temporary file left behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quor/snapshot.hpp"
#include "snapshot_support.hpp"

namespace quor {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder, named by process id, that is removed afterwards.
class SnapshotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quor-snapshot-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // One test leaves the folder read-only; restoring owner rights lets remove_all delete its
    // entries.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  // The files in the folder: the target alone, no temporary left over.
  std::size_t files() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
};

TEST_F(SnapshotFile, SavesAndLoadsAndReplacesTheOldFile) {
  const fs::path path = dir_ / "world.snap";
  QuorWorld world = test::oddWorld();
  // A successful save reports the message "ok".
  ASSERT_EQ(saveSnapshotFile(world, path).message(), "ok");
  world.step(0.01);
  ASSERT_EQ(saveSnapshotFile(world, path).message(), "ok");
  // The second save replaced the first, leaving one file and no temporary.
  EXPECT_EQ(files(), 1u);
  QuorWorld loaded;
  ASSERT_EQ(loadSnapshotFile(path, loaded).message(), "ok");
  // The loaded world must serialize to the same bytes as the stepped one.
  EXPECT_EQ(saveSnapshot(loaded), saveSnapshot(world));
}

TEST_F(SnapshotFile, AFullDiskLeavesTheOldFileIntact) {
  const fs::path path = dir_ / "world.snap";
  QuorWorld small;
  small.add(QuorBody::static_({0, 0, 0, 1}));
  ASSERT_TRUE(saveSnapshotFile(small, path).ok());
  const auto old = fs::file_size(path);
  // A limit on the size of files written makes write() fail as on a full disk.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // By default exceeding the file size limit delivers SIGXFSZ and ends the process; ignored,
  // write() fails with EFBIG instead.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // A 1000-byte limit that the odd world's snapshot must exceed, so the save fails partway at byte
  // 1000.
  limit.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const SnapshotError error = saveSnapshotFile(test::oddWorld(), path);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(error.ok());
  EXPECT_NE(error.problem.find("cannot write the new file: File too large"), std::string::npos) << error.message();
  EXPECT_EQ(error.offset, 1000u);
  // The old file keeps its size, and files() shows the partial temporary was removed.
  EXPECT_EQ(fs::file_size(path), old);
  EXPECT_EQ(files(), 1u);
  QuorWorld loaded;
  EXPECT_TRUE(loadSnapshotFile(path, loaded).ok());
}

TEST_F(SnapshotFile, AMissingOrReadOnlyFolderIsAnError) {
  const SnapshotError missing = saveSnapshotFile(test::oddWorld(), dir_ / "no such folder" / "world.snap");
  EXPECT_EQ(missing.message(), "byte 0: cannot create a file in the folder: No such file or directory");

  const fs::path path = dir_ / "world.snap";
  ASSERT_TRUE(saveSnapshotFile(test::oddWorld(), path).ok());
  // The folder becomes readable and searchable but not writable by anyone.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Root writes into read-only folders: the save runs in a child that is
  // "nobody" then, and says by its status whether the message was right.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // setgid runs before setuid, since after giving up root the group could no longer be changed;
    // status 2 marks a failure to drop rights.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const SnapshotError readonly = saveSnapshotFile(QuorWorld{}, path);
    ::_exit(readonly.message() == "byte 0: cannot create a file in the folder: Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  QuorWorld loaded;
  EXPECT_TRUE(loadSnapshotFile(path, loaded).ok());
  // The file written before the folder became read-only is still whole and loadable.
  EXPECT_EQ(loaded.size(), test::oddWorld().size());
}

TEST_F(SnapshotFile, LoadingLeavesTheWorldUntouchedOnAnyFault) {
  QuorWorld world = test::oddWorld();
  const auto before = saveSnapshot(world);
  EXPECT_EQ(loadSnapshotFile(dir_ / "missing.snap", world).message(), "byte 0: cannot open: No such file or directory");
  // A folder is refused before any byte is read.
  EXPECT_EQ(loadSnapshotFile(dir_, world).message(), "byte 0: not a regular file");
  std::ofstream(dir_ / "short.snap") << "QUORSNAP";
  // The file holds only the 8 bytes written, so reading stops at byte 8 where the format version
  // should begin.
  EXPECT_EQ(loadSnapshotFile(dir_ / "short.snap", world).message(), "byte 8: truncated inside the format version");
  // None of the three failed loads changed the world.
  EXPECT_EQ(saveSnapshot(world), before);
}

}  // namespace
}  // namespace quor
