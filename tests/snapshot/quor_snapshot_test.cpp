// quor_snapshot as its users run it: resumed runs in new processes give the
// digest of one run; statuses 0, 1, 2, 3 and one-line messages; damaged
// files at every byte.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "subprocess.hpp"

namespace quor {
namespace {

namespace fs = std::filesystem;

// Puts the quor_snapshot binary path first, as the program name, and runs it in a new process; the
// Outcome holds its status, standard output and standard error.
test::Outcome tool(std::vector<std::string> args) {
  args.insert(args.begin(), QUOR_SNAPSHOT_PATH);
  return test::run(args);
}

class QuorSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id, so test processes running at once do not share it;
    // anything left from an earlier run with the same id is removed first.
    dir_ = fs::temp_directory_path() / ("quor-snapshot-tool-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the named start scene to NAME.snap in the folder and expects status 0.
  std::string scene(const std::string& name) {
    const std::string path = file(name + ".snap");
    EXPECT_EQ(tool({"scene", name, "--out", path}).exit_code, 0);
    return path;
  }
  // Returns the tool's standard output as it is; the tests compare these strings whole.
  std::string digest(const std::string& path) {
    const test::Outcome o = tool({"digest", path});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    return o.out;
  }
  std::vector<char> bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; the empty iterator marks end of stream.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& path, const std::vector<char>& data) {
    // The temporary stream truncates the file and closes at the end of the statement, so the bytes
    // are on disk before the tool runs.
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }

  fs::path dir_;
};

// Run 100 steps at once, or k steps, saved, and the rest in a new process on
// another thread count: the same digest.
TEST_F(QuorSnapshot, AResumedRunEndsWithTheDigestOfOneRun) {
  for (const char* name : {"moon", "swarm", "cluster"}) {
    const std::string start = scene(name);
    ASSERT_EQ(tool({"run", start, "--steps", "100", "--out", file("whole.snap")}).exit_code, 0);
    const std::string whole = digest(file("whole.snap"));
    // The digest output must be exactly 33 characters, so an empty or failed digest cannot compare
    // equal by accident.
    ASSERT_EQ(whole.size(), 33u);
    // k = 0 saves the start unchanged and runs all 100 steps in the second process; k = 99 leaves
    // one step. That gives 16 resumed runs per scene.
    for (const int k : {0, 1, 50, 99}) {
      for (const int threads : {1, 2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << name << ", k = " << k << ", " << threads << " threads");
        const std::string t = std::to_string(threads);
        // Both halves use the same thread count t, while the whole run used the default.
        ASSERT_EQ(tool({"run", start, "--steps", std::to_string(k), "--threads", t, "--out", file("k.snap")}).exit_code,
                  0);
        const test::Outcome rest = tool(
            {"run", file("k.snap"), "--steps", std::to_string(100 - k), "--threads", t, "--out", file("end.snap")});
        ASSERT_EQ(rest.exit_code, 0) << rest.err;
        EXPECT_EQ(digest(file("end.snap")), whole);
        // diff prints nothing when the two snapshots match.
        EXPECT_EQ(tool({"diff", file("end.snap"), file("whole.snap")}).out, "");
      }
    }
  }
}

TEST_F(QuorSnapshot, StatusesAndMessages) {
  const std::string moon = scene("moon");
  // The moon scene three steps on, used below as a file that differs from the start.
  ASSERT_EQ(tool({"run", moon, "--steps", "3", "--out", file("moon3.snap")}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  };
  // Per the cases: bad arguments give status 2, file problems 3, a diff that finds a difference 1,
  // and success 0.
  const Case cases[] = {
      {{}, 2, "", "a command is needed"},
      {{"fly"}, 2, "", "unknown command fly"},
      {{"scene", "sun", "--out", file("x")}, 2, "", "unknown scene sun (scenes: moon, swarm, cluster)"},
      {{"scene", "moon"}, 2, "", "scene takes a NAME and --out FILE"},
      {{"run", moon, "--steps", "-1", "--out", file("x")}, 2, "", "--steps takes a count of steps, 0 or more"},
      {{"run", moon, "--steps", "1", "--threads", "0", "--out", file("x")}, 2, "", "--threads takes a count"},
      {{"run", moon, "--steps", "1", "--dt", "nan", "--out", file("x")}, 2, "", "--dt takes a finite number"},
      {{"run", moon, "--steps", "1", "--out", file("x"), "--out", file("y")}, 2, "", "--out given twice"},
      {{"digest", moon, "--fast", "1"}, 2, "", "unknown option --fast"},
      {{"digest", file("missing")}, 3, "", file("missing") + ": byte 0: cannot open: No such file or directory\n"},
      {{"run", moon, "--steps", "1", "--out", file("no/folder")}, 3, "", "cannot create a file in the folder"},
      {{"diff", moon, moon}, 0, "", ""},
      {{"diff", moon, file("moon3.snap")}, 1, "body 1 position.x: 0x3fdeae772f4acf81 (0.47939853304273333) vs 0x", ""},
      {{"info", moon}, 0, "bodies 2: 1 static, 1 dynamic, 0 kinematic; 1 active, 1 attracting\n", ""},
      {{"info", moon},
       0,
       "settings: G 0.001, damping 0, contact threshold 0.029999999999999999\nlast step size 0.01\n",
       ""},
  };
  for (const Case& c : cases) {
    const test::Outcome o = tool(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(o.exit_code, c.status) << o.err;
    // find of an empty string returns 0, so an empty expected part checks nothing on that stream.
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    // Status 3 messages must be a single line: the first newline is the last character.
    if (c.status == 3) {
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
    }
    // Success and "differs" write nothing to standard error.
    if (c.status == 0 || c.status == 1) {
      EXPECT_EQ(o.err, "");
    }
  }
  // None of the refused commands with --out x created that file.
  EXPECT_FALSE(fs::exists(file("x")));
}

// Two runs that part at a known step: replay names it, and the body and
// field, with both values.
TEST_F(QuorSnapshot, ReplayFindsWhereTwoRunsPart) {
  const std::string swarm = scene("swarm");
  // --record writes the states after each step, which replay --check compares against.
  ASSERT_EQ(tool({"run", swarm, "--steps", "5", "--out", file("a.snap"), "--record", file("a.rec")}).exit_code, 0);
  // Replaying with 3 threads must still reproduce every recorded state.
  test::Outcome same = tool({"replay", swarm, "--steps", "5", "--threads", "3", "--check", file("a.rec")});
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(same.out, "the same states after each of 5 steps\n");
  // The same run, but its third step a little longer.
  ASSERT_EQ(tool({"run", swarm, "--steps", "2", "--out", file("b2.snap"), "--record", file("b.rec")}).exit_code, 0);
  ASSERT_EQ(tool({"run", file("b2.snap"), "--steps", "3", "--dt", "0.010000000000000002", "--out", file("b.snap"),
                  "--record", file("b3.rec")})
                .exit_code,
            0);
  // Appending the recording of steps 3 to 5 to that of steps 1 and 2 gives one five-step recording
  // whose third step differs.
  std::vector<char> rec = bytes(file("b.rec")), tail = bytes(file("b3.rec"));
  rec.insert(rec.end(), tail.begin(), tail.end());
  write(file("b.rec"), rec);
  const test::Outcome parted = tool({"replay", swarm, "--steps", "5", "--check", file("b.rec")});
  EXPECT_EQ(parted.exit_code, 1) << parted.err;
  // The first difference reported must be the last step size, not a settings line.
  EXPECT_EQ(parted.out.rfind("step 3: settings", 0), std::string::npos);
  EXPECT_EQ(parted.out.rfind("step 3: last step size: 0x3f847ae147ae147b (0.01) vs 0x3f847ae147ae147c", 0), 0u)
      << parted.out;
  // Asking for 6 steps of a 5-state recording is a file problem, status 3.
  const test::Outcome short_recording = tool({"replay", swarm, "--steps", "6", "--check", file("a.rec")});
  EXPECT_EQ(short_recording.exit_code, 3);
  EXPECT_NE(short_recording.err.find("the recording ends after 5 states"), std::string::npos) << short_recording.err;
}

// Every truncation, and a flipped bit in every byte, of a small snapshot: exit
// 3 and one line, and the output file is never written.
TEST_F(QuorSnapshot, DamagedFilesAtEveryByteAreRefused) {
  // The moon scene's size is pinned at 312 bytes, so the loop below covers each byte of a known
  // layout.
  const std::vector<char> good = bytes(scene("moon"));
  ASSERT_EQ(good.size(), 312u);
  const std::string damaged = file("damaged.snap"), out = file("out.snap");
  // For n below 312 the file is cut to n bytes (0 to 311, never whole); from 312 on, bit n % 8 of
  // byte n - 312 is flipped, e.g. n = 315 flips bit 3 (mask 8) of byte 3.
  for (std::size_t n = 0; n < 2 * good.size(); ++n) {
    std::vector<char> data = good;
    if (n < good.size())
      data.resize(n);
    else
      data[n - good.size()] ^= static_cast<char>(1 << (n % 8));
    write(damaged, data);
    const test::Outcome o = tool({"run", damaged, "--steps", "1", "--out", out});
    ASSERT_EQ(o.exit_code, 3) << (n < good.size() ? "truncated to " : "a bit flipped in byte ") << n % good.size();
    // The message starts with the tool name, the file path and the byte offset of the fault.
    ASSERT_EQ(o.err.rfind("quor_snapshot: " + damaged + ": byte ", 0), 0u) << o.err;
    ASSERT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  }
  // No damaged input ever led to the output file being written.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace quor
