// Each program's --help and man page list its own options, and the install
// tree holds the programs, their pages, the desktop entry with its icons,
// the MIME type and a thumbnailer that works.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "frontend/options.h"
#include "tests/support/temp_folder.h"
#include "tests/terminal/png_reader.h"

namespace {

namespace fs = std::filesystem;
using frontend::optionNames;

// Starts the viewer, logoshow and the CMake install step through the shell and checks what comes
// out of them. run() gives the exit code and the printed text, readText() the content of a file,
// and the tests search both for fixed strings. optionNames() is the common reference: help text
// and man page are each compared with the names it returns for a program's option set, so an
// option added there has to reach both. The man pages are opened by relative paths, so the working
// directory must be the folder that holds share/man.
struct Output {
  // Stays -1 when the pipe can't be opened, which matches none of the exit codes the tests expect.
  int exitCode = -1;
  std::string text;
};

Output run(const std::string& command) {
  // Standard output and standard error together.
  Output out;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  // Reads to the end before pclose, so a program with much output is not left with a broken pipe.
  // The buffer has no terminator, hence the explicit length.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  // A program killed by a signal has no exit code of its own and gives -1.
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// A file that can't be opened reads as an empty string, so the callers' searches fail instead of
// this function.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Program {
  const char* name;
  const char* binary;
  unsigned options;
  const char* manPage;
};
const Program kPrograms[] = {
    {"viewer", VIEWER_BINARY, frontend::kViewerOptions, "share/man/viewer.1"},
    {"logoshow", LOGOSHOW_BINARY, frontend::kLogoshowOptions, "share/man/logoshow.1"},
};

bool takes(const Program& program, std::string_view option) {
  for (const std::string_view own : optionNames(program.options)) {
    if (own == option) return true;
  }
  return false;
}

TEST(ProgramHelp, ListsTheProgramsOwnOptionsAndNoneOfTheOthers) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Output help = run(std::string("'") + program.binary + "' --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const std::string_view option : optionNames(frontend::kAllOptions)) {
      SCOPED_TRACE(std::string(option));
      if (takes(program, option)) {
        // The line break and two spaces tie the match to the head of a help line; a mention inside
        // another option's description is not enough.
        EXPECT_NE(help.text.find("\n  " + std::string(option)), std::string::npos);
      } else {
        // Searched without the line head, so even a passing mention of a foreign option fails.
        EXPECT_EQ(help.text.find(std::string(option)), std::string::npos);
        // And the program refuses it, naming it.
        const Output refused = run(std::string("'") + program.binary + "' " + std::string(option) + "=1");
        EXPECT_EQ(refused.exitCode, 2);
      }
    }
    // Every option but --help and --version says what happens without it.
    std::size_t defaults = 0;
    for (std::size_t at = 0; (at = help.text.find("(default:", at)) != std::string::npos; ++at) ++defaults;
    // The 2 relies on both --help and --version being in each program's option set.
    EXPECT_EQ(defaults, optionNames(program.options).size() - 2);
  }
}

// The options a man page describes: the names at the head of each item of
// its OPTIONS section.
std::set<std::string> manPageOptions(const std::string& page) {
  const std::size_t begin = page.find("\n.SH OPTIONS");
  // Searching from begin + 1 steps over the OPTIONS heading itself. When it is the last section,
  // end is npos and substr takes the rest of the page.
  const std::size_t end = page.find("\n.SH ", begin + 1);
  std::istringstream section(page.substr(begin, end - begin));
  std::set<std::string> options;
  // Matches roff source, where dashes are escaped: ".BI \-\-font\-width= N" captures
  // "font\-width", stopping at the equals sign, and the replacement below turns that into
  // "--font-width".
  const std::regex head(R"(^\.B[IR]? \\-\\-([a-z\\-]+))");
  bool itemHead = false;
  for (std::string line; std::getline(section, line);) {
    std::smatch match;
    if (itemHead && std::regex_search(line, match, head)) {
      options.insert("--" + std::regex_replace(match[1].str(), std::regex(R"(\\-)"), "-"));
    }
    // Set after the check, so it holds for just the line following .TP; bold option names in
    // running text are not taken for items.
    itemHead = line == ".TP";
  }
  return options;
}

TEST(ManPages, DescribeTheOptionsTheHelpListsTheConfigFileAndTheExitCodes) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string page = readText(program.manPage);
    ASSERT_FALSE(page.empty());
    const auto names = optionNames(program.options);
    // Compared as sets: order is free, but a missing option and a surplus one both fail.
    EXPECT_EQ(manPageOptions(page), std::set<std::string>(names.begin(), names.end()));
    EXPECT_NE(page.find("textmode\\-art/config"), std::string::npos);
    const std::size_t exitStatus = page.find(".SH EXIT STATUS");
    ASSERT_NE(exitStatus, std::string::npos);
    // The line breaks on both sides make each code a whole line, and the search starts at the EXIT
    // STATUS heading so that earlier text can't satisfy it.
    for (const char* code : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n", "\n.B 4\n", "\n.BI 128+ N\n"}) {
      EXPECT_NE(page.find(code, exitStatus), std::string::npos) << code;
    }
  }
  EXPECT_NE(readText("share/man/viewer.1")
                .find("\n.SH NAME\nviewer \\- browse and show ANSI art with smooth scrolling and music\n"),
            std::string::npos);
}

// The value of `key` in a desktop-entry style file.
std::string entryValue(const std::string& text, const std::string& key) {
  // The leading line break keeps "Exec" from matching inside "TryExec=".
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  // Skips the line break and the equals sign around the key.
  const std::size_t begin = at + key.size() + 2;
  return text.substr(begin, text.find('\n', begin) - begin);
}

TEST(InstallTree, HoldsTheProgramsPagesDesktopEntryIconsMimeTypeAndAWorkingThumbnailer) {
  const test_support::TempFolder prefix;
  const fs::path root = prefix.path() / "usr";
  // The explicit prefix sends the install into the temporary folder. The build folder must already
  // be built, and everything below reads the resulting tree, so a failure ends the test here.
  ASSERT_EQ(run(std::string("'") + CMAKE_BINARY + "' --install '" + BUILD_FOLDER + "' --prefix '" + root.string() + "'")
                .exitCode,
            0);
  for (const char* file :
       {"bin/viewer", "bin/logoshow", "share/man/man1/viewer.1", "share/man/man1/logoshow.1",
        "share/applications/textmode-art-viewer.desktop", "share/mime/packages/textmode-art.xml",
        "share/thumbnailers/textmode-art.thumbnailer", "share/icons/hicolor/256x256/apps/textmode-art-viewer.png",
        "share/icons/hicolor/scalable/apps/textmode-art-viewer.svg", "share/textmode-art/zelmuk.hsc",
        "share/textmode-art/art/LOGO.ANS"}) {
    EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
  }

  const auto icon = terminal_test::readRgbPng(root / "share/icons/hicolor/256x256/apps/textmode-art-viewer.png");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  EXPECT_NE(readText(root / "share/icons/hicolor/scalable/apps/textmode-art-viewer.svg").find("<rect "),
            std::string::npos);

  // The entry opens our own MIME type only, never all plain text.
  const std::string entry = readText(root / "share/applications/textmode-art-viewer.desktop");
  EXPECT_EQ(entryValue(entry, "Exec"), "viewer %f");
  EXPECT_EQ(entryValue(entry, "Icon"), "textmode-art-viewer");
  EXPECT_EQ(entryValue(entry, "Terminal"), "false");
  EXPECT_EQ(entryValue(entry, "MimeType"), "text/x-ansi;");
  const std::string mime = readText(root / "share/mime/packages/textmode-art.xml");
  EXPECT_NE(mime.find("<mime-type type=\"text/x-ansi\">"), std::string::npos);
  for (const char* glob : {"*.ans", "*.ice", "*.asc"}) {
    EXPECT_NE(mime.find(std::string("<glob pattern=\"") + glob + "\"/>"), std::string::npos) << glob;
  }

  // The thumbnailer's command, run with the installed viewer as a file
  // manager runs it, writes a picture of the requested size.
  const std::string thumbnailer = readText(root / "share/thumbnailers/textmode-art.thumbnailer");
  EXPECT_EQ(entryValue(thumbnailer, "MimeType"), "text/x-ansi;");
  std::string exec = entryValue(thumbnailer, "Exec");
  ASSERT_TRUE(exec.starts_with("viewer "));
  const fs::path thumbnail = prefix.path() / "thumb.png";
  for (const auto& [field, value] :
       {std::pair{"%o", "'" + thumbnail.string() + "'"}, std::pair{"%s", std::string("128")},
        std::pair{"%i", "'" + (root / "share/textmode-art/art/LOGO.ANS").string() + "'"}}) {
    // Replaces the first occurrence of the two-character field. If the field is missing, find
    // gives npos and replace throws, which fails the test.
    exec.replace(exec.find(field), 2, value);
  }
  // The shell joins the quoted folder and the bare word, so '/tmp/x/usr/bin/'viewer runs the
  // installed program and not one found on PATH.
  EXPECT_EQ(run("'" + (root / "bin").string() + "/'" + exec).exitCode, 0);
  const auto picture = terminal_test::readRgbPng(thumbnail);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(std::max(picture->width, picture->height), 128);

  // Comes last because the skip leaves the test; the checks above have run by then.
  if (run("command -v desktop-file-validate").exitCode != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
  }
  const Output validation =
      run("desktop-file-validate '" + (root / "share/applications/textmode-art-viewer.desktop").string() + "'");
  EXPECT_EQ(validation.exitCode, 0) << validation.text;
  // A message printed along with exit code 0 fails too.
  EXPECT_EQ(validation.text, "");
}

}  // namespace
