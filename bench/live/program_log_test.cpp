// What the benches read from the program's debug.txt: the log followed
// across partial writes and the program's rotation into debug.old.txt, the
// lines told apart as the program writes them, and the benches' argument
// lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_arguments.h"
#include "program_log.h"
#include "program_log_lines.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder and writes debug.txt there the way the program does.
class FollowedLog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

  // The temporary stream is closed at the end of the statement, so every append is on disk before
  // the next poll. Binary mode keeps the CRLF as written.
  void append(const std::string& text) { std::ofstream(dir_ + "/debug.txt", std::ios::app | std::ios::binary) << text; }
  // The program's rotation: debug.txt becomes debug.old.txt.
  void rotate() { fs::rename(dir_ + "/debug.txt", dir_ + "/debug.old.txt"); }
  std::vector<std::string> lines(const livebench::ProgramLog& log) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < log.size(); ++i) out.push_back(log.line(i));
    return out;
  }

  testsupport::ScratchDir scratch_{"program_log_test"};
  // This reference is bound to scratch_'s path, so scratch_ must stay declared first.
  const std::string& dir_ = scratch_.path();
};

TEST_F(FollowedLog, ReadsWholeLinesOnceAsTheyAreWritten) {
  livebench::ProgramLog log(dir_);
  // With no file, stat fails and nothing is followed yet.
  EXPECT_EQ(log.poll(), 0u) << "no file yet";
  append("one\r\ntw");
  // "tw" waits in the partial line until its "\r\n" arrives.
  EXPECT_EQ(log.poll(), 1u) << "a line not yet ended waits";
  append("o\r\nthree\r\n");
  log.poll();
  EXPECT_EQ(lines(log), (std::vector<std::string>{"one", "two", "three"}));
  // offset_ is already at the file's end, so another poll reads no bytes.
  EXPECT_EQ(log.poll(), 3u) << "nothing read twice";
}

TEST_F(FollowedLog, FollowsTheRotationIntoTheOldFile) {
  // Lines written before the rotation and not read yet come from
  // debug.old.txt, before the new debug.txt's; also when the new file is
  // made only after a poll saw none.
  for (const bool newFileAtOnce : {true, false}) {
    SCOPED_TRACE(newFileAtOnce ? "new file at once" : "new file later");
    // The loop reuses one folder, so the previous round's files are removed first.
    fs::remove(dir_ + "/debug.txt");
    fs::remove(dir_ + "/debug.old.txt");
    livebench::ProgramLog log(dir_);
    append("a\r\n");
    log.poll();
    append("b\r\nc");
    // The line "c" is ended only by the second append.
    append("\r\n");
    // "b" and "c" are still unread when the file moves.
    rotate();
    if (newFileAtOnce) append("d\r\n");
    // This poll sees debug.txt missing or on another inode, reads "b" and "c" from debug.old.txt,
    // then starts on debug.txt if it exists.
    log.poll();
    if (!newFileAtOnce) {
      // Without a new file, only the old file's lines are there, and inode_ stays 0 until
      // debug.txt appears.
      EXPECT_EQ(lines(log), (std::vector<std::string>{"a", "b", "c"}));
      append("d\r\n");
      log.poll();
    }
    append("e\r\n");
    log.poll();
    EXPECT_EQ(lines(log), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  }
}

TEST_F(FollowedLog, FollowsANewProgramsLogFromItsStart) {
  livebench::ProgramLog log(dir_);
  append("first program\r\nits last line\r\n");
  log.poll();
  // Called before the new program writes. The lines read so far stay.
  log.restart();
  // The new program's log, shorter or not, under the same name.
  fs::remove(dir_ + "/debug.txt");
  // Because the new file is longer than the old read offset, the shrink check alone would not
  // notice it. Only restart's reset to offset 0 brings in this line's start.
  append("second program, a longer first line than the first program's whole log\r\n");
  log.poll();
  EXPECT_EQ(lines(log), (std::vector<std::string>{"first program", "its last line",
                                                  "second program, a longer first line than the first program's "
                                                  "whole log"}));
}

TEST_F(FollowedLog, FindsCountsAndWaitsFromALine) {
  livebench::ProgramLog log(dir_);
  append("x 1\r\ny\r\nx 2\r\n");
  log.poll();
  const auto x = livebench::containing("x ");
  EXPECT_EQ(log.find(0, x), 0u);
  EXPECT_EQ(log.find(1, x), 2u);
  // Past the last match, find returns size() and not npos.
  EXPECT_EQ(log.find(3, x), log.size()) << "none from there";
  EXPECT_EQ(log.count(0, log.size(), x), 2);
  // [1, 2) covers only "y".
  EXPECT_EQ(log.count(1, 2, x), 0);
  // A zero timeout still polls once before returning npos.
  EXPECT_EQ(log.waitFor(3, x, 0), livebench::ProgramLog::npos);
  append("x 3\r\n");
  // waitFor polls by itself, so the new line is read without a poll call here.
  EXPECT_EQ(log.waitFor(3, x, 1000), 3u) << "a line written since is found";
}

TEST_F(FollowedLog, TimesALineByItsOwnStamp) {
  livebench::ProgramLog log(dir_);
  append("[ 2024-05-01 12:00:00:250 ]: Debug:\tfirst (file:a.cpp, line:1, func: f)\r\n"
         "[ 2024-05-01 12:00:01:750 ]: Debug:\tsecond (file:a.cpp, line:2, func: f)\r\n"
         "no stamp\r\n");
  log.poll();
  // The stamps are 250 ms and 1750 ms past the same minute, so they are 1500 apart. They lie far
  // before the read time, so the min in at() keeps the stamp values.
  EXPECT_DOUBLE_EQ(log.at(1) - log.at(0), 1500);
  EXPECT_LE(log.at(1), log.seenAt(1)) << "never later than it was seen";
  // A line without a stamp falls back to its read time.
  EXPECT_EQ(log.at(2), log.seenAt(2));
}

// Builds a line in the program's layout: stamp, level, tab, message, then the file, line and func
// tail.
std::string logged(const std::string& message, const std::string& func = "void f()") {
  return "[ 2024-05-01 12:00:00:000 ]: Debug:\t" + message + " (file:../source/x.cpp, line:12, func: " + func + ")";
}

TEST(ProgramLogLines, StateReportsOfOneCamera) {
  const struct {
    std::string line;
    int state;  // of CAM0002
  } cases[] = {
      {logged("update_device_state_Handler \"CAM0002\" 10"), 10},
      {logged("update_device_state_Handler \"CAM0002\" 4 (after 3 reports not logged)"), 4},
      {logged("update_device_state_Handler \"CAM0002\" 100"), 100},
      {logged("update_device_state_Handler \"CAM00021\" 10"), -1},
      {logged("update_device_state_Handler \"CAM0001\" 10"), -1},
      {logged("update_device_state_Handler \"CAM0002\" x"), -1},
      {logged("play start", "void MainWindow::update_device_state_Handler \"CAM0002\" 10"), -1},
  };
  // The last case puts the report text only in the func tail, which messageOf strips, so it gives
  // -1.
  for (const auto& c : cases) {
    EXPECT_EQ(livebench::reportedState(c.line, "CAM0002"), c.state) << c.line;
    EXPECT_EQ(livebench::stateReport("CAM0002", 10)(c.line), c.state == 10) << c.line;
    // With other set, every valid state except 10 matches, and a line that is not a report never
    // does.
    EXPECT_EQ(livebench::stateReport("CAM0002", 10, true)(c.line), c.state >= 0 && c.state != 10) << c.line;
  }
}

TEST(ProgramLogLines, ConnectLinesByKind) {
  using livebench::ConnectLine;
  const struct {
    std::string line;
    ConnectLine kind;
  } cases[] = {
      {logged("P2P_connect \"DEAD0001\" servers \"127.0.0.1\" lan \"127.0.0.1\" key \"ak-***\" ret -3"),
       ConnectLine::Result},
      {logged("P2P_connect_ahead_Thread_timer.start"), ConnectLine::Timer},
      {logged("P2P_connect_ahead_Thread_timer stop"), ConnectLine::Timer},
      {logged("\"CAM0001\" P2P_connect: no fetch-infos record yet"), ConnectLine::Other},
      {logged(" P2P_connect send instruct err "), ConnectLine::Other},
      {logged("play start", "int oneWindowDevice::P2P_connect()"), ConnectLine::None},
      {"P2P_connect \"CAM0001\" without stamp or tail", ConnectLine::Result},
  };
  // A P2P_connect only in the func tail is None. A bare line without stamp or tail is judged as a
  // whole.
  for (const auto& c : cases) EXPECT_EQ(livebench::connectLineKind(c.line), c.kind) << c.line;
}

TEST(BenchArguments, CountAndNameLists) {
  const struct {
    std::string text;
    bool ok;
    std::vector<int> counts;
  } counts[] = {{"0,60,200", true, {0, 60, 200}}, {"7", true, {7}},  {"", false, {}},   {"1,,2", false, {}},
                {"1,", false, {}},                {"-1", false, {}}, {"1001", false, {}}, {"1,2,3,4", false, {}},
                {"2x", false, {}}};
  for (const auto& c : counts) {
    std::vector<int> out;
    // The cases expect 1000 as the largest count and 3 as the most entries: "1001" and "1,2,3,4"
    // fail.
    EXPECT_EQ(livebench::parseCountList(c.text, 1000, 3, &out), c.ok) << c.text;
    // The output is compared only when parsing succeeds.
    if (c.ok) {
      EXPECT_EQ(out, c.counts) << c.text;
    }
  }
  const std::vector<std::string> known = {"blink", "click", "rss"};
  std::vector<std::string> names;
  EXPECT_TRUE(livebench::parseNameList("rss,blink", known, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"rss", "blink"}));
  // "Blink" checks that names are matched with case. names is reused, and only the false return is
  // checked.
  for (const char* wrong : {"", "blink,", "blink,exit", "Blink"})
    EXPECT_FALSE(livebench::parseNameList(wrong, known, &names)) << wrong;
}

}  // namespace
