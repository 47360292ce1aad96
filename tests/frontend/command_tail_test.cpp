#include "frontend/command_tail.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace frontend {
namespace {

namespace fs = std::filesystem;

// A stand-in for the DOS file system: C: is "/", names upper-cased, nothing
// under /nodrive lies on a drive, and a .zip file is a pack that DOS lists
// as a directory.
std::optional<std::string> fakeDosPath(const fs::path& path) {
  const std::string text = path.string();
  if (text.starts_with("/nodrive")) return std::nullopt;
  std::string dos = "C:" + text;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  std::transform(dos.begin(), dos.end(), dos.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::error_code error;
  if (dos.ends_with(".ZIP") && fs::is_regular_file(path, error)) dos += '\\';
  return dos;
}

class CommandTailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::makeTempFolder("command_tail_test");
    fs::create_directories(root_ / "cwd" / "sub");
    fs::create_directories(root_ / "pack");
    std::ofstream(root_ / "cwd" / "Some Long Name.ans") << "x";
    std::ofstream(root_ / "cwd" / "FILE.ANS") << "x";
    std::ofstream(root_ / "cwd" / "LOCAL.ZIP") << "x";
    std::ofstream(root_ / "pack" / "ART1.ZIP") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The working folder is given explicitly, so the folder the test itself runs in has no effect.
  std::variant<CommandTail, CommandTailError> build(std::vector<std::string> arguments) {
    return buildCommandTail(arguments, root_ / "cwd", fakeDosPath);
  }

  // Normalizing first folds ".." away, as the expected paths hold none. The result is dereferenced
  // unchecked, so `host` must not start with /nodrive.
  std::string dos(const fs::path& host) { return *fakeDosPath(host.lexically_normal()); }

  fs::path root_;
};

TEST_F(CommandTailTest, ArgumentsInTheirDosForm) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, ""},
      {"plain name passes", {"FILE.ANS"}, "FILE.ANS"},
      {"wildcard passes", {"*.ANS"}, "*.ANS"},
      {"missing long name passes", {"Not Here.ans"}, "Not Here.ans"},
      {"joined by single blanks", {"A", "", "B"}, "A B"},
      {"absolute host path", {"/x/y/Z.ANS"}, "C:\\X\\Y\\Z.ANS"},
      {"relative host path against cwd", {"../pack/*.ANS"}, dos(root_ / "pack" / "*.ANS")},
      {"directory gets a backslash", {"../pack/"}, dos(root_ / "pack") + "\\"},
      {"directory without slash at the end", {"./sub"}, dos(root_ / "cwd" / "sub") + "\\"},
      {"existing long name in cwd", {"Some Long Name.ans"}, dos(root_ / "cwd" / "Some Long Name.ans")},
      {"dot-dot is the parent directory", {".."}, dos(root_) + "\\"},
      // A folder that is not there, named as a folder, stays one: the
      // program then says it cannot enter it.
      {"missing folder with its slash", {"/x/nosuch/"}, "C:\\X\\NOSUCH\\"},
      {"missing name without a slash", {"/x/nosuch"}, "C:\\X\\NOSUCH"},
      // A pack is browsed as a folder is, however it is named.
      {"pack by host path", {"../pack/ART1.ZIP"}, dos(root_ / "pack" / "ART1.ZIP")},
      {"pack with a slash", {"../pack/ART1.ZIP/"}, dos(root_ / "pack" / "ART1.ZIP")},
      {"pack named alone in cwd", {"LOCAL.ZIP"}, dos(root_ / "cwd" / "LOCAL.ZIP")},
      {"mask in a pack", {"../pack/ART1.ZIP/*.ANS"}, dos(root_ / "pack" / "ART1.ZIP") + "*.ANS"},
      {"plain name of a file passes", {"FILE.ANS"}, "FILE.ANS"},
      {"plain name of a folder passes", {"sub"}, "sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = build(c.input);
    ASSERT_TRUE(std::holds_alternative<CommandTail>(result)) << std::get<CommandTailError>(result).message;
    EXPECT_EQ(std::get<CommandTail>(result).tail, c.expected);
    EXPECT_FALSE(std::get<CommandTail>(result).truncated);
  }
}

TEST_F(CommandTailTest, PathOnNoDriveIsAnError) {
  const auto result = build({"FILE.ANS", "/nodrive/x.ans"});
  ASSERT_TRUE(std::holds_alternative<CommandTailError>(result));
  // The message has to name the argument at fault, not just say that one failed.
  EXPECT_NE(std::get<CommandTailError>(result).message.find("/nodrive/x.ans"), std::string::npos);
}

TEST_F(CommandTailTest, LongTailIsCutAt126) {
  const std::string exactly(126, 'A');
  auto result = build({exactly});
  EXPECT_EQ(std::get<CommandTail>(result).tail, exactly);
  EXPECT_FALSE(std::get<CommandTail>(result).truncated);

  // 100 + 1 blank + 100 = 201 characters, so the cut falls within the second argument.
  result = build({std::string(100, 'B'), std::string(100, 'C')});
  EXPECT_EQ(std::get<CommandTail>(result).tail.size(), kMaxCommandTail);
  EXPECT_TRUE(std::get<CommandTail>(result).truncated);
}

// A hint about a file named on the command line names it as it was given;
// other hints only change code page.
TEST_F(CommandTailTest, HintsNameHostPathsAsGiven) {
  const auto result = build({"Some Long Name.ans"});
  const CommandTail& tail = std::get<CommandTail>(result);
  const std::string dos = fakeDosPath(root_ / "cwd" / "Some Long Name.ans").value();
  struct Case {
    std::string line, expected;
  };
  // A path is replaced only at the start of the line and with a colon after it. The last row also
  // shows the code page change: byte B0 becomes the three UTF-8 bytes of the light shade
  // character.
  const Case cases[] = {
      {dos + ": 300 rows, showing 255", "Some Long Name.ans: 300 rows, showing 255"},
      {"FILE.ANS: 300 rows, showing 255", "FILE.ANS: 300 rows, showing 255"},
      {dos, dos},                                              // no hint about it: left as it is
      {"\xb0 " + dos + ": x", "\xe2\x96\x91 " + dos + ": x"},  // named further on: left, in UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(hintAsGiven(c.line, tail), c.expected) << c.line;
}

}  // namespace
}  // namespace frontend
