// Archives as directories in the emulated DOS: archives made here with
// libarchive's writer, browsed, entered, read and failed through the same
// services as host folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/emulated/dos/archive_reader.h"
#include "platform/emulated/dos/dos_filesystem.h"
#include "tests/dos/archive_writer.h"
#include "tests/dos/dos_reading.h"
#include "tests/dos/host_tree.h"

namespace platform::emulated {
namespace {

using dos_test::ArchiveFormat;
using dos_test::ArchiveMember;
using dos_test::currentDirectoryText;
using dos_test::HostTree;
using dos_test::makeArchive;
using dos_test::readWhole;
using dos_test::sauceFile;
namespace err = platform::dos_error;

constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidData = 13;

const std::string kArtist = sauceFile(std::string(300, 'a'), "Acid Title", "Some Artist");
const std::string kLong1 = "\x1b[1;31mlong one\r\n";
const std::string kLong2 = "long two";

std::vector<ArchiveMember> packMembers() {
  return {
      {"ARTIST.ANS", kArtist},
      {"readme.txt", "read me"},
      {"MISC/", "", true},
      {"MISC/long member name.ans", kLong1},
      {"MISC/long member name 2.ans", kLong2},
      {"deep/er/X.ANS", "made-up folders"},
      {".hidden", "dot file"},
      {"INNER.ZIP", makeArchive(ArchiveFormat::Zip, {{"IN.ANS", "inside inside"}})},
  };
}

// The zip's bytes with the uncompressed size that its local and central
// headers give for `member` replaced by `size`: a header that lies about
// what follows.
std::string withDeclaredSize(std::string zip, const std::string& member, uint32_t size) {
  const auto patch = [&](std::string_view signature, std::size_t nameLengthAt, std::size_t nameAt, std::size_t sizeAt) {
    for (std::size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4)) {
      const std::size_t nameLength = static_cast<uint8_t>(zip[at + nameLengthAt]) |
                                     static_cast<std::size_t>(static_cast<uint8_t>(zip[at + nameLengthAt + 1])) << 8;
      if (zip.compare(at + nameAt, nameLength, member) != 0) continue;
      for (std::size_t i = 0; i < 4; ++i) zip[at + sizeAt + i] = static_cast<char>(size >> (8 * i));
    }
  };
  patch(std::string_view("PK\x03\x04", 4), 26, 30, 22);
  patch(std::string_view("PK\x01\x02", 4), 28, 46, 24);
  return zip;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("ART");
    tree.file("ART/ACID-50.ZIP", makeArchive(ArchiveFormat::Zip, packMembers()));
    tree.file("ART/plain.ans", "plain");
    tree.file("ART/LOCKED.ZIP", makeArchive(ArchiveFormat::Zip, {{"SECRET.ANS", "secret"}}, "pass"));
    bomb = makeArchive(ArchiveFormat::Zip,
                       {{"BOMB.ANS", "", false, (archive::kMemberSizeLimit) + 4096}, {"SMALL.ANS", "small"}});
    tree.file("ART/BOMB.ZIP", bomb);
    tree.file("ART/LIAR.ZIP", withDeclaredSize(bomb, "BOMB.ANS", 100));
    const std::string good = makeArchive(ArchiveFormat::Zip, packMembers());
    tree.file("ART/DAMAGED.ZIP", good.substr(0, good.size() * 2 / 3));
    tree.file("ART/FAKE.ZIP", "this is no zip at all");
    tree.file("ART/EMPTY.ZIP", "");
    tree.file("ART/EVIL.ZIP", makeArchive(ArchiveFormat::Zip, {{"../../x.ans", "escape"},
                                                               {"/abs.ans", "absolute"},
                                                               {"C:\\DRIVE.ANS", "drive"},
                                                               {"ok/../../y.ans", "escape"},
                                                               {"ctl\x01name.ans", "control"},
                                                               {"GOOD.ANS", "good"}}));
    const std::vector<ArchiveMember> small = {{"A.ANS", "a in pack"}, {"SUB/B.ANS", sauceFile("b", "B", "Bee")}};
    tree.file("ART/PACK.7Z", makeArchive(ArchiveFormat::SevenZip, small));
    tree.file("ART/pack.tar.gz", makeArchive(ArchiveFormat::TarGz, small));
    before = tree.fingerprint();
    config.drives['C'] = tree.root();
    config.startDirectory = tree / "ART";
    fs = std::make_unique<DosFileSystem>(config);
  }

  void TearDown() override {
    fs.reset();
    EXPECT_EQ(tree.fingerprint(), before) << "the DOS layer changed the host folder";
  }

  struct Match {
    std::string name;
    uint8_t attribute;
    uint32_t size;
  };
  std::vector<Match> list(std::string_view pattern, uint16_t attributes, uint16_t* error = nullptr) {
    std::vector<Match> out;
    DosSearchRecord r;
    uint16_t e = fs->findFirst(pattern, attributes, r);
    if (error != nullptr) *error = e;
    for (; e == 0; e = fs->findNext(r)) out.push_back({r.name.data(), r.attribute, r.size});
    return out;
  }
  std::vector<std::string> names(std::string_view pattern, uint16_t attributes) {
    std::vector<std::string> out;
    for (const Match& m : list(pattern, attributes)) out.push_back(m.name);
    return out;
  }
  std::string contents(std::string_view name) { return readWhole(*fs, name, 100); }
  std::string cwd() { return currentDirectoryText(*fs); }

  HostTree tree;
  std::string bomb;
  std::string before;
  DosConfig config;
  std::unique_ptr<DosFileSystem> fs;
};

TEST_F(ArchiveTest, ArchivesListWithTheDirectories) {
  std::vector<std::string> directories;
  std::vector<std::string> files;
  for (const Match& m : list("*.*", kAttrDirectory)) {
    ((m.attribute & kAttrDirectory) != 0 ? directories : files).push_back(m.name);
  }
  // Every archive by its name, readable or not; the tar.gz by its alias.
  EXPECT_EQ(directories,
            (std::vector<std::string>{".", "..", "ACID-50.ZIP", "BOMB.ZIP", "DAMAGED.ZIP", "EMPTY.ZIP", "EVIL.ZIP",
                                      "FAKE.ZIP", "LIAR.ZIP", "LOCKED.ZIP", "PACK.7Z", "PACKTA~1.GZ"}));
  EXPECT_EQ(files, (std::vector<std::string>{"PLAIN.ANS"}));
  EXPECT_EQ(names("*.*", kAttrReadOnly), (std::vector<std::string>{"PLAIN.ANS"}));

  // Inside: folders first with the usual attributes, dot-files hidden,
  // long names aliased, the archive inside the archive a plain file.
  ASSERT_EQ(fs->changeDirectory("ACID-50.ZIP"), 0);
  EXPECT_EQ(names("*.*", kAttrDirectory),
            (std::vector<std::string>{".", "..", "ARTIST.ANS", "DEEP", "INNER.ZIP", "MISC", "README.TXT"}));
  EXPECT_EQ(names("*.*", kAttrReadOnly), (std::vector<std::string>{"ARTIST.ANS", "INNER.ZIP", "README.TXT"}));
  EXPECT_EQ(names("*.ANS", kAttrReadOnly), (std::vector<std::string>{"ARTIST.ANS"}));
  EXPECT_EQ(names("*.*", kAttrHidden), (std::vector<std::string>{"ARTIST.ANS", "HIDDEN~1", "INNER.ZIP", "README.TXT"}));
  for (const Match& m : list("*.*", kAttrDirectory)) {
    SCOPED_TRACE(m.name);
    if (m.name == "ARTIST.ANS") {
      EXPECT_EQ(m.size, kArtist.size());
      EXPECT_EQ(m.attribute & kAttrDirectory, 0);
    }
    if (m.name == "MISC" || m.name == "DEEP") {
      EXPECT_EQ(m.attribute, kAttrDirectory);
    }
  }
  EXPECT_EQ(names("MISC\\*.*", kAttrReadOnly), (std::vector<std::string>{"LONGME~1.ANS", "LONGME~2.ANS"}));
  EXPECT_EQ(fs->changeDirectory("INNER.ZIP"), err::kPathNotFound);
  EXPECT_EQ(contents("INNER.ZIP").substr(0, 2), "PK");
}

TEST_F(ArchiveTest, EnteringAndLeavingReadsAsDos) {
  struct Step {
    const char* path;
    uint16_t error;
    const char* cwd;
  };
  const Step steps[] = {
      {"ACID-50.ZIP", 0, "C:\\ART\\ACID-50.ZIP"},
      {"MISC", 0, "C:\\ART\\ACID-50.ZIP\\MISC"},
      {"..", 0, "C:\\ART\\ACID-50.ZIP"},
      {"..", 0, "C:\\ART"},  // the archive's top leads back to its folder
      {"acid-50.zip\\deep\\ER", 0, "C:\\ART\\ACID-50.ZIP\\DEEP\\ER"},
      {"..\\..\\..\\PACK.7Z\\SUB", 0, "C:\\ART\\PACK.7Z\\SUB"},
      {"C:\\ART\\PACKTA~1.GZ\\SUB", 0, "C:\\ART\\PACKTA~1.GZ\\SUB"},
      {"\\ART\\ACID-50.ZIP\\MISC\\..\\NOPE", err::kPathNotFound, "C:\\ART\\PACKTA~1.GZ\\SUB"},
      {"\\ART\\ACID-50.ZIP\\ARTIST.ANS", err::kPathNotFound, "C:\\ART\\PACKTA~1.GZ\\SUB"},
      {"\\ART\\FAKE.ZIP", err::kPathNotFound, "C:\\ART\\PACKTA~1.GZ\\SUB"},
      {"\\ART\\EMPTY.ZIP", err::kPathNotFound, "C:\\ART\\PACKTA~1.GZ\\SUB"},
      {"\\", 0, "C:\\"},
      {"ART\\ACID-50.ZIP\\MISC", 0, "C:\\ART\\ACID-50.ZIP\\MISC"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(fs->changeDirectory(s.path), s.error);
    EXPECT_EQ(cwd(), s.cwd);
  }
  EXPECT_EQ(names("*.*", kAttrDirectory), (std::vector<std::string>{".", "..", "LONGME~1.ANS", "LONGME~2.ANS"}));
  // Names resolve from the current directory, through ".." and out again.
  // "long member name 2.ans" sorts first (a blank is below the dot).
  EXPECT_EQ(contents("LONGME~1.ANS"), kLong2);
  EXPECT_EQ(contents("LONGME~2.ANS"), kLong1);
  EXPECT_EQ(contents("..\\ARTIST.ANS"), kArtist);
  EXPECT_EQ(contents("..\\..\\PLAIN.ANS"), "plain");
  EXPECT_EQ(contents("C:\\ART\\PACK.7Z\\A.ANS"), "a in pack");
  EXPECT_EQ(contents("\\ART\\PACKTA~1.GZ\\SUB\\B.ANS"), sauceFile("b", "B", "Bee"));
  EXPECT_EQ(names("..\\..\\*.ZIP", kAttrReadOnly), std::vector<std::string>{});
}

TEST_F(ArchiveTest, MembersReadAndSeekLikeFiles) {
  // The probe's way: size by seeking to the end and back, then the last 128
  // bytes.
  for (const char* name : {"ACID-50.ZIP\\ARTIST.ANS", "PACK.7Z\\SUB\\B.ANS", "PACKTA~1.GZ\\SUB\\B.ANS"}) {
    SCOPED_TRACE(name);
    const std::string expected = std::string(name).starts_with("ACID") ? kArtist : sauceFile("b", "B", "Bee");
    uint16_t h = 0;
    ASSERT_EQ(fs->open(name, kOpenRead, h), 0);
    uint32_t size = 0;
    uint32_t position = 0;
    EXPECT_EQ(fs->seek(h, kSeekFromEnd, 0, size), 0);
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(fs->seek(h, kSeekFromStart, 0, position), 0);
    EXPECT_EQ(fs->seek(h, kSeekFromStart, static_cast<int32_t>(size - 128), position), 0);
    std::array<uint8_t, 128> record{};
    uint16_t count = 0;
    EXPECT_EQ(fs->read(h, record, count), 0);
    EXPECT_EQ(count, 128);
    EXPECT_EQ(std::string(record.begin(), record.end()), expected.substr(expected.size() - 128));
    // Past the end reads nothing; before the start wraps as DOS's pointer does.
    EXPECT_EQ(fs->read(h, record, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fs->seek(h, kSeekFromEnd, 10, position), 0);
    EXPECT_EQ(position, size + 10);
    EXPECT_EQ(fs->read(h, record, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fs->seek(h, kSeekFromCurrent, -static_cast<int32_t>(size + 10), position), 0);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(fs->read(h, record, count), 0);
    EXPECT_EQ(std::string(record.begin(), record.begin() + count), expected.substr(0, count));
    EXPECT_EQ(fs->close(h), 0);
    EXPECT_EQ(fs->close(h), err::kInvalidHandle);
  }
}

TEST_F(ArchiveTest, MembersThatCannotBeShownFailTheirOpen) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint16_t expected;
  };
  const Case cases[] = {
      {"LOCKED.ZIP\\SECRET.ANS", kOpenRead, err::kAccessDenied},  // encrypted
      {"BOMB.ZIP\\BOMB.ANS", kOpenRead, kInsufficientMemory},     // past the size bound
      {"ACID-50.ZIP\\MISSING.ANS", kOpenRead, err::kFileNotFound},
      {"ACID-50.ZIP\\MISC", kOpenRead, err::kAccessDenied},
      {"ACID-50.ZIP", kOpenRead, err::kAccessDenied},  // a directory now
      {"ACID-50.ZIP\\ARTIST.ANS", kOpenReadWrite, err::kAccessDenied},
      {"ACID-50.ZIP\\NOPE\\X.ANS", kOpenRead, err::kPathNotFound},
      {"FAKE.ZIP\\X.ANS", kOpenRead, err::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t handle = 0;
    EXPECT_EQ(fs->open(c.name, c.mode, handle), c.expected);
  }
  // The encrypted member is still listed by name, and the archive's other
  // members still open.
  EXPECT_EQ(names("LOCKED.ZIP\\*.*", kAttrReadOnly), (std::vector<std::string>{"SECRET.ANS"}));
  EXPECT_EQ(contents("BOMB.ZIP\\SMALL.ANS"), "small");

  // A header that understates the size: the bytes are counted as they are
  // inflated, and the open fails at the bound instead of filling memory.
  EXPECT_EQ(list("LIAR.ZIP\\BOMB.ANS", 0).at(0).size, 100u);
  const auto start = std::chrono::steady_clock::now();
  uint16_t handle = 0;
  const uint16_t error = fs->open("LIAR.ZIP\\BOMB.ANS", kOpenRead, handle);
  EXPECT_TRUE(error == kInsufficientMemory || error == kInvalidData) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(contents("LIAR.ZIP\\SMALL.ANS"), "small");
}

TEST_F(ArchiveTest, DamagedArchivesListWhatTheyCan) {
  // The truncated zip either cannot be entered or lists members of the
  // original, each of which opens with its bytes or fails with a code.
  const uint16_t entered = fs->changeDirectory("DAMAGED.ZIP");
  if (entered == 0) {
    const std::vector<std::string> all = {".", "..", "ARTIST.ANS", "DEEP", "INNER.ZIP", "MISC", "README.TXT"};
    for (const std::string& name : names("*.*", kAttrDirectory)) {
      SCOPED_TRACE(name);
      EXPECT_NE(std::find(all.begin(), all.end(), name), all.end());
      if (name == "ARTIST.ANS") {
        const std::string read = contents(name);
        EXPECT_TRUE(read == kArtist || read == "<13>" || read == "<2>") << read;
      }
    }
    EXPECT_EQ(fs->changeDirectory(".."), 0);
  } else {
    EXPECT_EQ(entered, err::kPathNotFound);
  }
  EXPECT_EQ(cwd(), "C:\\ART");
  uint16_t error = 0;
  list("FAKE.ZIP\\*.*", kAttrDirectory, &error);
  EXPECT_EQ(error, err::kPathNotFound);
}

TEST_F(ArchiveTest, HostileNamesStayInsideTheArchive) {
  ASSERT_EQ(fs->changeDirectory("EVIL.ZIP"), 0);
  // "../../x.ans" and "ok/../../y.ans" are left out; "/abs.ans" and
  // "C:\DRIVE.ANS" land at the top; the control character gets an alias.
  EXPECT_EQ(names("*.*", kAttrDirectory),
            (std::vector<std::string>{".", "..", "ABS.ANS", "CTL_NA~1.ANS", "DRIVE.ANS", "GOOD.ANS"}));
  EXPECT_EQ(contents("ABS.ANS"), "absolute");
  EXPECT_EQ(contents("DRIVE.ANS"), "drive");
  EXPECT_EQ(contents("CTL_NA~1.ANS"), "control");
  // DOS's ".." leaves the archive and goes no further than the drive.
  EXPECT_EQ(contents("..\\..\\X.ANS"), "<2>");
  EXPECT_EQ(contents("..\\..\\..\\..\\Y.ANS"), "<2>");
}

TEST_F(ArchiveTest, HostPathsThroughArchivesInDosForm) {
  struct Case {
    std::filesystem::path host;
    const char* expected;
  };
  const Case cases[] = {
      {tree / "ART" / "ACID-50.ZIP", "C:\\ART\\ACID-50.ZIP"},
      {tree / "ART" / "ACID-50.ZIP" / "ARTIST.ANS", "C:\\ART\\ACID-50.ZIP\\ARTIST.ANS"},
      {tree / "ART" / "ACID-50.ZIP" / "MISC" / "long member name 2.ans", "C:\\ART\\ACID-50.ZIP\\MISC\\LONGME~1.ANS"},
      {tree / "ART" / "pack.tar.gz" / "SUB" / "B.ANS", "C:\\ART\\PACKTA~1.GZ\\SUB\\B.ANS"},
      {tree / "ART" / "ACID-50.ZIP" / "nothing here.ans", "C:\\ART\\ACID-50.ZIP\\NOTHINGH.ANS"},
      {tree / "ART" / "FAKE.ZIP" / "X.ANS", "C:\\ART\\FAKE.ZIP\\X.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.string());
    EXPECT_EQ(fs->dosPathForHost(c.host).value_or("<none>"), c.expected);
  }
  // The DOS form opens the member it names.
  EXPECT_EQ(contents(*fs->dosPathForHost(tree / "ART" / "ACID-50.ZIP" / "MISC" / "long member name.ans")), kLong1);
}

// Names stored as Unicode read the same in the C locale, where this test
// runs, as under any other: DOS shows an alias, the host name finds it.
TEST(ArchiveNames, UnicodeNamesAreReadWhateverTheLocale) {
  struct Case {
    const char* name;
    ArchiveFormat format;
  };
  const Case cases[] = {{"zip with the UTF-8 flag", ArchiveFormat::Zip}, {"7z", ArchiveFormat::SevenZip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree tree;
    {
      const dos_test::Utf8Writing utf8;
      tree.file("PACK", makeArchive(c.format, {{"caf\xc3\xa9.ans", "cafe"}, {"plain.ans", "plain"}}));
    }
    const std::string pack = (tree / "PACK").string();
    const auto listing = archive::readListing(archive::Source::fromFile(pack));
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->members.size(), 2u);
    EXPECT_EQ(listing->members[0].path, std::vector<std::string>{"caf\xc3\xa9.ans"});
    EXPECT_EQ(listing->unnamed, 0u);

    // In the DOS layer, as a pack of the name the format has.
    const std::string packName = c.format == ArchiveFormat::Zip ? "PACK.ZIP" : "PACK.7Z";
    std::filesystem::rename(tree / "PACK", tree / packName);
    DosConfig config;
    config.drives['C'] = tree.root();
    config.startDirectory = tree.root();
    DosFileSystem fs(config);
    const auto dos = fs.dosPathForHost(tree / packName / "caf\xc3\xa9.ans");
    ASSERT_TRUE(dos.has_value());
    EXPECT_EQ(*dos, "C:\\" + packName + "\\CAF_~1.ANS");
    EXPECT_EQ(readWhole(fs, *dos, 100), "cafe");
    DosSearchRecord r;
    std::vector<std::string> names;
    for (uint16_t e = fs.findFirst(packName + "\\*.*", 0, r); e == 0; e = fs.findNext(r))
      names.push_back(r.name.data());
    EXPECT_EQ(names, (std::vector<std::string>{"CAF_~1.ANS", "PLAIN.ANS"}));
  }
}

// A name flagged as UTF-8 that is not UTF-8 cannot be read: the member is
// left out and the user is told, naming the pack.
TEST(ArchiveNames, AMemberWhoseNameCannotBeReadIsTold) {
  const std::string zip =
      dos_test::withUtf8NamesFlag(makeArchive(ArchiveFormat::Zip, {{"bad\xff.ans", "bad"}, {"GOOD.ANS", "good"}}));
  HostTree tree;
  tree.file("BAD.ZIP", zip);
  const auto listing = archive::readListing(archive::Source::fromFile(tree / "BAD.ZIP"));
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->members.size(), 1u);
  EXPECT_EQ(listing->unnamed, 1u);

  std::vector<std::string> notices;
  DosConfig config;
  config.drives['C'] = tree.root();
  config.startDirectory = tree.root();
  config.notice = [&](const std::string& line) { notices.push_back(line); };
  DosFileSystem fs(config);
  EXPECT_EQ(readWhole(fs, "BAD.ZIP\\GOOD.ANS", 100), "good");
  // Told once per reading (a pack written within the file system's tick
  // is read again at each look).
  ASSERT_FALSE(notices.empty());
  for (const std::string& line : notices) {
    EXPECT_EQ(line, (tree / "BAD.ZIP").string() + ": 1 member left out: its name cannot be read");
  }
}

TEST_F(ArchiveTest, TurnedOffArchivesArePlainFiles) {
  config.archivesAsDirectories = false;
  DosFileSystem plain(config);
  DosSearchRecord r;
  ASSERT_EQ(plain.findFirst("ACID-50.ZIP", kAttrDirectory, r), 0);
  EXPECT_EQ(r.attribute & kAttrDirectory, 0);
  EXPECT_EQ(plain.changeDirectory("ACID-50.ZIP"), err::kPathNotFound);
  uint16_t h = 0;
  ASSERT_EQ(plain.open("ACID-50.ZIP", kOpenRead, h), 0);
  uint32_t size = 0;
  EXPECT_EQ(plain.seek(h, kSeekFromEnd, 0, size), 0);
  EXPECT_EQ(size, makeArchive(ArchiveFormat::Zip, packMembers()).size());
  plain.close(h);
}

// The entry the fuzz target uses: listing and reading from bytes in memory.
TEST(ArchiveReader, ReadsFromBytesInMemory) {
  const std::string zip = makeArchive(ArchiveFormat::Zip, packMembers());
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(zip.data()), zip.size());
  const auto source = archive::Source::fromBytes(bytes);
  const auto listing = archive::readListing(source);
  ASSERT_TRUE(listing.has_value());
  const std::vector<archive::Member>* members = &listing->members;
  std::vector<std::string> paths;
  for (const archive::Member& m : *members) {
    std::string p;
    for (const std::string& c : m.path) p += (p.empty() ? "" : "/") + c;
    paths.push_back(p + (m.directory ? "/" : ""));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"ARTIST.ANS", "readme.txt", "MISC/", "MISC/long member name.ans",
                                             "MISC/long member name 2.ans", "deep/er/X.ANS", ".hidden", "INNER.ZIP"}));
  std::vector<uint8_t> data;
  EXPECT_EQ(archive::readMember(source, members->at(0).header, data), archive::MemberError::None);
  EXPECT_EQ(std::string(data.begin(), data.end()), kArtist);
  // A smaller bound fails the same member.
  EXPECT_EQ(archive::readMember(source, members->at(0).header, data, 100), archive::MemberError::TooLarge);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(archive::readMember(source, 999, data), archive::MemberError::NotFound);

  const archive::Folders folders = archive::buildFolders(*members);
  EXPECT_EQ(folders.count(""), 1u);
  EXPECT_EQ(folders.count("deep"), 1u);
  EXPECT_EQ(folders.at("deep/er").size(), 1u);

  const std::string junk = "PK\x03\x04 not really";
  EXPECT_FALSE(archive::readListing(
      archive::Source::fromBytes(std::span(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()))));
}

// A zip whose local headers and central directory disagree (found by the
// archive fuzz target, kept in its seeds): a member that the listing read as
// 100 bytes gives none when the members before it are passed over. Opened,
// it is damaged rather than an empty file of 100 bytes.
TEST(ArchiveReader, AMemberThatReadsBackOtherwiseThanListedIsDamaged) {
  std::ifstream in("fuzz/corpus/fuzz_archive/zip-headers-disagree", std::ios::binary);
  ASSERT_TRUE(in) << "run from the source root";
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fuzz target's first byte is its stop point; the archive follows.
  const auto source = archive::Source::fromBytes(std::span(file).subspan(1));
  // The listing reads the members (as it does within its probe budget).
  archive::Bounds bounds;
  bounds.probeBytes = 1 << 20;
  const auto listing = archive::readListing(source, bounds);
  ASSERT_TRUE(listing.has_value());
  int damaged = 0;
  for (const archive::Member& m : listing->members) {
    if (m.directory || !m.measured) continue;
    std::vector<uint8_t> data;
    const archive::MemberError error = archive::readMember(source, m, data, bounds);
    if (error == archive::MemberError::Damaged) {
      ++damaged;
      EXPECT_TRUE(data.empty());
    } else {
      EXPECT_EQ(error, archive::MemberError::None);
      EXPECT_EQ(data.size(), m.size);
    }
  }
  EXPECT_EQ(damaged, 1);
}

TEST(ArchiveReader, MemberPathsAreNormalised) {
  struct Case {
    const char* path;
    std::vector<std::string> expected;  // empty: skipped
  };
  const Case cases[] = {
      {"A/B.ANS", {"A", "B.ANS"}},
      {"A\\B.ANS", {"A", "B.ANS"}},
      {"/etc/passwd", {"etc", "passwd"}},
      {"C:\\X.ANS", {"X.ANS"}},
      {"c:X.ANS", {"X.ANS"}},
      {"./A//./B/", {"A", "B"}},
      {"../x", {}},
      {"a/../../x", {}},
      {"a/..", {}},
      {"..", {}},
      {"/", {}},
      {"", {}},
      {"...", {"..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(archive::normalizeMemberPath(c.path).value_or(std::vector<std::string>{}), c.expected);
  }
  EXPECT_FALSE(archive::normalizeMemberPath(std::string(archive::kMostPathBytes + 1, 'a')));
}

}  // namespace
}  // namespace platform::emulated
