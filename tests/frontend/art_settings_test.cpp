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

TEST(PictureShape, LegacyStretchesTheTextAreaTo4By3AndSquareKeepsTheDots) {
  struct Case {
    const char* name;
    int width, height, textWidth;
    HostShowing::Shape shape;
    frontend::PictureShape expected;
  };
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

TEST(ArtOptions, BadValuesAndBadConfigLinesAreErrorsThatSayWhere) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    std::optional<std::string> config;
    std::string message;
  };
  const Case cases[] = {
      {"too few rows", {"--rows=24"}, std::nullopt, "bad option --rows=24: expected all or 25 to 65535 rows"},
      {"too many rows", {"--rows=65536"}, std::nullopt, "bad option --rows=65536: expected all or 25 to 65535 rows"},
      {"not all", {"--rows=ALL"}, std::nullopt, "bad option --rows=ALL: expected all or 25 to 65535 rows"},
      {"too few entries", {"--entries=224"}, std::nullopt, "bad option --entries=224: expected all or 225 to 65535 entries"},
      {"too many entries", {"--entries=65536"}, std::nullopt,
       "bad option --entries=65536: expected all or 225 to 65535 entries"},
      {"line ends", {"--line-ends=unix"}, std::nullopt, "bad option --line-ends=unix: expected dos or auto"},
      {"flags", {"--sauce-flags=yes"}, std::nullopt, "bad option --sauce-flags=yes: expected on or off"},
      {"aspect", {"--aspect=16:9"}, std::nullopt, "bad option --aspect=16:9: expected 4:3 or square"},
      {"unknown name", {}, "# fine\nrowz = 3\n", "config:2: unknown option rowz"},
      {"bad value", {}, "\n\nrows = lots\n", "config:3: bad value: --rows=lots: expected all or 25 to 65535 rows"},
      {"a flag with a value", {}, "no-archives = 1\n", "config:1: bad value: --no-archives=1: takes no value"},
      {"dashes", {}, "--rows = 300\n", "config:1: expected \"name = value\" or \"name\", not \"--rows = 300\""},
      {"no-config", {}, "no-config\n", "config:1: no-config belongs on the command line"},
      // The outputs and actions of one run would repeat on every later run.
      {"export", {}, "rows = 300\nexport = /tmp/x.png\n", "config:2: export belongs on the command line"},
      {"help", {}, "help\n", "config:1: help belongs on the command line"},
      {"version", {}, "version\n", "config:1: version belongs on the command line"},
      {"frames", {}, "frames = f/\n", "config:1: frames belongs on the command line"},
      {"shot", {}, "shot = 1:a.png\n", "config:1: shot belongs on the command line"},
      {"dump", {}, "dump = 1:a.mem\n", "config:1: dump belongs on the command line"},
      {"wav", {}, "wav = a.wav\n", "config:1: wav belongs on the command line"},
      {"frame-log", {}, "frame-log = a.log\n", "config:1: frame-log belongs on the command line"},
      {"pacing-log", {}, "pacing-log = a.log\n", "config:1: pacing-log belongs on the command line"},
      {"keys", {}, "keys = Esc\n", "config:1: keys belongs on the command line"},
      {"max-frames", {}, "max-frames = 10\n", "config:1: max-frames belongs on the command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.arguments, c.config);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
    EXPECT_EQ(std::get<OptionError>(parsed).message, c.message);
  }
}

TEST(ArtOptions, WhereTheConfigFileIsAndWhenItIsSkipped) {
  EXPECT_EQ(frontend::configFilePath("/x/conf", "/home/u"), std::filesystem::path("/x/conf/textmode-art/config"));
  EXPECT_EQ(frontend::configFilePath(nullptr, "/home/u"), std::filesystem::path("/home/u/.config/textmode-art/config"));
  EXPECT_EQ(frontend::configFilePath("relative", "/home/u"),
            std::filesystem::path("/home/u/.config/textmode-art/config"));
  EXPECT_EQ(frontend::configFilePath(nullptr, nullptr), std::nullopt);
  const std::vector<std::string_view> skip{"--no-config", "ART.ANS"};
  const std::vector<std::string_view> argument{"--", "--no-config"};
  EXPECT_TRUE(frontend::skipsConfig(skip));
  EXPECT_FALSE(frontend::skipsConfig(argument));
  // --no-config itself is a valid option.
  EXPECT_TRUE(std::holds_alternative<Options>(parse({"--no-config"}, std::nullopt)));
}

}  // namespace
