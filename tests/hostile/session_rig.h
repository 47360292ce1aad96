// The viewer run in-process on an emulated PC, with a host that types keys
// whenever the program waits for one and can change the folder between two
// keys: files and directories that vanish between the scan and Enter, and a
// soak of many files viewed one after another in one session.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "tests/dos/host_tree.h"
#include "tests/support/key_wait_host.h"
#include "viewer/program.h"

// Under AddressSanitizer the heap is the sanitizer's own allocator, which
// counts what is in use; otherwise glibc's mallinfo2 does.
#if defined(__SANITIZE_ADDRESS__)
#define TMA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TMA_ASAN 1
#endif
#endif
#if defined(TMA_ASAN)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace hostile {

namespace fs = std::filesystem;
using platform::emulated::EmulatedPc;

// Bytes the program has allocated and not freed.
inline std::size_t heapInUse() {
#if defined(TMA_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

struct Session {
  explicit Session(const fs::path& root) {
    platform::emulated::EmulatedPcConfig config;
    config.dos.drives = {{'C', root}};
    config.dos.startDirectory = root;
    config.dos.archivesAsDirectories = false;
    pc = std::make_unique<EmulatedPc>(config);
    pc->setHost(&host);
  }
  // The exit code, or -1 when the host stopped the machine.
  int run() {
    try {
      viewer::runViewer(*pc, told);
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    } catch (const platform::emulated::MachineStop& stop) {
      message = stop.message;
      return -1;
    }
    return -2;
  }
  std::string row(int number) {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
      text.push_back(
          static_cast<char>(pc->textMemory()[static_cast<std::size_t>(number - 1) * 160 + (column - 1) * 2]));
    }
    return text;
  }
  test_support::KeyWaitHost host;
  platform::QuietHost told;  // nothing the session is checked on
  std::unique_ptr<EmulatedPc> pc;
  std::string message;
};

// Views `count` files one after another in one session, in folders of 100:
// each file entered, checked on the screen and left, folder after folder;
// then the whole round once more. The heap is taken at the end
// of each round, back in the top folder: the DOS layer keeps what it has
// learnt of each folder (bounded caches and the stable ~N aliases), so the
// first round may grow it, and the second, over the same folders, must not.
inline void soak(int count) {
  dos_test::HostTree tree;
  constexpr int kPerFolder = 100;
  const int perRound = count;
  const int folders = (perRound + kPerFolder - 1) / kPerFolder;
  for (int d = 0; d < folders; ++d) {
    const std::string folder = "D" + std::to_string(100 + d);
    tree.dir(folder);
    for (int f = 0; f < kPerFolder && d * kPerFolder + f < perRound; ++f) {
      const std::string name = "F" + std::to_string(1000 + f);
      tree.file(folder + "/" + name + ".ANS", "\x1b[1;33m" + folder + " " + name + "\x1b[0m\r\nsecond row\r\n");
    }
  }
  // A folder read in the same tick of the clock as its last change may
  // change again unseen, so the DOS layer reads it anew next time and keeps
  // it only once it has settled. The tree settles first, so that the first
  // round already keeps every folder, as it would for art saved long before.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Session session(tree.root());
  int viewed = 0;
  int wrong = 0;
  std::size_t heap[2] = {0, 0};
  // A round's keys are queued when it begins, so that the queue is empty
  // whenever the heap is taken.
  std::function<void(int)> queueRound = [&](int round) {
    for (int d = 0; d < folders; ++d) {
      // From the top of the list: down to the folder, in.
      for (int k = 0; k < d; ++k) session.host.key("Down");
      session.host.key("Enter");
      for (int f = 0; f < kPerFolder && d * kPerFolder + f < perRound; ++f) {
        session.host.keys({"Down", "Enter"});
        const std::string expected = "D" + std::to_string(100 + d) + " F" + std::to_string(1000 + f);
        session.host.then(
            [&, expected](EmulatedPc&) {
              if (!session.row(1).starts_with(expected)) ++wrong;
              ++viewed;
            },
            "Esc");
      }
      session.host.key("Home");
      session.host.key("Enter");  // ".." back up, highlight on top
    }
    session.host.actions.push_back([&, round](EmulatedPc& pc) {
      heap[round] = heapInUse();
      if (round == 0) queueRound(1);
      pc.typeKey(platform::emulated::keyFromName(round == 0 ? "Home" : "Esc").value());
    });
  };
  queueRound(0);
  EXPECT_EQ(session.run(), 0) << session.message;
  EXPECT_EQ(viewed, 2 * count);
  EXPECT_EQ(wrong, 0) << "views that did not show their file";
  const double growthKiB = (static_cast<double>(heap[1]) - static_cast<double>(heap[0])) / 1024.0;
  std::printf("soak of %d views: heap %.1f KiB after the first round, %.1f KiB after the second (%+.1f KiB)\n", viewed,
              static_cast<double>(heap[0]) / 1024.0, static_cast<double>(heap[1]) / 1024.0, growthKiB);
  ::testing::Test::RecordProperty("heap_growth_kib", std::to_string(growthKiB));
  // Nothing a view allocates may stay behind.
  EXPECT_LT(growthKiB, 16.0);
}

}  // namespace hostile
