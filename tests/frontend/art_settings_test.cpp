/*
 * Checks how the frontend sizes its picture and window, and how it turns command-line arguments
 * and config text into settings. Config text is handed over as a string, so no config file is read
 * here. Parsing yields either the filled options or an error with its full message. The two
 * sources differ in strictness: a bad argument ends the parse, while a bad config line becomes a
 * notice with its line number and the other lines still apply. Where both set the same option, the
 * command line's value stands.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frontend/options.h"
#include "frontend/picture_shape.h"

namespace {

using frontend::OptionError;
using frontend::Options;
using platform::HostShowing;

// The width of the text area, not of the whole image, sets the stretch, because a border must not
// change the shape of the text inside it. The border is then scaled by the same factors as the
// text.
TEST(PictureShape, LegacyStretchesTheTextAreaTo4By3AndSquareKeepsTheDots) {
  struct Case {
    const char* name;
    int width, height, textWidth;
    HostShowing::Shape shape;
    frontend::PictureShape expected;
  };
  // In 4:3 shape the text becomes 720x540, so 400 lines grow by 1.35 and the 8-dot width of 640
  // grows to 720. With the border, the width of 738 stays and 415 * 1.35 = 560.25 is cut to 560.
  // Square shape returns the image's own size.
  const Case cases[] = {
      {"9-dot, 4:3", 720, 400, 720, HostShowing::Shape::Legacy, {720, 540}},
      {"8-dot, 4:3", 640, 400, 640, HostShowing::Shape::Legacy, {720, 540}},
      {"9-dot with the border, 4:3", 738, 415, 720, HostShowing::Shape::Legacy, {738, 560}},
      {"9-dot, square", 720, 400, 720, HostShowing::Shape::Square, {720, 400}},
      {"8-dot, square", 640, 400, 640, HostShowing::Shape::Square, {640, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frontend::pictureShape(c.width, c.height, c.textWidth, c.shape), c.expected);
  }
}

// --scale as far as the desktop holds the window: 738x560 with the border.
TEST(PictureShape, TheScaleIsTheLargestThatFitsTheDesktop) {
  struct Case {
    const char* name;
    unsigned scale;
    int desktopWidth, desktopHeight;
    unsigned expected;
  };
  const frontend::PictureShape window{738, 560};
  // Both dimensions have to fit, and a window of exactly the desktop's size does: 2 * 738 = 1476
  // and 2 * 560 = 1120. One line less drops the scale to 1, and 3 * 738 = 2214 misses 2213 by a
  // pixel. For 16 on 3840x2160 the height decides, as 4 * 560 = 2240 is too tall, leaving 3. The
  // result is not below 1 even when the window is larger than the desktop, and a 0x0 desktop
  // leaves the requested scale alone.
  const Case cases[] = {
      {"fits", 2, 1920, 1200, 2},
      {"exactly the desktop", 2, 1476, 1120, 2},
      {"too tall by a line", 2, 1920, 1119, 1},
      {"too wide by a pixel", 3, 2213, 2160, 2},
      {"far too large", 16, 3840, 2160, 3},
      {"no scale fits", 2, 640, 480, 1},
      {"a desktop of no known size", 4, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frontend::fittingScale(window, c.scale, c.desktopWidth, c.desktopHeight), c.expected);
  }
}

// A config of nullopt stands for having no config text at all. The programs argument selects whose
// options are accepted, the viewer's unless a test says otherwise. Notices about ignored config
// lines are not collected here; tests that need them call the parser directly.
std::variant<Options, OptionError> parse(const std::vector<std::string_view>& arguments,
                                         const std::optional<std::string>& config,
                                         unsigned programs = frontend::kViewerOptions) {
  return frontend::parseOptionsWithConfig(arguments, programs, config);
}

TEST(ArtOptions, TheCommandLineAndTheConfigFileFillTheSettings) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    std::optional<std::string> config;
    uint32_t rows;
    ansi::LineEnds lineEnds;
    bool sauceFlags;
    ansi::Aspect aspect;
  };
  using ansi::Aspect;
  using ansi::LineEnds;
  // "all" is stored as 65535, the top of the accepted range, not as a separate state. The config
  // case mixes a comment, an empty line, blanks around the name and value, a CR before the line
  // feed and a flag without a value. In the last case the sources merge option by option: rows
  // comes from the command line as 300, while sauce-flags, absent there, keeps the config's off.
  const Case cases[] = {
      {"defaults", {}, std::nullopt, 255, LineEnds::Auto, true, Aspect::FromSauce},
      {"command line",
       {"--rows=819", "--line-ends=dos", "--sauce-flags=off", "--aspect=square"},
       std::nullopt,
       819,
       LineEnds::Dos,
       false,
       Aspect::Square},
      {"--aspect=4:3", {"--aspect=4:3", "--rows=25"}, std::nullopt, 25, LineEnds::Auto, true, Aspect::Legacy},
      {"--rows=all", {"--rows=all"}, std::nullopt, 65535, LineEnds::Auto, true, Aspect::FromSauce},
      {"rows past the text memory", {}, "rows = 3000\n", 3000, LineEnds::Auto, true, Aspect::FromSauce},
      {"config",
       {},
       "# mine\n\n  rows = 400 \nline-ends=auto\r\nno-archives\n",
       400,
       LineEnds::Auto,
       true,
       Aspect::FromSauce},
      {"the command line wins",
       {"--rows=300"},
       "rows = 400\nsauce-flags = off\n",
       300,
       LineEnds::Auto,
       false,
       Aspect::FromSauce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.arguments, c.config);
    // The streamed message is evaluated only when the assertion fails. That matters because
    // std::get would throw if the variant held Options.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<OptionError>(parsed).message;
    const Options& options = std::get<Options>(parsed);
    EXPECT_EQ(options.art.rowLimit, c.rows);
    EXPECT_EQ(options.art.lineEnds, c.lineEnds);
    EXPECT_EQ(options.art.sauceFlags, c.sauceFlags);
    EXPECT_EQ(options.art.aspect, c.aspect);
  }
  // The browser's entries: 225 by default, all, or a number from the config file.
  const struct {
    std::vector<std::string_view> arguments;
    std::optional<std::string> config;
    uint32_t entries;
  } entryCases[] = {{{}, std::nullopt, 225}, {{"--entries=all"}, std::nullopt, 65535}, {{}, "entries = 5000\n", 5000}};
  for (const auto& c : entryCases) {
    auto parsed = parse(c.arguments, c.config);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<OptionError>(parsed).message;
    EXPECT_EQ(std::get<Options>(parsed).art.entryLimit, c.entries);
  }
  // A config line of the viewer's leaves logoshow alone.
  EXPECT_TRUE(std::holds_alternative<Options>(parse({}, "rows = 400\n", frontend::kLogoshowOptions)));
  // The lasting preferences of every group are taken.
  EXPECT_TRUE(std::holds_alternative<Options>(
      parse({},
            "frontend = terminal\nscale = 2\nborder\ndrive = D:/tmp\nwidth = 160\nfont-width = 8\nsize = 256\n"
            "jobs = 2\nvolume = 50\nport-cost = 900\n")));
}

TEST(ArtOptions, BadValuesOnTheCommandLineAreErrors) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string message;
  };
  // The numbers lie just outside the accepted ranges: 24 and 65536 for rows, 224 and 65536 for
  // entries. Keywords are matched by case, so ALL is refused although all is accepted. Each
  // message repeats the argument as it was written.
  const Case cases[] = {
      {"too few rows", {"--rows=24"}, "bad option --rows=24: expected all or 25 to 65535 rows"},
      {"too many rows", {"--rows=65536"}, "bad option --rows=65536: expected all or 25 to 65535 rows"},
      {"not all", {"--rows=ALL"}, "bad option --rows=ALL: expected all or 25 to 65535 rows"},
      {"too few entries", {"--entries=224"}, "bad option --entries=224: expected all or 225 to 65535 entries"},
      {"too many entries", {"--entries=65536"}, "bad option --entries=65536: expected all or 225 to 65535 entries"},
      {"line ends", {"--line-ends=unix"}, "bad option --line-ends=unix: expected dos or auto"},
      {"flags", {"--sauce-flags=yes"}, "bad option --sauce-flags=yes: expected on or off"},
      {"aspect", {"--aspect=16:9"}, "bad option --aspect=16:9: expected 4:3 or square"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good config file does not soften the command line.
    auto parsed = parse(c.arguments, "rows = 300\n");
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
    EXPECT_EQ(std::get<OptionError>(parsed).message, c.message);
  }
}

// A config line that cannot be taken is passed over with a word that says
// which line and why; the lines around it still count.
TEST(ArtOptions, BadConfigLinesAreIgnoredWithAWordThatSaysWhere) {
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::string> ignored;  // "LINE: what"
    // Differs from the built-in 255, so a result of 300 proves that the good line was applied and
    // not merely that the parse survived.
    uint32_t rows = 300;               // what the good lines give
  };
  const Case cases[] = {
      {"unknown name", "# fine\nrowz = 3\nrows = 300\n", {"2: unknown option 'rowz'"}},
      {"bad value", "rows = 300\n\nrows = lots\n", {"3: bad value: --rows=lots: expected all or 25 to 65535 rows"}},
      {"a flag with a value", "no-archives = 1\nrows=300\n", {"1: bad value: --no-archives=1: takes no value"}},
      {"a name with blanks",
       "row s = 3\nrows = 300\n",
       {"1: expected \"name = value\" or \"name\", not \"row s = 3\""}},
      {"two bad lines",
       "colour = red\nrows = 300\nsauce-flags = maybe\n",
       {"1: unknown option 'colour'", "3: bad value: --sauce-flags=maybe: expected on or off"}},
      {"no-config", "no-config\nrows = 300\n", {"1: no-config belongs on the command line"}},
      // The outputs and actions of one run would repeat on every later run.
      {"export", "rows = 300\nexport = /tmp/x.png\n", {"2: export belongs on the command line"}},
      {"help", "help\nrows = 300\n", {"1: help belongs on the command line"}},
      {"version", "version\nrows = 300\n", {"1: version belongs on the command line"}},
      {"frames", "frames = f/\nrows = 300\n", {"1: frames belongs on the command line"}},
      {"shot", "shot = 1:a.png\nrows = 300\n", {"1: shot belongs on the command line"}},
      {"dump", "dump = 1:a.mem\nrows = 300\n", {"1: dump belongs on the command line"}},
      {"wav", "wav = a.wav\nrows = 300\n", {"1: wav belongs on the command line"}},
      {"frame-log", "frame-log = a.log\nrows = 300\n", {"1: frame-log belongs on the command line"}},
      {"pacing-log", "pacing-log = a.log\nrows = 300\n", {"1: pacing-log belongs on the command line"}},
      {"keys", "keys = Esc\nrows = 300\n", {"1: keys belongs on the command line"}},
      {"max-frames", "max-frames = 10\nrows = 300\n", {"1: max-frames belongs on the command line"}},
      // Lines as the command line writes them, and comments after a value.
      {"with dashes", "--rows = 300\n", {}},
      {"as an argument", "--rows=300\n", {}},
      {"a comment after the value", "rows = 300 # for long files\n", {}},
      {"a comment after a flag", "rows = 300\nno-archives\t# packs are files\n", {}},
      {"a bad value before a comment",
       "rows = 300\nrows = 10 # too few\n",
       {"2: bad value: --rows=10: expected all or 25 to 65535 rows"}},
      {"three dashes", "---rows = 3\nrows = 300\n", {"1: expected \"name = value\" or \"name\", not \"-rows = 3\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<frontend::ConfigNotice> ignored;
    auto parsed = frontend::parseOptionsWithConfig({}, frontend::kViewerOptions, c.config, &ignored);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<OptionError>(parsed).message;
    EXPECT_EQ(std::get<Options>(parsed).art.rowLimit, c.rows);
    // Flattening the notices to strings lets one comparison check their number, order, line and
    // wording.
    std::vector<std::string> said;
    for (const frontend::ConfigNotice& notice : ignored)
      said.push_back(std::to_string(notice.line) + ": " + notice.what);
    EXPECT_EQ(said, c.ignored);
  }
  // A "#" inside a value is part of it.
  const auto drive = frontend::parseConfig("drive = D:/art#2\n", frontend::kViewerOptions);
  EXPECT_TRUE(drive.ignored.empty());
  EXPECT_EQ(drive.options.machine.drives.at('D'), std::filesystem::path("/art#2"));
}

// --font: a name of the font table in any case, kept as the table spells
// it; auto for the SAUCE name; list as an action of the command line.
TEST(ArtOptions, FontNamesAFontOfTheTableAutoOrTheList) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    std::optional<std::string> config;
    std::optional<std::string> font;
    bool list = false;
    std::string error;  // empty: parsed
  };
  // The last --font given wins, so auto after IBM EGA clears the name again. On the command line
  // auto also overrides a font from the config, so the parser has to treat it as a choice and not
  // as an option left out, though both end with no font set. Names match in any case but only as a
  // whole: IBM alone is refused though several names begin with it.
  const Case cases[] = {
      {"default", {}, std::nullopt, std::nullopt, false, ""},
      {"a ROM font", {"--font=IBM VGA50"}, std::nullopt, "IBM VGA50", false, ""},
      {"in another case", {"--font=ibm ega43 866"}, std::nullopt, "IBM EGA43 866", false, ""},
      {"an Amiga font", {"--font=Amiga Topaz 2+"}, std::nullopt, "Amiga Topaz 2+", false, ""},
      {"a stand-in", {"--font=amiga p0t-noodle"}, std::nullopt, "Amiga P0T-NOoDLE", false, ""},
      {"auto", {"--font=IBM EGA", "--font=auto"}, std::nullopt, std::nullopt, false, ""},
      {"from the config file", {}, "font = IBM VGA 850 # for the Nordic art\n", "IBM VGA 850", false, ""},
      {"the command line wins", {"--font=auto"}, "font = IBM EGA\n", std::nullopt, false, ""},
      {"with --sauce-flags=off", {"--sauce-flags=off", "--font=IBM VGA25G"}, std::nullopt, "IBM VGA25G", false, ""},
      {"list", {"--font=list"}, std::nullopt, std::nullopt, true, ""},
      {"unknown",
       {"--font=Foo"},
       std::nullopt,
       std::nullopt,
       false,
       "bad option --font=Foo: not a font the viewer knows; --font=list lists them"},
      {"empty",
       {"--font="},
       std::nullopt,
       std::nullopt,
       false,
       "bad option --font=: not a font the viewer knows; --font=list lists them"},
      {"a prefix only",
       {"--font=IBM"},
       std::nullopt,
       std::nullopt,
       false,
       "bad option --font=IBM: not a font the viewer knows; --font=list lists them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.arguments, c.config);
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
      EXPECT_EQ(std::get<OptionError>(parsed).message, c.error);
      // An error case ends here, because the variant holds no Options for the checks below to
      // read.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<OptionError>(parsed).message;
    EXPECT_EQ(std::get<Options>(parsed).art.font, c.font);
    EXPECT_EQ(std::get<Options>(parsed).listFonts, c.list);
  }
  // In the config file, list is an action for the command line, and a bad
  // name is passed over with a word; logoshow has no fonts to choose.
  std::vector<frontend::ConfigNotice> ignored;
  auto parsed = frontend::parseOptionsWithConfig({}, frontend::kViewerOptions, std::string("font = list\nfont = Foo\n"),
                                                 &ignored);
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  EXPECT_FALSE(std::get<Options>(parsed).listFonts);
  EXPECT_FALSE(std::get<Options>(parsed).art.font);
  // Has to stop the test on a wrong count, as the next two lines index both notices.
  ASSERT_EQ(ignored.size(), 2u);
  EXPECT_EQ(ignored[0].what, "font = list belongs on the command line");
  EXPECT_EQ(ignored[1].what, "bad value: --font=Foo: not a font the viewer knows; --font=list lists them");
  // An option of another program is an error when typed as an argument, in contrast to the rows
  // line in a config file above, which logoshow accepts.
  EXPECT_TRUE(std::holds_alternative<OptionError>(parse({"--font=IBM EGA"}, std::nullopt, frontend::kLogoshowOptions)));
}

TEST(ArtOptions, WhereTheConfigFileIsAndWhenItIsSkipped) {
  // The first argument is the config base directory and counts only when it is an absolute path; a
  // null or relative one falls back to .config under the home directory. With neither there is no
  // path, and the caller gets nullopt.
  EXPECT_EQ(frontend::configFilePath("/x/conf", "/home/u"), std::filesystem::path("/x/conf/textmode-art/config"));
  EXPECT_EQ(frontend::configFilePath(nullptr, "/home/u"), std::filesystem::path("/home/u/.config/textmode-art/config"));
  EXPECT_EQ(frontend::configFilePath("relative", "/home/u"),
            std::filesystem::path("/home/u/.config/textmode-art/config"));
  EXPECT_EQ(frontend::configFilePath(nullptr, nullptr), std::nullopt);
  const std::vector<std::string_view> skip{"--no-config", "ART.ANS"};
  // After a bare "--" the rest are file names, so --no-config there is a file to open and must not
  // switch the config off.
  const std::vector<std::string_view> argument{"--", "--no-config"};
  EXPECT_TRUE(frontend::skipsConfig(skip));
  EXPECT_FALSE(frontend::skipsConfig(argument));
  // --no-config itself is a valid option.
  EXPECT_TRUE(std::holds_alternative<Options>(parse({"--no-config"}, std::nullopt)));
}

}  // namespace
