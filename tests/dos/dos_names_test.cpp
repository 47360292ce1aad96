/*
 * Pins down, through tables of cases, how host file names become 8.3 DOS names and how DOS
 * patterns match them. A host name that fits is just upper-cased; one that does not yields nothing
 * and needs an alias built from a stem and a number. Components of DOS paths are read by looser
 * length rules, and matching compares a pattern and a name after both take the same blank-padded
 * form. The tests share no state and touch no host folder.
 */
#include "platform/emulated/dos/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::emulated::dos_names {
namespace {

TEST(DosNames, ShortNamesOfHostNames) {
  struct Case {
    const char* host;
    const char* expected;  // nullptr: needs an alias
  };
  // Length is refused here, not cut: a shortened name could stand for several host files. A device
  // name counts only as the whole base, with or without an extension, so "nul.txt" is refused
  // while "CONSOLE" passes.
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"Mixed.Ans", "MIXED.ANS"},
      {"12345678.123", "12345678.123"},
      {"NOEXT", "NOEXT"},
      {"A~1.B", "A~1.B"},
      {"!#$%&'()", "!#$%&'()"},
      {"123456789.A", nullptr},  // base too long
      {"A.ANSI", nullptr},       // extension too long
      {"A.B.C", nullptr},        // two dots
      {"TRAIL.", nullptr},
      {"my file.ans", nullptr},  // space
      {"a+b.ans", nullptr},      // '+' is not allowed in a short name
      {"caf\xc3\xa9.ans", nullptr},
      {"line\nbreak", nullptr},
      {"con", nullptr},  // device names cannot be files
      {"nul.txt", nullptr},
      {"LPT1.ANS", nullptr},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::optional<std::string> got = shortNameOf(c.host);
    if (c.expected == nullptr) {
      // The streamed value is evaluated only when the check fails, which is when there is a name
      // to print.
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      // Stops the test on an empty result, since the next line dereferences it.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.expected);
    }
  }
}

TEST(DosNames, AliasesKeepSixCharactersAndThreeOfTheExtension) {
  struct Case {
    const char* host;
    unsigned n;
    const char* expected;
  };
  // The stem gives way to the number so that the base stays within eight characters: 1 leaves
  // "SOMELO", 10 leaves "SOMEL" and 123456 leaves "S". Spaces and leading dots are dropped, a
  // character that is not allowed becomes "_", and a valid two-byte UTF-8 character gives one "_"
  // while two stray bytes give two.
  const Case cases[] = {
      {"somelongname.ans", 1, "SOMELO~1.ANS"},
      {"somelongname.ans", 2, "SOMELO~2.ANS"},
      {"somelongname.ans", 10, "SOMEL~10.ANS"},
      {"somelongname.ans", 123456, "S~123456.ANS"},
      {"a.ans", 1, "A~1.ANS"},
      {"my file.ansi", 1, "MYFILE~1.ANS"},
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"},
      {".bashrc", 1, "BASHRC~1"},
      {"caf\xc3\xa9 au lait.ans", 1, "CAF_AU~1.ANS"},
      {"\xff\xfe.ans", 1, "__~1.ANS"},
      {"   .ans", 1, "_~1.ANS"},
      {"a+b[1].txt", 1, "A_B_1_~1.TXT"},
      {"noextension-but-long", 1, "NOEXTE~1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string alias = aliasName(aliasStemOf(c.host), c.n);
    EXPECT_EQ(alias, c.expected);
    EXPECT_TRUE(isValidShortName(alias)) << alias;
  }
}

TEST(DosNames, WildcardsMatchAsDosMatchesFcbNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "NOEXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "NOEXT", true},
      {"*", "README.TXT", false},  // "*" leaves the extension blank
      {"*", "..", true},
      {"*.", "NOEXT", true},
      {"*.", "A.B", false},
      {"*.ANS", "FILE.ANS", true},
      {"*.ans", "FILE.ANS", true},  // patterns are upper-cased
      {"*.ANS", "FILE.AN", false},
      {"*.ANS", "..", false},
      {"*.AN?", "FILE.AN", true},  // '?' matches the blank padding too
      {"*.A*", "FILE.ASC", true},
      {"A*.ANS", "ABC.ANS", true},
      {"A*.ANS", "BA.ANS", false},
      {"A*B.ANS", "AXXB.ANS", true},  // everything after '*' in a part is ignored
      {"A*B.ANS", "A.ANS", true},
      {"?", "A", true},
      {"?", "AB", false},
      {"??", "A", true},
      {"????????.???", "ANYTHING.EXT", true},
      {"FILE.ANS", "FILE.ANS", true},
      {"FILE.ANS", "FILE1.ANS", false},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX", true},  // DOS cuts at 8 and 3
      {"FILE", "FILE.ANS", false},
      {"FILE.*", "FILE", true},
      {".ANS", "X.ANS", false},
      {"*.ANS*", "X.ANS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
    EXPECT_EQ(fcbMatches(toFcb(c.pattern), toFcb(c.name)), c.matches);
  }
}

TEST(DosNames, ComponentsAreReadAsDosReadsThem) {
  struct Case {
    const char* component;
    bool wildcards;
    const char* expected;  // nullptr: not a name
  };
  // Unlike a host name, an overlong component is cut to eight and three. The flag decides whether
  // "*" is accepted; a second dot or an empty base is refused.
  const Case cases[] = {
      {"file.ans", false, "FILE.ANS"},
      {"LONGFILENAME.TEXT", false, "LONGFILE.TEX"},
      {"SOMELO~1.ANS", false, "SOMELO~1.ANS"},
      {"*.ans", false, nullptr},
      {"*.ans", true, "*.ANS"},
      {"a.b.c", false, nullptr},
      {".ans", false, nullptr},
      {"my file", false, nullptr},
      {"a|b", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    const auto got = normalizeComponent(c.component, c.wildcards);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.expected);
    }
  }
}

}  // namespace
}  // namespace platform::emulated::dos_names
