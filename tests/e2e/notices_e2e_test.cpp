// The viewer's notices on standard error, through the real program and the
// headless front end: each fault gives its one line, a run without one gives
// none, standard output carries only the closing banner, and the screen is
// the one that a run without the fault shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/archive_writer.h"
#include "tests/dos/host_tree.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out, err;
  std::string dump;  // the text memory at frame kDumpFrame
};

constexpr int kDumpFrame = 80;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class NoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("GOOD.ANS", "\x1b[1;33mgood\r\n");
    tree.file("EMPTY.ANS", "");
    tree.file("FAKE.ZIP", "this is no archive at all\r\n");
    tree.file("LOCKED.ZIP", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, {{"SECRET.ANS", "secret"}}, "pw"));
    tree.dir("SUB");
    tree.file("bad.hsc", std::string(10, '\x01'));
    ::mkfifo((tree.root() / "ff.ans").c_str(), 0600);
  }

  // The viewer in the tree (mapped as C:, which is also where it starts).
  Outcome run(const std::string& options, const std::string& keys, const std::string& arguments) {
    const fs::path out = outputs.root() / "stdout", err = outputs.root() / "stderr", dump = outputs.root() / "dump";
    fs::remove(dump);
    const std::string command =
        "cd '" + tree.root().string() + "' && '" VIEWER_BINARY "' --frontend=headless --max-frames=3000 --drive=C:'" +
        tree.root().string() + "' --keys='" + keys + "' --dump=" + std::to_string(kDumpFrame) + ":'" + dump.string() +
        "' " + options + " -- " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err), readAll(dump)};
  }

  dos_test::HostTree tree;
  dos_test::HostTree outputs;
};

TEST_F(NoticesTest, EachFaultGivesItsOneLineAndChangesNothingElse) {
  const std::string browse = "@90 Esc";
  const std::string view = "@90 Esc";
  const std::string longArgument(130, 'B');
  struct Case {
    const char* name;
    std::string options, keys, arguments;
    std::string expected;  // the lines on standard error (regular expressions, one a line), or none
    // A run without the fault that shows the same screen; not compared where
    // the fault changes what is listed (a scan that falls back to the start
    // directory lists its directories through the file mask).
    std::string sameAsOptions, sameAsKeys, sameAsArguments;
    bool compare = false;
    int exitCode = 0;
  };
  const Case cases[] = {
      {"no argument", "", browse, "", "", "", "", "", false},
      {"a file shown at once", "", view, "GOOD.ANS", "", "", "", "", false},
      {"a mask", "", browse, "'*.ANS'", "", "", "", "", false},
      {"a mask that matches nothing", "", browse, "'NOPE*.ANS'", "", "", "", "", false},
      {"a folder to browse", "", browse, "'SUB\\'", "", "", "", "", false},
      {"a folder named without its backslash", "", browse, "SUB", "", "", "", "", false},
      {"a name that names nothing", "", browse, "nope.ans",
       "viewer: nope\\.ans: no such file or directory; browsing the current directory with mask NOPE\\.ANS", "", browse,
       "'NOPE*.ANS'", true},
      {"a FIFO, which DOS does not list", "", browse, "ff.ans",
       "viewer: ff\\.ans: not a regular file; browsing the current directory with mask FF\\.ANS", "", browse,
       "'FF*.ANS'", true},
      {"a folder that does not exist", "", browse, "'NOSUCH\\X.ANS'",
       "viewer: NOSUCH\\\\: no such folder; browsing C:\\\\ with mask X\\.ANS", "", "", "", false},
      // Named as a folder, it is the folder that is missing, and the start
      // directory is listed whole, as the words say.
      {"a host folder that does not exist", "", browse, "./nosuch/",
       "viewer: \\./nosuch/: no such folder; browsing C:\\\\ instead", "", browse, "", true},
      {"a file that cannot be read", "", view, "'LOCKED.ZIP\\SECRET.ANS'",
       "viewer: LOCKED\\.ZIP\\\\SECRET\\.ANS: access denied", "", view, "EMPTY.ANS", true},
      {"an archive that cannot be read", "", "@20 Enter @90 Esc", "",
       "viewer: FAKE\\.ZIP: cannot be opened \\(an archive that cannot be read, or a folder that is gone\\); "
       "browsing C:\\\\",
       "", browse, "", true},
      {"a drive that is not ready", "", "@20 End @30 Up @40 Up @50 Enter @90 Esc", "",
       "viewer: A: drive not ready; browsing C:\\\\", "", browse, "", true},
      {"--music= playing none", "--music=", browse, "", "", "", "", "", false},
      {"--music naming nothing", "--music=missing.hsc", browse, "",
       "viewer: --music=missing\\.hsc: no such file or directory; it is not played", "", browse, "", true},
      {"--music naming a folder", "--music=SUB", browse, "",
       "viewer: --music=SUB: a folder, not a file; it is not played", "", browse, "", true},
      {"--music naming no module", "--music=bad.hsc", browse, "",
       "viewer: --music=bad\\.hsc: not an HSC module \\(.+\\); it is not played", "", browse, "", true},
      {"arguments longer than DOS takes", "", browse, "'*.ANS' " + longArgument,
       "viewer: the arguments are longer than the 126 characters of a DOS command line; "
       "the program gets them cut after \"B{20}\"\n"
       "viewer: B{120}: ignored; the viewer takes one file, folder or mask",
       "", browse, "'*.ANS'", true},
      // DOS splits the tail at blanks and the viewer reads the first word.
      {"words after the first", "", view, "GOOD.ANS b 'c d'",
       "viewer: b c d: ignored; the viewer takes one file, folder or mask", "", view, "GOOD.ANS", true},
      {"a run shorter than an output's frame", "--max-frames=1", view, "GOOD.ANS",
       "viewer: stopped at the frame limit \\(1 frame\\)\n"
       "viewer: --dump=80:.*: not written: the run ended after 1 frame, before frame 80",
       "", "", "", false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome faulty = run(c.options, c.keys, c.arguments);
    EXPECT_EQ(faulty.exitCode, c.exitCode) << faulty.err;
    const std::vector<std::string> lines = linesOf(faulty.err);
    const std::vector<std::string> expected = linesOf(c.expected);
    ASSERT_EQ(lines.size(), expected.size()) << faulty.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
    }
    // Standard output holds the closing banner, or nothing on the single-file path.
    EXPECT_EQ(faulty.out.find("viewer: "), std::string::npos) << faulty.out;
    EXPECT_LE(linesOf(faulty.out).size(), 1u) << faulty.out;
    if (c.compare) {
      const Outcome clean = run(c.sameAsOptions, c.sameAsKeys, c.sameAsArguments);
      EXPECT_EQ(linesOf(clean.err).size(), 0u) << clean.err;
      EXPECT_EQ(faulty.out, clean.out);
      ASSERT_FALSE(faulty.dump.empty());
      EXPECT_TRUE(faulty.dump == clean.dump) << "the screen differs from the run without the fault";
    }
  }
}

// What an argument names on the host shows what its DOS form shows: an art
// pack, named alone or with a final "/", is browsed inside as a folder is;
// a mask or a member in it works; with --no-archives the pack is a file.
TEST_F(NoticesTest, HostArgumentsShowWhatTheirDosFormShows) {
  tree.file("PACK.ZIP", dos_test::makeArchive(dos_test::ArchiveFormat::Zip,
                                              {{"A.ANS", "\x1b[1;32mpacked\r\n"}, {"B.ANS", "b\r\n"}}));
  tree.dir("ART");
  tree.file("ART/PACK2.ZIP", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, {{"C.ANS", "c\r\n"}}));
  const std::string browse = "@90 Esc";
  struct Case {
    const char* name;
    std::string options, arguments;  // as the user gives them
    std::string dosArgument;         // the DOS argument that shows the same
  };
  const Case cases[] = {
      {"a pack by host path", "", "./PACK.ZIP", "'PACK.ZIP\\'"},
      {"a pack with a final slash", "", "./PACK.ZIP/", "'PACK.ZIP\\'"},
      {"a pack named alone", "", "PACK.ZIP", "'PACK.ZIP\\'"},
      {"a pack in a folder", "", "ART/PACK2.ZIP", "'ART\\PACK2.ZIP\\'"},
      {"a mask in a pack", "", "'PACK.ZIP/*.ANS'", "'PACK.ZIP\\*.ANS'"},
      {"a member of a pack", "", "PACK.ZIP/A.ANS", "'PACK.ZIP\\A.ANS'"},
      {"a pack as a file", "--no-archives", "./PACK.ZIP", "PACK.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome given = run(c.options, browse, c.arguments);
    const Outcome dos = run(c.options, browse, c.dosArgument);
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(given.err, "");
    EXPECT_EQ(dos.err, "");
    ASSERT_FALSE(given.dump.empty());
    EXPECT_TRUE(given.dump == dos.dump) << "the screen differs from the one of " << c.dosArgument;
  }
  // Inside the pack: its members are listed.
  const Outcome inside = run("", browse, "PACK.ZIP");
  std::string screen;
  for (std::size_t i = 0; i < inside.dump.size() && i < 4000; i += 2) screen += inside.dump[i];
  EXPECT_NE(screen.find("A.ANS"), std::string::npos);
  EXPECT_NE(screen.find("B.ANS"), std::string::npos);
}

}  // namespace
