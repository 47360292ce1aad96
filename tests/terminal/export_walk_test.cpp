// --export=DIR/ over packs and folders that push the DOS layer: names
// stored as Unicode, paths deeper than DOS can spell, packs of many members
// and folders of many entries. The inputs are made here; the export runs
// in the process.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/export.h"
#include "platform/emulated/dos/dos_archive_folders.h"
#include "platform/exit_codes.h"
#include "tests/dos/archive_writer.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ExportRun {
  int exitCode = -1;
  std::string messages;             // standard error
  std::vector<std::string> images;  // relative to the output folder, sorted
};

// The export of `files` (absolute) into `folder`/out/.
ExportRun exportInto(const fs::path& folder, const std::vector<std::string>& files, unsigned jobs = 1) {
  frontend::ExportOptions options;
  options.target = (folder / "out").string() + "/";
  options.jobs = jobs;
  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = folder;
  ExportRun run;
  testing::internal::CaptureStderr();
  run.exitCode = frontend::runExport("viewer", options, files, settings);
  run.messages = testing::internal::GetCapturedStderr();
  if (fs::is_directory(folder / "out")) {
    for (const auto& entry : fs::recursive_directory_iterator(folder / "out")) {
      if (entry.is_regular_file()) run.images.push_back(fs::relative(entry.path(), folder / "out").string());
    }
  }
  std::sort(run.images.begin(), run.images.end());
  return run;
}

std::string art(const std::string& text) { return "\x1b[1;33m" + text + "\r\n"; }

TEST(ExportWalkTest, MembersNamedInUnicodeAreExportedUnderTheirNames) {
  test_support::TempFolder folder;
  {
    const dos_test::Utf8Writing utf8;
    const std::vector<dos_test::ArchiveMember> members = {{"caf\xc3\xa9.ans", art("cafe")},
                                                          {"plain.ans", art("plain")}};
    folder.write("pack.zip", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members));
    folder.write("pack.7z", dos_test::makeArchive(dos_test::ArchiveFormat::SevenZip, members));
  }
  // A name flagged as UTF-8 that is not: the member is told of, not drawn.
  folder.write("bad.zip", dos_test::withUtf8NamesFlag(dos_test::makeArchive(
                              dos_test::ArchiveFormat::Zip, {{"bad\xff.ans", art("bad")}, {"good.ans", art("good")}})));
  const std::string at = folder.path().string() + "/";
  const ExportRun run = exportInto(folder.path(), {at + "pack.zip", at + "pack.7z", at + "bad.zip"});
  EXPECT_EQ(run.exitCode, platform::kExitNormal) << run.messages;
  EXPECT_EQ(run.messages, "viewer: " + at + "bad.zip: 1 member left out: its name cannot be read\n");
  EXPECT_EQ(run.images,
            (std::vector<std::string>{"bad.zip/good.ans.png", "pack.7z/caf\xc3\xa9.ans.png", "pack.7z/plain.ans.png",
                                      "pack.zip/caf\xc3\xa9.ans.png", "pack.zip/plain.ans.png"}));
}

// Each member is drawn on a machine of its own; the pack is listed once
// for them all and for the walk, on one thread or several.
TEST(ExportWalkTest, APackIsListedOncePerExport) {
  test_support::TempFolder folder;
  std::vector<dos_test::ArchiveMember> members;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "M" + std::to_string(100 + i) + ".ANS";
    members.push_back({name, art(name)});
  }
  folder.write("many.zip", dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members));
  folder.write("many.tar.gz", dos_test::makeArchive(dos_test::ArchiveFormat::TarGz, members));
  // A file changed within the file system's clock tick is read again at
  // each look, since a change in the same tick would not show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const unsigned jobs : {1u, 4u}) {
    for (const std::string pack : {"many.zip", "many.tar.gz"}) {
      SCOPED_TRACE(pack + " on " + std::to_string(jobs) + " jobs");
      fs::remove_all(folder.path() / "out");
      auto& shared = platform::emulated::dos_fs::SharedArchives::process();
      const std::size_t before = shared.readings();
      const ExportRun run = exportInto(folder.path(), {(folder.path() / pack).string()}, jobs);
      EXPECT_EQ(run.exitCode, platform::kExitNormal) << run.messages;
      // Read by the first export, kept for the second.
      EXPECT_EQ(shared.readings() - before, jobs == 1 ? 1u : 0u);
      ASSERT_EQ(run.images.size(), members.size());
      for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(run.images[i], pack + "/" + members[i].path + ".png");
      }
    }
  }
}

// Each file is drawn on a machine whose drive is the file's own folder (or
// its pack's), so a file lies as deep in host folders as it may: every file
// of a tree fourteen levels deep is drawn, and so is every member of a
// pack whose folders DOS can name. A member whose folder inside its pack is
// too deep for a DOS path is told of, alone.
TEST(ExportWalkTest, EveryFileOfATreeFourteenLevelsDeepIsDrawn) {
  test_support::TempFolder folder;
  fs::path level = "tree";
  std::vector<std::string> expected;
  std::string imageFolder = "tree";
  for (int depth = 1; depth <= 14; ++depth) {
    const std::string name = "Level " + std::string(depth < 10 ? "0" : "") + std::to_string(depth) + " folder";
    level /= name;
    imageFolder += "/" + name;
    fs::create_directories(folder.path() / level);
    if (depth < 10) continue;
    // A name that is not 8.3, and one that is.
    for (const std::string& file : {"art at depth " + std::to_string(depth) + ".ans", "D" + std::to_string(depth) + ".ANS"}) {
      folder.write((level / file).string(), art(file));
      expected.push_back(imageFolder + "/" + file + ".png");
    }
  }
  // A pack eleven levels down, its members down to fourteen levels inside it.
  const fs::path pack = fs::path("tree/Level 01 folder/Level 02 folder/Level 03 folder/Level 04 folder/"
                                 "Level 05 folder/Level 06 folder/Level 07 folder/Level 08 folder/"
                                 "Level 09 folder/Level 10 folder/Level 11 folder") /
                        "deep pack.zip";
  std::vector<dos_test::ArchiveMember> members;
  std::string inside;
  for (int depth = 1; depth <= 14; ++depth) {
    inside += std::string(1, static_cast<char>('a' + depth - 1)) + "/";
    if (depth < 10) continue;
    const std::string member = inside + "member at depth " + std::to_string(depth) + ".ans";
    members.push_back({member, art(member)});
    expected.push_back(pack.string() + "/" + member + ".png");
  }
  // Ten folders of 8 letters and more: past what a DOS path holds.
  std::string tooDeep;
  for (int depth = 1; depth <= 10; ++depth) tooDeep += "folder " + std::to_string(depth) + "/";
  members.push_back({tooDeep + "far.ans", art("far")});
  folder.write(pack.string(), dos_test::makeArchive(dos_test::ArchiveFormat::Zip, members));

  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    fs::remove_all(folder.path() / "out");
    const ExportRun run = exportInto(folder.path(), {(folder.path() / "tree").string()}, jobs);
    EXPECT_EQ(run.exitCode, platform::kExitFailure) << run.messages;
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(run.images, sorted) << run.messages;
    EXPECT_EQ(run.messages, "viewer: cannot read " + (folder.path() / pack).string() + "/" + tooDeep +
                                "far.ans: the path is longer than DOS can name (its folder in the pack takes 105 "
                                "characters, a DOS path at most 79)\n");
  }
}

// The directory entries opened under `folder` itself (not its entries) since
// the watch began: each is a listing of the folder.
class FolderOpenings {
 public:
  explicit FolderOpenings(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~FolderOpenings() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderOpenings(const FolderOpenings&) = delete;
  FolderOpenings& operator=(const FolderOpenings&) = delete;
  bool watching() const { return watch_ >= 0; }

  int count() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len == 0 && (event->mask & IN_ISDIR) != 0) ++opened_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opened_;
  }

 private:
  int fd_;
  int watch_ = -1;
  int opened_ = 0;
};

// A file (or a pack) in a folder whose parent holds 20,000 other entries:
// neither the parent nor any folder above it is listed to name the file to
// DOS, whether the file is exported alone or its folder walked.
TEST(ExportWalkTest, NoFolderAboveTheFileIsListed) {
  test_support::TempFolder folder;
  const fs::path parent = folder.path() / "many entries";
  fs::create_directories(parent / "art pack");
  for (int i = 0; i < 20000; ++i) std::ofstream(parent / ("entry " + std::to_string(i) + ".txt"));
  folder.write("many entries/art pack/Some Art File.ans", art("some"));
  folder.write("many entries/art pack/the pack.zip",
               dos_test::makeArchive(dos_test::ArchiveFormat::Zip, {{"Inner Folder/Member File.ans", art("member")}}));
  test_support::TempFolder output;
  FolderOpenings parentListed(parent), rootListed(folder.path());
  ASSERT_TRUE(parentListed.watching() && rootListed.watching());

  frontend::ExportSettings settings;
  settings.drives = {{'C', "/"}};
  settings.currentDirectory = output.path();
  for (const fs::path& file : {parent / "art pack/Some Art File.ans", parent / "art pack/the pack.zip/Inner Folder/Member File.ans"}) {
    SCOPED_TRACE(file.string());
    std::string error;
    EXPECT_TRUE(frontend::exportArtFile(file, output.path() / "alone.png", settings, error)) << error;
  }
  const ExportRun run = exportInto(output.path(), {(parent / "art pack").string()});
  EXPECT_EQ(run.exitCode, platform::kExitNormal) << run.messages;
  EXPECT_EQ(run.images, (std::vector<std::string>{"art pack/Some Art File.ans.png",
                                                  "art pack/the pack.zip/Inner Folder/Member File.ans.png"}));
  EXPECT_EQ(parentListed.count(), 0);
  EXPECT_EQ(rootListed.count(), 0);
  // The watch does see a listing.
  for (const auto& entry : fs::directory_iterator(parent)) static_cast<void>(entry);
  EXPECT_EQ(parentListed.count(), 1);
}

}  // namespace
