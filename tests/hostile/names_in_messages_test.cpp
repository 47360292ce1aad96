// Names that hold terminal controls (OSC 0 and 52, CSI 2J, BEL, a newline,
// C1 in UTF-8), given as a file, a folder, an art
// pack's member, an output or the music module, and named in a message:
// standard error gets them as escapes, one line a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/dos/archive_writer.h"
#include "tests/hostile/viewer_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hostile::describe;
using hostile::onlyPrintable;
using hostile::runViewer;
using hostile::ViewerRun;

// Every line a message of the viewer's (or the hint to try --help).
bool everyLineAMessage(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (!line.starts_with("viewer: ") && !line.starts_with("Try '")) return false;
    at = end + 1;
  }
  return true;
}

TEST(NamesInMessagesTest, ControlBytesInANameReachStandardErrorEscaped) {
  test_support::TempFolder root;
  const fs::path art = root.path() / "art";
  fs::create_directory(art);
  std::ofstream(art / "ART.ANS") << "\x1b[1;33mART\r\n";
  // Files whose lines end in LF alone, so that the export (with the LF rule
  // of DOS) names them in a hint.
  const std::string unixLines = "one\ntwo\nthree\n";
  const std::string forgedFolder = "d\nviewer: forged";
  fs::create_directory(art / forgedFolder);
  std::ofstream(art / forgedFolder / "X.ANS") << unixLines;
  std::ofstream(art / "PACK.ZIP", std::ios::binary)
      << dos_test::makeArchive(dos_test::ArchiveFormat::Zip, {{"\xc2\x9b" "2J\x1b]0;t\x07.ANS", unixLines}});
  const std::string out = (root.path() / "out").string();
  const std::string headless[] = {"--frontend=headless", "--keys=@30 Esc +20 Esc", "--max-frames=200"};
  const auto withHeadless = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::begin(headless), std::end(headless));
    return arguments;
  };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string shown;  // the name as the message shows it
  };
  const Case cases[] = {
      {"--wav in a folder with CSI 2J", withHeadless({"--wav=" + out + "/gone\x1b[2J/o.wav"}),
       "gone\\x1b[2J/o.wav: cannot write"},
      {"--shot with a newline", withHeadless({"--shot=5:" + out + "/gone\nviewer: forged/s.png"}),
       "gone\\nviewer: forged/s.png: cannot write"},
      {"two outputs, one line each", withHeadless({"--dump=5:" + out + "/a\n/d", "--frame-log=" + out + "/b\r\n/f"}),
       "b\\r\\n/f: cannot write"},
      {"--music with OSC 52", withHeadless({"--music=" + out + "/\x1b]52;c;ZXZpbA==\x07.hsc"}),
       "\\x1b]52;c;ZXZpbA==\\x07.hsc: no such file"},
      {"--export of a missing file with OSC 0", {"--export=" + out + ".png", "\x1b]0;pwned\x07.ANS"},
       "cannot read \\x1b]0;pwned\\x07.ANS"},
      {"--export to a name with BEL", {"--export=" + out + "/gone\x07/o.png", "ART.ANS"},
       "gone\\x07/o.png: cannot write"},
      {"a folder with a newline, walked", {"--line-ends=dos", "--export=" + out + "-walk/", forgedFolder},
       "d\\nviewer: forged/X.ANS: its lines end in LF"},
      {"a pack's member with C1 and OSC 0", {"--line-ends=dos", "--export=" + out + "-pack/", "PACK.ZIP"},
       "\\u009b2J\\x1b]0;t\\x07.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewerRun run = runViewer(art, c.arguments);
    EXPECT_FALSE(run.blocked) << describe(run);
    EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
    EXPECT_TRUE(onlyPrintable(run.err)) << run.err;
    EXPECT_TRUE(everyLineAMessage(run.err)) << run.err;
  }
}

}  // namespace
