/*
 * Pins down how command-line words become either an Options value or an OptionError, the two
 * alternatives of one variant. The tests run words through the parse helper, check which
 * alternative came back and compare its fields or its message; the volume test also feeds in
 * config file text, and two tests search the help text. Since std::get throws on the wrong
 * alternative, the longer tests assert the alternative before they read from it.
 */
#include "frontend/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frontend {
namespace {

// Takes a vector so that a test can write its words as a braced list, with {} as the empty command
// line. The views own no text, so the strings behind them must last through the call.
std::variant<Options, OptionError> parse(const std::vector<std::string_view>& arguments) {
  return parseOptions(arguments);
}

TEST(OptionsTest, AcceptedOptionsSetTheirFields) {
  // Passing the options together also shows that they do not disturb one another's fields.
  // Repeated --shot words build a list in the order given, so frame 20 is found at index 1.
  const auto result =
      parse({"--frontend=headless", "--keys=@3 Esc", "--shot=10:a.png", "--shot=20:dir/b:c.png", "--dump=0:mem.bin",
             "--frame-log=log.txt", "--wav=out.wav", "--max-frames=500", "--drive=d:/art", "--drive=Z:rel/x",
             "--no-archives", "--scale=3", "--fullscreen", "--port-cost=250", "--pacing-log=presents.txt"});
  // The streamed message is evaluated only when the assertion fails, which is just when the
  // variant holds an OptionError; on success this std::get never runs and so cannot throw.
  ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<OptionError>(result).message;
  const Options& o = std::get<Options>(result);
  EXPECT_EQ(o.frontend, FrontendKind::Headless);
  // Sizes are asserted, not merely expected, because the next lines index the lists and reading
  // past the end would be undefined.
  ASSERT_EQ(o.headless.keys.size(), 1u);
  EXPECT_EQ(o.headless.keys[0].frame, 3u);
  ASSERT_EQ(o.headless.shots.size(), 2u);
  EXPECT_EQ(o.headless.shots[1].frame, 20u);
  EXPECT_EQ(o.headless.shots[1].file, "dir/b:c.png");  // only the first colon separates
  ASSERT_EQ(o.headless.dumps.size(), 1u);
  EXPECT_EQ(o.headless.dumps[0].frame, 0u);
  EXPECT_EQ(o.headless.frameLog, std::filesystem::path("log.txt"));
  EXPECT_EQ(o.headless.wav, std::filesystem::path("out.wav"));
  EXPECT_EQ(o.headless.maxFrames, 500u);
  // The letter is stored in upper case: d:/art is found under 'D'. The path after the colon is
  // kept as written, so rel/x stays relative.
  EXPECT_EQ(o.machine.drives.at('D'), "/art");
  EXPECT_EQ(o.machine.drives.at('Z'), "rel/x");
  EXPECT_FALSE(o.machine.archives);
  EXPECT_EQ(o.window.scale, 3u);
  EXPECT_TRUE(o.window.fullscreen);
  EXPECT_EQ(o.machine.portCostNs, 250u);
  EXPECT_EQ(o.window.pacingLog, std::filesystem::path("presents.txt"));
  EXPECT_TRUE(o.programArguments.empty());
}

TEST(OptionsTest, DefaultsWithoutOptions) {
  const auto result = parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(result));
  const Options& o = std::get<Options>(result);
  EXPECT_EQ(o.frontend, FrontendKind::Automatic);
  EXPECT_EQ(o.headless.maxFrames, kDefaultMaxFrames);
  EXPECT_TRUE(o.machine.archives);
  EXPECT_EQ(o.window.scale, 1u);
  // Without the option the port cost tests as false. No command line can ask for a cost of zero,
  // as --port-cost=0 is refused further down.
  EXPECT_FALSE(o.machine.portCostNs);
  EXPECT_FALSE(o.help || o.version);
}

TEST(OptionsTest, BaudAndFrames) {
  struct Case {
    const char* argument;
    ansi::Baud::Mode mode;
    // Compared only when the mode is Rate; the 0 beside Off and Auto just fills the field. The
    // rates 300 and 115200 are the ends of the accepted range, since 299 and 115201 are refused
    // below.
    uint32_t rate;
  };
  const std::vector<Case> cases = {
      {"--baud=off", ansi::Baud::Mode::Off, 0},          {"--baud=auto", ansi::Baud::Mode::Auto, 0},
      {"--baud=300", ansi::Baud::Mode::Rate, 300},       {"--baud=9600", ansi::Baud::Mode::Rate, 9600},
      {"--baud=115200", ansi::Baud::Mode::Rate, 115200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The trailing slash matters: --frames=out, without one, is among the bad options below. It
    // also survives parsing, because a filesystem path "previews/" does not compare equal to
    // "previews".
    const auto result = parse({c.argument, "--frames=previews/"});
    ASSERT_TRUE(std::holds_alternative<Options>(result));
    const Options& o = std::get<Options>(result);
    EXPECT_EQ(o.art.baud.mode, c.mode);
    if (c.mode == ansi::Baud::Mode::Rate) {
      EXPECT_EQ(o.art.baud.rate, c.rate);
    }
    EXPECT_EQ(o.exporting.framesFolder, std::filesystem::path("previews/"));
  }
  const auto defaults = parse({});
  EXPECT_EQ(std::get<Options>(defaults).art.baud.mode, ansi::Baud::Mode::Auto);
  EXPECT_FALSE(std::get<Options>(defaults).exporting.framesFolder);
}

TEST(OptionsTest, ProgramArgumentsAndTheEndOfOptions) {
  // Options are recognised on both sides of a plain argument, and the last --frontend wins: sdl,
  // then headless gives Headless. The first -- is dropped and ends the options, so whatever
  // follows, even a second --, is kept as a program argument in its order.
  struct Case {
    const char* name;
    std::vector<std::string_view> input;
    std::vector<std::string> expectedArguments;
    FrontendKind expectedFrontend;
  };
  const std::vector<Case> cases = {
      {"plain argument", {"FILE.ANS"}, {"FILE.ANS"}, FrontendKind::Automatic},
      {"options around an argument",
       {"--frontend=sdl", "*.ANS", "--frontend=headless"},
       {"*.ANS"},
       FrontendKind::Headless},
      {"double dash ends options", {"--", "--frontend=sdl", "--"}, {"--frontend=sdl", "--"}, FrontendKind::Automatic},
      {"a name with a dash after the double dash", {"--", "-x", "/ART"}, {"-x", "/ART"}, FrontendKind::Automatic},
      {"empty argument kept", {""}, {""}, FrontendKind::Automatic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse(c.input);
    ASSERT_TRUE(std::holds_alternative<Options>(result));
    EXPECT_EQ(std::get<Options>(result).programArguments, c.expectedArguments);
    EXPECT_EQ(std::get<Options>(result).frontend, c.expectedFrontend);
  }
}

TEST(OptionsTest, HelpAndVersion) {
  EXPECT_TRUE(std::get<Options>(parse({"--help"})).help);
  EXPECT_TRUE(std::get<Options>(parse({"--version"})).version);
  // Every option is in the help text.
  const std::string help = optionsHelp(kAllOptions);
  for (const char* option :
       {"--frontend=", "--keys=", "--shot=", "--dump=", "--frame-log=", "--wav=", "--max-frames=", "--drive=",
        "--no-archives", "--scale=", "--fullscreen", "--port-cost=", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// The one-letter forms people type first; any other word with a dash is an
// unknown option in the words of an unknown long one, never a mask that
// matches nothing.
TEST(OptionsTest, ShortOptionsAndWordsThatStartWithADash) {
  struct Case {
    std::vector<std::string_view> input;
    bool help, version;
    // When this is set, help and version are not looked at, as a failed parse yields no Options to
    // read them from.
    std::string error;  // empty: parsed
  };
  const Case cases[] = {
      {{"-h"}, true, false, ""},
      {{"-V"}, false, true, ""},
      {{"FILE.ANS", "-h"}, true, false, ""},
      {{"-v"}, false, false, "unknown option -v"},
      {{"-H"}, false, false, "unknown option -H"},
      {{"-x", "FILE.ANS"}, false, false, "unknown option -x"},
      {{"-hV"}, false, false, "unknown option -hV"},
      {{"-"}, false, false, "unknown option -"},
      {{"-rows=300"}, false, false, "unknown option -rows=300"},
      {{"--", "-h"}, false, false, ""},
  };
  for (const Case& c : cases) {
    // Labels a case by its first word and, if there is one, its second. front() needs at least one
    // word, so a case with an empty input cannot be added here.
    SCOPED_TRACE(std::string(c.input.front()) + (c.input.size() > 1 ? " " + std::string(c.input[1]) : ""));
    const auto result = parse(c.input);
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<OptionError>(result));
      // The whole message is compared, so the word must be quoted as typed: -hV is not split into
      // -h and -V, and -rows=300 keeps its value.
      EXPECT_EQ(std::get<OptionError>(result).message, c.error);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<OptionError>(result).message;
    EXPECT_EQ(std::get<Options>(result).help, c.help);
    EXPECT_EQ(std::get<Options>(result).version, c.version);
  }
  EXPECT_EQ(std::get<OptionError>(parse({"--colour"})).message, "unknown option --colour");
  const std::string help = optionsHelp(kAllOptions);
  // The newline and indent in front and the space behind tie the match to the start of a help
  // entry, so a mention of --help inside another option's description would not satisfy it.
  EXPECT_NE(help.find("\n  --help, -h "), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --version, -V "), std::string::npos) << help;
}

TEST(OptionsTest, BadOptionsNameTheOption) {
  struct Case {
    const char* name;
    std::string_view input;
  };
  // Several numbers sit one step outside a limit: scale 17, baud 299 and 115201, volume 101, jobs
  // 1025. The very large --max-frames and --port-cost values exceed 64 and 32 bits, and must be
  // refused rather than wrapped round to something acceptable.
  const Case cases[] = {
      {"unknown", "--frobnicate"},
      {"unknown with value", "--colour=red"},
      {"bad front end", "--frontend=x11"},
      {"front end without value", "--frontend"},
      {"flag with value", "--fullscreen=yes"},
      {"unknown key", "--keys=@1 Escape"},
      {"bad key time", "--keys=@x"},
      {"negative time step", "--keys=+-3"},
      {"shot without colon", "--shot=12"},
      {"shot without file", "--shot=12:"},
      {"shot with bad frame", "--shot=-1:a.png"},
      {"dump with hex frame", "--dump=0x10:a.bin"},
      {"empty frame log", "--frame-log="},
      {"empty wav", "--wav="},
      {"empty pacing log", "--pacing-log="},
      {"zero frames", "--max-frames=0"},
      {"huge frames", "--max-frames=99999999999999999999999"},
      {"drive without path", "--drive=D:"},
      {"drive without colon", "--drive=D/art"},
      {"floppy drive", "--drive=A:/tmp"},
      {"drive digit", "--drive=1:/tmp"},
      {"scale zero", "--scale=0"},
      {"scale too big", "--scale=17"},
      {"scale not a number", "--scale=2x"},
      {"port cost zero", "--port-cost=0"},
      {"port cost too big", "--port-cost=5000000000"},
      {"baud too slow", "--baud=299"},
      {"baud too fast", "--baud=115201"},
      {"baud not a rate", "--baud=fast"},
      {"frames not a folder", "--frames=out"},
      {"no jobs", "--jobs=0"},
      {"too many jobs", "--jobs=1025"},
      {"jobs not a number", "--jobs=all"},
      {"jobs without a number", "--jobs"},
      {"volume too loud", "--volume=101"},
      {"volume negative", "--volume=-5"},
      {"volume empty", "--volume="},
      {"volume with a percent sign", "--volume=50%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse({"FILE.ANS", c.input});
    ASSERT_TRUE(std::holds_alternative<OptionError>(result));
    // Cuts the value off, so --volume=50% leaves --volume. With no equals sign find returns npos
    // and substr keeps the whole word, as for --frobnicate. Only this name has to appear in the
    // message; the rest of the wording is free to change.
    const std::string_view option = c.input.substr(0, c.input.find('='));
    EXPECT_NE(std::get<OptionError>(result).message.find(option), std::string::npos)
        << std::get<OptionError>(result).message;
  }
}

}  // namespace
// This test and the next stand outside the unnamed namespace but still inside frontend, where
// parse remains visible.
TEST(OptionsTest, VolumeFromTheCommandLineAndTheConfigFile) {
  EXPECT_EQ(std::get<Options>(parse({})).machine.volume, 100u);
  for (const unsigned percent : {0u, 1u, 50u, 100u}) {
    SCOPED_TRACE(percent);
    const std::string argument = "--volume=" + std::to_string(percent);
    EXPECT_EQ(std::get<Options>(parse({argument})).machine.volume, percent);
  }
  const std::vector<std::string_view> line = {"--volume=30"};
  // The three candidates differ, so the result tells which source won: 100 is the default, 0 comes
  // from the config text and 30 from the command line.
  const auto both = parseOptionsWithConfig(line, kViewerOptions, "volume = 0\n");
  ASSERT_TRUE(std::holds_alternative<Options>(both));
  EXPECT_EQ(std::get<Options>(both).machine.volume, 30u) << "the command line wins";
  // With no words on the command line the config value replaces the default of 100. Using 0 also
  // shows that a volume of zero counts as a value that was set.
  const auto config = parseOptionsWithConfig({}, kViewerOptions, "volume = 0\n");
  ASSERT_TRUE(std::holds_alternative<Options>(config));
  EXPECT_EQ(std::get<Options>(config).machine.volume, 0u);
}

TEST(OptionsTest, BorderIsUnsetUntilAskedForAndTheLastOneCounts) {
  struct Case {
    std::vector<std::string_view> arguments;
    // Comparing optionals keeps unset apart from false: no option gives nullopt, while --no-border
    // gives an explicit false.
    std::optional<bool> border;
  };
  const Case cases[] = {
      {{}, std::nullopt}, {{"--border"}, true}, {{"--no-border"}, false}, {{"--border", "--no-border"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const auto result = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Options>(result));
    // The window and the screenshots each take it, with their own default.
    EXPECT_EQ(std::get<Options>(result).window.border, c.border);
    EXPECT_EQ(std::get<Options>(result).headless.border, c.border);
  }
  // The flag takes no value, so even a plausible one is an error, as with --fullscreen=yes.
  EXPECT_TRUE(std::holds_alternative<OptionError>(parse({"--border=yes"})));
}

}  // namespace frontend
