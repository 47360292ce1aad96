// A temporary folder as drive C: of an emulated PC, with the browser's
// objects built over it the way the viewer builds them, and a Pc in between
// that counts file opens and can make chosen DOS calls fail.
#pragma once

#include <gtest/gtest.h>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/catalogue.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"
#include "tests/support/forwarding_pc.h"
#include "tests/support/key_wait_host.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace browser_test {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;

// Forwards everything to the emulated PC; counts opens and injects failures.
class HookedPc final : public test_support::ForwardingPc {
 public:
  explicit HookedPc(EmulatedPc& inner) : ForwardingPc(inner) {}

  int openCount = 0;
  std::vector<std::string> opened;
  uint8_t lastOpenMode = 0xFF;
  int findNextCalls = 0;
  int failFindNextAt = -1;     // this find-next call (1-based) fails...
  uint16_t findNextError = 0;  // ...with this code
  uint16_t readError = 0;      // every read fails with this code
  uint16_t seekError = 0;      // every absolute seek fails with this code

  uint16_t dosFindNext(platform::DosSearchRecord& record) override {
    if (++findNextCalls == failFindNextAt) return findNextError;
    return inner_.dosFindNext(record);
  }
  uint16_t dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) override {
    ++openCount;
    opened.emplace_back(name);
    lastOpenMode = accessMode;
    return inner_.dosOpen(name, accessMode, handle);
  }
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override {
    if (readError != 0) {
      count = 0;
      return readError;
    }
    return inner_.dosRead(handle, buffer, count);
  }
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
    if (seekError != 0 && origin == platform::kSeekFromStart && offset != 0) return seekError;
    return inner_.dosSeek(handle, origin, offset, position);
  }
};

using test_support::TempFolder;

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A SAUCE record of 128 bytes: the ID, version "00", the title and the author
// padded with spaces, the rest zero.
inline std::string sauceRecord(const std::string& title, const std::string& author, const std::string& id = "SAUCE") {
  std::string record(128, '\0');
  record.replace(0, id.size(), id);
  record.replace(5, 2, "00");
  std::string paddedTitle = title;
  paddedTitle.resize(35, ' ');
  std::string paddedAuthor = author;
  paddedAuthor.resize(20, ' ');
  record.replace(7, 35, paddedTitle);
  record.replace(42, 20, paddedAuthor);
  return record;
}

// An art file: some text, the end-of-file mark, and the record.
inline std::string artWithSauce(const std::string& title, const std::string& author) {
  return std::string("\x1b[1;33mHello\r\n\x1a", 14) + sauceRecord(title, author);
}

// The browser's objects over a temporary drive C:, with C: current at the
// folder's root.
class BrowserRig : public ::testing::Test {
 protected:
  BrowserRig() { rebuild(); }

  void rebuild(char lastDrive = 'C', std::string mask = "*.*", uint32_t entryLimit = 225) {
    // A new machine and program: what the host was told starts afresh.
    host_.notices.clear();
    host_.hints.clear();
    host_.showings.clear();
    browser_.reset();
    catalogue_.reset();
    console_.reset();
    dos_.reset();
    hooked_.reset();
    machine_.reset();
    platform::emulated::EmulatedPcConfig config;
    config.dos.drives = {{'C', folder_.path()}};
    config.dos.startDirectory = folder_.path();
    config.dos.archivesAsDirectories = false;
    machine_ = std::make_unique<EmulatedPc>(config);
    machine_->setHost(&feeder_);
    hooked_ = std::make_unique<HookedPc>(*machine_);
    dos_ = std::make_unique<platform::DosServices>(*hooked_);
    console_ = std::make_unique<platform::Console>(*hooked_);
    console_->initialise();
    start_.startDirectory = dos_->currentDirectory();
    start_.fileMask = std::move(mask);
    start_.lastDrive = lastDrive;
    catalogue_ = std::make_unique<browser::Catalogue>(*dos_, start_, entryLimit);
    browser_ = std::make_unique<browser::Browser>(*hooked_, host_, *console_, *dos_, *catalogue_, start_);
  }

  // Names of the slots in use, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < catalogue_->entryCount; ++i) out.push_back(catalogue_->entryAt(i).name);
    return out;
  }

  // Runs the browser with the keys typed one at a time as it asks for them.
  void browse(std::vector<std::string> keys) {
    if (catalogue_->entryCount == 0) catalogue_->scanCatalogue();
    feeder_.actions.clear();
    feeder_.keys(keys);
    try {
      browser_->runBrowser();
    } catch (const platform::emulated::MachineStop& stop) {
      FAIL() << "machine stopped: " << stop.message;
    } catch (const platform::ProgramExit& exit) {
      FAIL() << "program exit " << int{exit.code};
    }
  }

  const fs::path& root() const { return folder_.path(); }

  TempFolder folder_;
  test_support::KeyWaitHost feeder_;
  test_support::RecordingHost host_;  // what the browser tells the host
  std::unique_ptr<EmulatedPc> machine_;
  std::unique_ptr<HookedPc> hooked_;
  std::unique_ptr<platform::DosServices> dos_;
  std::unique_ptr<platform::Console> console_;
  browser::StartValues start_;
  std::unique_ptr<browser::Catalogue> catalogue_;
  std::unique_ptr<browser::Browser> browser_;
};

}  // namespace browser_test
