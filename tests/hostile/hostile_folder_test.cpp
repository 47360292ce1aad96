// The viewer program over a folder of hostile entries: devices and special
// files named like art, a file of several GiB, a directory named like a
// file, unreadable entries, a symlink loop, names that DOS cannot spell, a
// folder of 10,000 files and broken music modules. Every run must end
// normally within seconds and show what DOS shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/dos/host_tree.h"
#include "tests/hostile/viewer_process.h"

namespace {

using hostile::ProcessResult;

constexpr double kDeadlineSeconds = 60;  // a run that takes longer blocked

std::string describe(const ProcessResult& run) {
  return "blocked=" + std::to_string(run.blocked) + " exit=" + std::to_string(run.exitCode) +
         " signal=" + std::to_string(run.signal) + " seconds=" + std::to_string(run.seconds) + "\n" + run.output;
}

void expectNormalEnd(const ProcessResult& run) {
  EXPECT_FALSE(run.blocked) << describe(run);
  EXPECT_TRUE(run.exited) << describe(run);
  EXPECT_EQ(run.exitCode, 0) << describe(run);
}

// Every name in the list rows of the dumps, with what the row says after it.
std::vector<std::string> listedLines(const std::filesystem::path& dumps, const std::vector<uint64_t>& frames) {
  std::vector<std::string> lines;
  for (const uint64_t frame : frames) {
    for (const std::string& row : hostile::listRows(hostile::readDump(dumps, frame))) {
      if (!row.empty() && std::find(lines.begin(), lines.end(), row) == lines.end()) lines.push_back(row);
    }
  }
  return lines;
}

// Home, then `downs` times Down, then Enter, from `frame` on and a tap
// apart (a tap lasts about seven frames); `frame` moves past them.
std::string pickEntry(uint64_t& frame, std::size_t downs) {
  constexpr uint64_t kTapFrames = 8;
  std::string keys = "@" + std::to_string(frame) + " Home";
  for (std::size_t k = 0; k < downs; ++k) keys += " +" + std::to_string(kTapFrames) + " Down";
  keys += " +" + std::to_string(kTapFrames) + " Enter ";
  frame += kTapFrames * (downs + 2);
  return keys;
}

bool listsName(const std::vector<std::string>& lines, const std::string& name) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.substr(0, line.find(' ')) == name; });
}

class HostileFolder : public ::testing::Test {
 protected:
  HostileFolder() {
    tree.file("PLAIN.ANS", "\x1b[1;32mplain\r\n");
    tree.fifo("PIPE.ANS");
    tree.socket("SOCK.ANS");
    tree.symlink("/dev/zero", "ZERO.ANS");
    tree.symlink("/dev/urandom", "RANDOM.ANS");
    tree.sparse("SPARSE.ANS", off_t{5} << 30);  // 5 GiB of holes
    tree.dir("FILE.ANS");
    tree.symlink("LOOP2.ANS", "LOOP1.ANS");
    tree.symlink("LOOP1.ANS", "LOOP2.ANS");
    tree.symlink(".", "SELF");  // a directory that contains itself
    tree.file("with space.ans", "spaced\r\n");
    tree.file("caf\xe9 \xff\x80.ans", "accented\r\n");
    tree.file("new\nline.ans", "newline\r\n");
    tree.file("a.ans", "lower\r\n");
    tree.file("A.ANS", "UPPER\r\n");
  }
  dos_test::HostTree tree;
  dos_test::HostTree dumps;
};

TEST_F(HostileFolder, ListsOnlyFilesAndDirectoriesAsDosShowsThem) {
  // Page through the whole list, a dump before each page key.
  const std::vector<uint64_t> frames = {20, 40, 60, 80};
  const ProcessResult run = hostile::runViewer(tree.root(), "@30 PgDn @50 PgDn @70 PgDn @90 Esc", frames, dumps.root(),
                                               {}, {}, kDeadlineSeconds);
  expectNormalEnd(run);
  const std::vector<std::string> lines = listedLines(dumps.root(), frames);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  SCOPED_TRACE(all);

  // FIFOs, sockets, devices and broken links are system entries: never listed.
  for (const char* hidden : {"PIPE.ANS", "SOCK.ANS", "ZERO.ANS", "RANDOM.ANS", "LOOP1.ANS", "LOOP2.ANS"}) {
    EXPECT_FALSE(listsName(lines, hidden)) << hidden;
  }
  EXPECT_TRUE(listsName(lines, "PLAIN.ANS"));
  EXPECT_TRUE(listsName(lines, "SPARSE.ANS"));
  const auto directory =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("FILE.ANS "); });
  ASSERT_NE(directory, lines.end());
  EXPECT_NE(directory->find("DIR"), std::string::npos);

  // The five names DOS cannot spell as they are, and the two that collide,
  // each get a name of their own: 8.3, upper case, no two alike.
  std::set<std::string> names;
  int files = 0;
  for (const std::string& line : lines) {
    const std::string name = line.substr(0, line.find(' '));
    if (line.find("Drive") != std::string::npos || line.find("DIR") != std::string::npos) continue;
    ++files;
    EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
    EXPECT_LE(name.size(), 12u) << name;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || c == ' ' || c == '\n' || static_cast<unsigned char>(c) < 0x20;
    })) << name;
  }
  EXPECT_EQ(files, 7);  // PLAIN, SPARSE, the space, the accents, the newline, a and A
}

// The rows of the whole list, top to bottom, paged through with PgDn.
std::vector<std::string> wholeList(const std::filesystem::path& root, const std::filesystem::path& dumps) {
  const ProcessResult run =
      hostile::runViewer(root, "@30 PgDn @50 PgDn @70 PgDn @90 Esc", {20, 40, 60, 80}, dumps, {}, {}, kDeadlineSeconds);
  expectNormalEnd(run);
  return listedLines(dumps, {20, 40, 60, 80});
}

// Enter on every row in turn: a file is shown and left with Esc, a
// directory is entered and left by Enter on its first entry (".."), a drive
// is tried (the floppies are never ready: back to the start). The run must
// end normally and come back to the top list.
void enterEveryEntry(const dos_test::HostTree& tree, const dos_test::HostTree& dumps) {
  const std::vector<std::string> order = wholeList(tree.root(), dumps.root());
  ASSERT_GT(order.size(), 10u);
  std::string keys;
  uint64_t frame = 20;
  for (std::size_t index = 0; index < order.size(); ++index) {
    keys += pickEntry(frame, index);
    if (order[index].find("DIR") != std::string::npos) {
      keys += "@" + std::to_string(frame + 20) + " Home +8 Enter ";
    } else if (order[index].find("Drive") == std::string::npos) {
      keys += "@" + std::to_string(frame + 20) + " Esc ";
    }
    frame += 40;
  }
  keys += "@" + std::to_string(frame + 20) + " Esc";
  const ProcessResult run = hostile::runViewer(tree.root(), keys, {frame + 10}, dumps.root(), {}, {}, kDeadlineSeconds);
  expectNormalEnd(run);
  // The run went through every entry and came back to the top list.
  const std::vector<std::string> rows = hostile::listRows(hostile::readDump(dumps.root(), frame + 10));
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(rows.front().starts_with("FILE.ANS")) << rows.front();
}

TEST_F(HostileFolder, EveryEntryOpensAndTheRunEnds) { enterEveryEntry(tree, dumps); }

TEST_F(HostileFolder, EntriesWithoutReadPermissionOpenToNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: read permission does not apply";
  tree.file("SECRET.ANS", "secret\r\n");
  tree.dir("LOCKED");
  tree.restrict("SECRET.ANS", 0);
  tree.restrict("LOCKED", 0);
  enterEveryEntry(tree, dumps);
}

TEST_F(HostileFolder, NamesDosCannotSpellOpenTheirOwnFiles) {
  const std::vector<std::string> order = wholeList(tree.root(), dumps.root());
  std::string keys;
  std::vector<uint64_t> viewFrames;
  uint64_t frame = 20;
  for (std::size_t index = 0; index < order.size(); ++index) {
    if (order[index].find("DIR") != std::string::npos || order[index].find("Drive") != std::string::npos) continue;
    if (order[index].starts_with("SPARSE")) continue;
    keys += pickEntry(frame, index);
    keys += "@" + std::to_string(frame + 40) + " Esc ";
    viewFrames.push_back(frame + 30);
    frame += 60;
  }
  keys += "@" + std::to_string(frame) + " Esc";
  const ProcessResult run = hostile::runViewer(tree.root(), keys, viewFrames, dumps.root(), {}, {}, kDeadlineSeconds);
  expectNormalEnd(run);
  std::multiset<std::string> shown;
  for (const uint64_t f : viewFrames) {
    std::string text = hostile::rowText(hostile::readDump(dumps.root(), f), 1);
    shown.insert(text.substr(0, text.find_first_of(std::string(" \0", 2))));
  }
  EXPECT_EQ(shown, (std::multiset<std::string>{"plain", "spaced", "accented", "newline", "lower", "UPPER"}));
}

TEST_F(HostileFolder, SpecialFilesNamedOnTheCommandLineEndNormally) {
  struct Case {
    const char* name;
    const char* argument;
  };
  const Case cases[] = {
      {"a FIFO is no file: the browser opens with it as the mask", "PIPE.ANS"},
      {"a socket", "SOCK.ANS"},
      {"a link to /dev/zero", "ZERO.ANS"},
      {"a link to /dev/urandom", "RANDOM.ANS"},
      {"a symlink loop", "LOOP1.ANS"},
      {"a sparse file of 5 GiB: 255 rows of NULs", "SPARSE.ANS"},
      {"a directory named like a file", "FILE.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = hostile::runViewer(tree.root(), "@20 Esc @40 Esc @60 Esc", {}, dumps.root(), {c.argument},
                                                 {}, kDeadlineSeconds);
    expectNormalEnd(run);
  }
}

TEST(HostileFolders, TenThousandFilesListTheFirstOnesAndEnd) {
  dos_test::HostTree tree;
  dos_test::HostTree dumps;
  for (int i = 0; i < 10000; ++i) tree.file("F" + std::to_string(i) + ".ANS", "x");
  const ProcessResult run =
      hostile::runViewer(tree.root(), "@20 End @40 Enter @60 Esc", {30}, dumps.root(), {}, {}, kDeadlineSeconds);
  expectNormalEnd(run);
  // End shows the drives after the 225 files the catalogue holds.
  const std::vector<std::string> rows = hostile::listRows(hostile::readDump(dumps.root(), 30));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_NE(rows.back().find("Drive"), std::string::npos) << rows.back();
}

// A module of one pattern that the kit plays: an instrument, notes on two
// channels, the order list 0 then the end mark.
std::string playableModule() {
  std::string module(1587 + 1152, '\0');
  const uint8_t instrument[12] = {0x21, 0x21, 0x10, 0x00, 0xF2, 0xF2, 0x54, 0x54, 0x00, 0x00, 0x0A, 0x00};
  for (int i = 0; i < 12; ++i) module[static_cast<std::size_t>(i)] = static_cast<char>(instrument[i]);
  module[1536] = 0;
  module[1537] = static_cast<char>(0xFF);
  auto cell = [&](int row, int channel, uint8_t note, uint8_t effect) {
    const std::size_t at = 1587 + static_cast<std::size_t>(row * 9 + channel) * 2;
    module[at] = static_cast<char>(note);
    module[at + 1] = static_cast<char>(effect);
  };
  for (int row = 0; row < 64; row += 4) cell(row, 0, static_cast<uint8_t>(40 + row % 12), 0);
  for (int row = 2; row < 64; row += 8) cell(row, 1, 52, 0);
  return module;
}

TEST(HostileFolders, BrokenMusicModulesLeaveTheProgramSilentAndSayWhy) {
  std::mt19937 random(8);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string truncated = playableModule().substr(0, 2000);
  struct Case {
    const char* name;
    std::string module;
    bool sound;
    const char* why;  // what the word on standard error says, after the name
  };
  const Case cases[] = {{"a playable module (the control)", playableModule(), true, ""},
                        {"empty", "", false, "the module is 0 bytes, too short"},
                        {"ten bytes", "0123456789", false, "the module is 10 bytes, too short"},
                        {"truncated", truncated, false, "the module is 2000 bytes, too short"},
                        {"random bytes", noise, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos_test::HostTree tree;
    tree.file("zelmuk.hsc", c.module);
    tree.file("ART.ANS", "art\r\n");
    const auto wav = tree.root() / "out.wav";
    const ProcessResult run = hostile::runViewer(tree.root(), "@40 Enter @80 Esc @120 Esc", {}, tree.root(), {},
                                                 {"--wav=" + wav.string()}, kDeadlineSeconds);
    expectNormalEnd(run);
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 44u);
    const bool silent = std::all_of(bytes.begin() + 44, bytes.end(), [](char b) { return b == 0; });
    EXPECT_EQ(!silent, c.sound);
    // Once, whatever the program does with the module.
    const std::string word = "viewer: zelmuk.hsc: not an HSC module (" + std::string(c.why);
    const std::size_t said = run.output.find(word);
    EXPECT_EQ(said != std::string::npos, !c.sound) << run.output;
    if (said != std::string::npos) {
      EXPECT_EQ(run.output.find("not an HSC module", said + word.size()), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("); the music is off\n", said), std::string::npos) << run.output;
    }
  }
}

TEST(HostileFolders, StopSignalsEndTheRunCleanly) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    dos_test::HostTree tree;
    tree.file("ART.ANS", "art\r\n");
    // A key far in the future keeps the browser waiting until the signal.
    const ProcessResult run = hostile::runViewer(tree.root(), "@5000000 Esc", {}, tree.root(), {},
                                                 {"--max-frames=6000000"}, kDeadlineSeconds, signal, 0.3);
    EXPECT_FALSE(run.blocked) << describe(run);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << describe(run);
    EXPECT_NE(run.output.find("interrupted"), std::string::npos) << run.output;
  }
}

}  // namespace
