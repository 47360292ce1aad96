// Hostile archives and folders held inside their bounds: an archive bomb
// behind a compression filter, a solid archive with a huge member in
// front, a 7z header that declares millions of entries, a stop request in
// the middle of a listing, members probed for their SAUCE records from
// what the listing kept, and a folder with more entries than a listing
// holds. Everything is made here, small, with bounds set low through the
// configuration so that each case runs in well under a second.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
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
using dos_test::HostTree;
using dos_test::makeArchive;
using dos_test::readWhole;
using dos_test::sauceFile;
namespace err = platform::dos_error;

constexpr uint16_t kReadFault = err::kCriticalBase + 0x0B;
constexpr uint64_t kMiB = uint64_t{1} << 20;

std::vector<std::string> listed(DosFileSystem& fs, std::string_view pattern = "*.*") {
  std::vector<std::string> names;
  DosSearchRecord r;
  for (uint16_t e = fs.findFirst(pattern, kAttrDirectory, r); e == 0; e = fs.findNext(r)) {
    if (r.name[0] != '.') names.emplace_back(r.name.data());
  }
  return names;
}

// The last 128 bytes of a file as the browser's probe reads them: open,
// seek to the end less 128, read, close; "<code>" when it fails.
std::string probe(DosFileSystem& fs, std::string_view name) {
  uint16_t h = 0;
  if (const uint16_t e = fs.open(name, kOpenRead, h); e != 0) return "<" + std::to_string(e) + ">";
  uint32_t size = 0;
  fs.seek(h, kSeekFromEnd, 0, size);
  uint32_t at = 0;
  fs.seek(h, kSeekFromStart, static_cast<int32_t>(size - 128), at);
  std::array<uint8_t, 128> record{};
  uint16_t count = 0;
  const uint16_t e = fs.read(h, record, count);
  fs.close(h);
  if (e != 0) return "<" + std::to_string(e) + ">";
  return std::string(record.begin(), record.begin() + count);
}

std::string titleOf(const std::string& record) { return record.substr(7, 35); }

class ArchiveBounds : public ::testing::Test {
 protected:
  DosFileSystem& open() {
    // Listings taken in the same tick of the file system's clock as the
    // files were written are read again; past it they are kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    config.drives['C'] = tree.root();
    config.startDirectory = tree.root();
    config.notice = [this](const std::string& line) { notices.push_back(line); };
    fs = std::make_unique<DosFileSystem>(config);
    return *fs;
  }

  HostTree tree;
  DosConfig config;
  std::vector<std::string> notices;
  std::unique_ptr<DosFileSystem> fs;
};

// A compressed tar whose first member unpacks past the bound: the listing
// stops at the bound, shows what it read and says so; the member fails its
// open at once.
TEST_F(ArchiveBounds, BombBehindACompressionFilterStopsAtTheByteBound) {
  for (const ArchiveFormat format : {ArchiveFormat::TarBz2, ArchiveFormat::TarGz}) {
    SCOPED_TRACE(format == ArchiveFormat::TarBz2 ? "tar.bz2" : "tar.gz");
    tree.file("BOMB.TBZ", makeArchive(format, {{"BOMB.ANS", "", false, 24 * kMiB}, {"SMALL.ANS", "small"}}));
    config.archiveBounds.decodedBytes = 4 * kMiB;
    DosFileSystem& dos = open();
    ASSERT_EQ(dos.changeDirectory("BOMB.TBZ"), 0);
    EXPECT_EQ(listed(dos), (std::vector<std::string>{"BOMB.ANS"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("too many bytes to decompress"), std::string::npos) << notices[0];
    EXPECT_EQ(readWhole(dos, "BOMB.ANS", 512), "<8>");

    // Within the bound, both members are there.
    config.archiveBounds.decodedBytes = 64 * kMiB;
    notices.clear();
    DosFileSystem& roomy = open();
    ASSERT_EQ(roomy.changeDirectory("BOMB.TBZ"), 0);
    EXPECT_EQ(listed(roomy), (std::vector<std::string>{"BOMB.ANS", "SMALL.ANS"}));
    EXPECT_EQ(readWhole(roomy, "SMALL.ANS", 512), "small");
    EXPECT_TRUE(notices.empty());
  }
}

// A solid 7z with a large member in front of small ones: one pass reads
// them all where the bound allows, and the small members' titles and bytes
// come from that pass; past the bound their names are listed and their
// opens fail at once instead of decompressing the large member again.
TEST_F(ArchiveBounds, SolidArchiveIsReadInOnePass) {
  std::vector<ArchiveMember> members = {{"HUGE.BIN", "", false, 16 * kMiB}};
  for (int i = 0; i < 20; ++i) {
    members.push_back({"ART" + std::to_string(i) + ".ANS",
                       sauceFile(std::string(200 + i, 'x'), "Title " + std::to_string(i), "Artist")});
  }
  tree.file("SOLID.7Z", makeArchive(ArchiveFormat::SevenZip, members));

  config.archiveBounds.cachedBytes = 1024;  // most members open from their kept last bytes
  DosFileSystem& dos = open();
  ASSERT_EQ(dos.changeDirectory("SOLID.7Z"), 0);
  EXPECT_EQ(listed(dos).size(), 21u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "ART" + std::to_string(i) + ".ANS";
    EXPECT_EQ(titleOf(probe(dos, name)), ("Title " + std::to_string(i) + std::string(35, ' ')).substr(0, 35));
    EXPECT_EQ(readWhole(dos, name, 100), members[static_cast<std::size_t>(i) + 1].contents);
  }

  config.archiveBounds.decodedBytes = 8 * kMiB;
  DosFileSystem& tight = open();
  ASSERT_EQ(tight.changeDirectory("SOLID.7Z"), 0);
  EXPECT_EQ(listed(tight).size(), 21u);
  EXPECT_EQ(probe(tight, "ART3.ANS"), "<8>");
  EXPECT_EQ(readWhole(tight, "HUGE.BIN", 4096), "<8>");
}

// The bytes of a 7z whose packed header says it unpacks to `unpacked`
// bytes, which is what a header of millions of entries does; nothing
// follows it.
std::string sevenZipDeclaring(uint64_t unpacked) {
  const auto number = [](uint64_t v) {
    std::string out = "\xFF";
    for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
  };
  std::string header = "\x17";                                                       // packed header
  header += std::string("\x06\x00\x01\x09", 4) + number(16) + std::string(1, '\0');  // pack info
  header += std::string("\x07\x0B\x01\x00", 4);                                      // one folder
  header += std::string("\x01\x23\x03\x01\x01\x05", 6) + std::string(5, '\x5D');     // LZMA
  header += std::string("\x0C", 1) + number(unpacked) + std::string(2, '\0');
  std::string start = "7z\xBC\xAF\x27\x1C";
  start += std::string("\x00\x04", 2) + std::string(4, '\0');
  for (int i = 0; i < 8; ++i) start += '\0';                                         // offset 0
  for (int i = 0; i < 8; ++i) start += static_cast<char>(header.size() >> (8 * i));  // size
  start += std::string(4, '\0');
  return start + header;
}

TEST_F(ArchiveBounds, SevenZipHeadersPastTheBoundAreRefusedBeforeTheyAreExpanded) {
  const std::string crafted = sevenZipDeclaring(uint64_t{400} << 20);
  archive::Refusal refusal = archive::Refusal::None;
  EXPECT_FALSE(archive::readListing(
      archive::Source::fromBytes(std::span(reinterpret_cast<const uint8_t*>(crafted.data()), crafted.size())), {},
      &refusal));
  EXPECT_EQ(refusal, archive::Refusal::HeaderTooLarge);

  // A real header of many entries, against a bound set below it.
  std::vector<ArchiveMember> many;
  for (int i = 0; i < 3000; ++i) many.push_back({"member number " + std::to_string(i) + ".ans", "x"});
  tree.file("MANY.7Z", makeArchive(ArchiveFormat::SevenZip, many));
  tree.file("CRAFTED.7Z", crafted);
  config.archiveBounds.headerBytes = 16 * 1024;
  DosFileSystem& dos = open();
  EXPECT_EQ(dos.changeDirectory("CRAFTED.7Z"), err::kPathNotFound);
  EXPECT_EQ(dos.changeDirectory("MANY.7Z"), err::kPathNotFound);
  EXPECT_EQ(notices.size(), 2u);
  config.archiveBounds.headerBytes = archive::kMostHeaderBytes;
  DosFileSystem& roomy = open();
  ASSERT_EQ(roomy.changeDirectory("MANY.7Z"), 0);
  EXPECT_EQ(listed(roomy).size(), 3000u);
}

// A stop requested while a listing or an open is under way ends it: the
// listing keeps what it has read, the open fails with a DOS error.
TEST_F(ArchiveBounds, AStopRequestEndsListingsAndOpens) {
  tree.file("SLOW.TGZ",
            makeArchive(ArchiveFormat::TarGz,
                        {{"FIRST.ANS", "first"}, {"ZEROS.BIN", "", false, 8 * kMiB}, {"LAST.ANS", "last"}}));
  std::atomic<int> polls{0};
  std::atomic<int> stopAfter{-1};
  config.stopRequested = [&] { return stopAfter >= 0 && ++polls > stopAfter; };
  config.archiveBounds.cachedBytes = 0;
  DosFileSystem& dos = open();
  stopAfter = 8;  // inside ZEROS.BIN, 64 KiB a poll
  ASSERT_EQ(dos.changeDirectory("SLOW.TGZ"), 0);
  EXPECT_EQ(listed(dos), (std::vector<std::string>{"FIRST.ANS", "ZEROS.BIN"}));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("stopped"), std::string::npos);
  polls = 0;
  stopAfter = 0;
  EXPECT_EQ(readWhole(dos, "ZEROS.BIN", 4096), "<" + std::to_string(kReadFault) + ">");
}

// The catalogue's probe of every member of a compressed tar costs one pass
// over the pack: each member's last bytes come from the listing, and its
// other bytes are read only when asked for.
TEST_F(ArchiveBounds, ProbesComeFromTheListingPass) {
  std::vector<ArchiveMember> members;
  for (int i = 0; i < 300; ++i) {
    members.push_back({"P" + std::to_string(i) + ".ANS",
                       sauceFile(std::string(static_cast<std::size_t>(100 + i * 7), static_cast<char>('a' + i % 26)),
                                 "Pack " + std::to_string(i), "Someone")});
  }
  tree.file("PACK.TBZ", makeArchive(ArchiveFormat::TarBz2, members));
  config.archiveBounds.cachedBytes = 16 * 1024;  // the first few members whole, the rest by their tails
  DosFileSystem& dos = open();
  ASSERT_EQ(dos.changeDirectory("PACK.TBZ"), 0);
  for (int i = 0; i < 300; i += 13) {
    SCOPED_TRACE(i);
    const std::string name = "P" + std::to_string(i) + ".ANS";
    const std::string& contents = members[static_cast<std::size_t>(i)].contents;
    EXPECT_EQ(probe(dos, name), contents.substr(contents.size() - 128));
    EXPECT_EQ(readWhole(dos, name, 1000), contents);
  }
}

// A folder of more entries than a listing holds lists the first ones in
// host name order, says so, and is kept like any other.
TEST_F(ArchiveBounds, FoldersListAtMostTheBound) {
  for (int i = 0; i < 1500; ++i) tree.file("F" + std::to_string(10000 + i) + ".ANS", "");
  config.mostFolderEntries = 1000;
  DosFileSystem& dos = open();
  const std::vector<std::string> names = listed(dos);
  ASSERT_EQ(names.size(), 1000u);
  EXPECT_EQ(names.front(), "F10000.ANS");
  EXPECT_EQ(names.back(), "F10999.ANS");
  EXPECT_EQ(readWhole(dos, "F11200.ANS", 10), "<2>");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(listed(dos).size(), 1000u);
  EXPECT_EQ(notices.size(), 1u);  // kept: not read again
}

}  // namespace
}  // namespace platform::emulated
