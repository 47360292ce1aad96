// Many files in one export: the arguments walked (folders and art packs
// through the emulated DOS, recursively), the images drawn side by side on
// --jobs threads with outputs named as a serial run would name them, and a
// progress line on a terminal.
#include "frontend/export.h"
#include "frontend/message_text.h"
#include "frontend/stop_signal.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "platform/emulated/dos/archive_reader.h"
#include "platform/emulated/dos/dos_archive_folders.h"
#include "platform/exit_codes.h"

namespace frontend {

namespace fs = std::filesystem;

fs::path exportPathFor(const fs::path& file, const std::string& target) {
  std::error_code ignored;
  if (target.ends_with('/') || fs::is_directory(target, ignored)) {
    return fs::path(target) / (file.filename().string() + ".png");
  }
  return fs::path(target);
}

namespace {

// The name a folder or pack walked through takes in the output folder: its
// last component as the user named it, or as its absolute path ends ("."
// and "..").
std::string walkedName(const std::string& argument) {
  fs::path path = fs::absolute(argument).lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  const std::string name = path.filename().string();
  return name.empty() ? "root" : name;
}

// The name that `name` takes in an output folder where `taken` are taken
// already: <name>.png for a file's image, <name> for the folder of a
// folder's or pack's images; a name taken gets -2, -3 and on (before the
// ".png"). Claimed in the walk's order, the names are the same whatever
// the number of jobs.
std::string claimName(std::set<std::string>& taken, const std::string& name, bool folder) {
  const std::string suffix = folder ? "" : ".png";
  std::string image = name + suffix;
  for (int number = 2; taken.contains(image); ++number) {
    image = name + "-" + std::to_string(number) + suffix;
  }
  taken.insert(image);
  return image;
}

// The names the arguments take in the output folder (claimName).
std::vector<std::string> namesInFolder(const std::vector<std::string>& arguments, const std::vector<bool>& walked) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool folder = i < walked.size() && walked[i];
    const std::string name = folder ? walkedName(arguments[i]) : fs::path(arguments[i]).filename().string();
    names.push_back(claimName(taken, name, folder));
  }
  return names;
}

// One file to draw and where its image goes; a file that a walk could not
// reach comes with its message instead.
struct ExportJob {
  fs::path file;
  fs::path image;
  std::string error;
  std::string notice = {};  // a word for the user in the files' order, with no file to draw
};

// Walks folders and art packs in a fixed order (names sorted, packs as their
// folders list them), handing each file to `emit`: what is held at any time
// is the listings of the folders on the way down and of one pack, however
// many files there are. Hidden names (DOS never shows them), links to
// folders, devices, FIFOs and sockets are passed over, and so is the output
// folder itself.
class ExportWalk {
 public:
  ExportWalk(bool archives, const fs::path& outputFolder, std::function<void(ExportJob)> emit)
      : archives_(archives), emit_(std::move(emit)) {
    struct stat info {};
    if (::stat(outputFolder.c_str(), &info) == 0) output_ = {info.st_dev, info.st_ino};
  }

  void folder(const fs::path& folder, const fs::path& images) {
    std::error_code error;
    std::vector<std::pair<std::string, fs::directory_entry>> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (!name.starts_with('.')) entries.emplace_back(name, *it);
    }
    if (error) {
      emit_({folder, {}, "cannot read " + folder.string() + ": " + error.message()});
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A file's image and a folder's images may want one name (X.ANS beside
    // a folder X.ANS.png): each takes its own.
    std::set<std::string> taken;
    for (const auto& [name, entry] : entries) {
      std::error_code ignored;
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        if (!isOutputFolder(entry.path())) this->folder(entry.path(), images / claimName(taken, name, true));
      } else if (entry.is_regular_file(ignored)) {
        file(entry.path(), images, name, taken);
      }
    }
  }

  // A file found in a walk: a pack is walked, any other file drawn.
  void file(const fs::path& file, const fs::path& images, const std::string& name, std::set<std::string>& taken) {
    if (archives_ && platform::emulated::archive::hasArchiveName(name)) {
      pack(file, images / claimName(taken, name, true));
    } else {
      emit_({file, images / claimName(taken, name, false), {}});
    }
  }

  void pack(const fs::path& pack, const fs::path& images) {
    namespace archive = platform::emulated::archive;
    // The listing the machines that draw the members find kept: the pack
    // is read once in the export.
    const auto listed = platform::emulated::dos_fs::SharedArchives::process().listed(pack, archive::Bounds{});
    if (!listed || !listed->readable) {
      emit_({pack, {}, "cannot read " + pack.string() + ": not an art pack that can be opened"});
      return;
    }
    // Members whose names cannot be read cannot be drawn either; the user
    // hears of them where the pack's files come.
    if (listed->unnamed > 0) emit_({{}, {}, {}, pack.string() + ": " + archive::describeUnnamed(listed->unnamed)});
    packFolder(listed->folders, "", pack, images);
  }

  static bool isWalked(const std::string& argument, bool archives) {
    std::error_code ignored;
    if (fs::is_directory(argument, ignored)) return true;
    return archives && fs::is_regular_file(argument, ignored) &&
           platform::emulated::archive::hasArchiveName(fs::path(argument).filename().string());
  }

 private:
  void packFolder(const platform::emulated::archive::Folders& folders, const std::string& key, const fs::path& file,
                  const fs::path& images) {
    const auto found = folders.find(key);
    if (found == folders.end()) return;
    std::vector<platform::emulated::archive::Child> children = found->second;
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::set<std::string> taken;
    for (const auto& child : children) {
      const fs::path image = images / claimName(taken, child.name, child.directory);
      if (child.directory) {
        packFolder(folders, key.empty() ? child.name : key + "/" + child.name, file / child.name, image);
      } else {
        emit_({file / child.name, image, {}});
      }
    }
  }

  bool isOutputFolder(const fs::path& folder) const {
    struct stat info {};
    return output_ && ::stat(folder.c_str(), &info) == 0 && std::pair{info.st_dev, info.st_ino} == *output_;
  }

  bool archives_;
  std::function<void(ExportJob)> emit_;
  std::optional<std::pair<dev_t, ino_t>> output_;
};

// The count of files done on standard error, when it is a terminal and the
// export has taken more than a second; rewritten in place a few times a
// second and cleared before any other message and at the end.
class ExportProgress {
 public:
  explicit ExportProgress(std::string_view program)
      : program_(program), enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

  void update(std::size_t done, std::size_t found, bool walkDone) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    std::cerr << '\r' << program_ << ": " << done << " of " << found << (walkDone ? "" : "+") << " files exported\x1b[K"
              << std::flush;
    shown_ = true;
  }

  void clear() {
    if (!shown_) return;
    std::cerr << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::string program_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_{};
};

// The memory the files being drawn may hold at once, shared by the
// workers: each takes its file's bound (exportMemoryBound) before drawing it
// and gives it back after, and waits while the others hold too much to add
// it. A worker that finds nothing held goes ahead whatever its file's bound,
// so every file is drawn; one that still runs out of memory fails alone.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : total_(bytes) {}

  class Held {
   public:
    Held(MemoryBudget& budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    ~Held() { budget_.give(bytes_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    MemoryBudget& budget_;
    std::size_t bytes_;
  };

  [[nodiscard]] Held take(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= total_; });
    held_ += bytes;
    return Held(*this, bytes);
  }

 private:
  void give(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      held_ -= bytes;
    }
    freed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t total_;
  std::size_t held_ = 0;
};

// The first number on the line of `file` that starts with `key`; nothing
// when there is none ("max" in a cgroup's memory.max).
std::optional<uint64_t> numberAfter(const fs::path& file, std::string_view key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key)) continue;
    const std::size_t digit = line.find_first_of("0123456789", key.size());
    if (digit == std::string::npos) return std::nullopt;
    return std::stoull(line.substr(digit));
  }
  return std::nullopt;
}

// How the memory of an export is shared out.
struct ExportMemory {
  std::size_t workers;  // at most the --jobs asked for
  std::size_t budget;   // what the files being drawn may hold at once
};

// The workers and budget of an export on `jobs` workers: the budget is a
// share of the memory the process can still have, the least of
// - half of what the system has available (MemAvailable), leaving the rest
//   to everything else that runs;
// - three quarters of what the process's cgroup may still take, and of what
//   its address-space limit (ulimit -v) leaves once every worker's stack and
//   malloc arena (72 MiB of addresses each, taken when the thread starts)
//   are counted; the last quarter is for what the bounds do not count
//   (allocator slack, folder listings).
// Under an address-space limit there are only as many workers as half of
// what is left holds, at least one, so that the others' addresses leave
// room for the files. Nothing found: no bound (the workers never wait).
ExportMemory exportMemory(std::size_t jobs) {
  constexpr std::size_t kWorkerAddressSpace = std::size_t{72} << 20;
  ExportMemory memory{jobs, std::numeric_limits<std::size_t>::max()};
  const auto threeQuarters = [](uint64_t limit, uint64_t used) {
    return limit > used ? static_cast<std::size_t>((limit - used) / 4 * 3) : std::size_t{0};
  };
  if (const auto available = numberAfter("/proc/meminfo", "MemAvailable:")) {
    memory.budget = std::min<std::size_t>(memory.budget, static_cast<std::size_t>(*available << 10) / 2);
  }
  // The cgroup (v2) the process runs in: "0::/PATH".
  if (const auto group = [] {
        std::ifstream in("/proc/self/cgroup");
        std::string line;
        while (std::getline(in, line)) {
          if (line.starts_with("0::")) return std::optional<std::string>(line.substr(3));
        }
        return std::optional<std::string>();
      }()) {
    const fs::path folder = fs::path("/sys/fs/cgroup") / fs::path(*group).relative_path();
    const auto most = numberAfter(folder / "memory.max", "");
    const auto current = numberAfter(folder / "memory.current", "");
    if (most && current) memory.budget = std::min(memory.budget, threeQuarters(*most, *current));
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // The address space already in use: the first field of statm, in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const uint64_t used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    memory.workers = std::clamp<std::size_t>(static_cast<std::size_t>(room / 2 / kWorkerAddressSpace), 1, jobs);
    memory.budget = std::min(memory.budget, threeQuarters(room, memory.workers * kWorkerAddressSpace));
  }
  return memory;
}

}  // namespace

std::vector<fs::path> exportPathsInFolder(const std::vector<std::string>& files, const std::string& target) {
  std::vector<fs::path> paths;
  for (const std::string& name : namesInFolder(files, {})) paths.push_back(fs::path(target) / name);
  return paths;
}

int runExport(std::string_view programName, const ExportOptions& options, const std::vector<std::string>& files,
              ExportSettings settings) {
  const auto say = [programName](const std::string& message) { writeMessage(std::cerr, programName, message); };
  if (!options.target || options.target->empty()) return platform::kExitBadUsage;
  const std::string& target = *options.target;
  if (files.empty()) {
    say("--export needs the art files to draw");
    return platform::kExitBadUsage;
  }
  std::error_code ignored;
  const bool toFolder = target.ends_with('/') || fs::is_directory(target, ignored);
  std::vector<bool> walked(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) walked[i] = ExportWalk::isWalked(files[i], settings.archives);
  if (!toFolder && (files.size() > 1 || walked[0])) {
    say(files.size() > 1 ? "several files need --export=FOLDER/ (one image each)"
                         : "a folder or an art pack needs --export=FOLDER/ (one image a file)");
    return platform::kExitBadUsage;
  }
  // No image replaces an input: neither a file named nor one among the
  // files of a folder walked into its own images' folder. Nothing is
  // written when one would.
  RunInputs inputs;
  for (const std::string& file : files) inputs.add(file);
  std::vector<std::string> clashes;
  std::string clash;
  if (!toFolder) {
    const fs::path image = exportPathFor(files[0], target);
    if (!checkOutputIsNoInput("--export=" + image.string(), image, inputs, clash)) clashes.push_back(clash);
  } else {
    const std::vector<std::string> names = namesInFolder(files, walked);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path image = fs::path(target) / names[i];
      if (!walked[i]) {
        if (!checkOutputIsNoInput(image.string(), image, inputs, clash)) clashes.push_back(clash);
        continue;
      }
      RunInputs walkedFolder;
      walkedFolder.add(files[i]);
      if (!walkedFolder.namedBy(image).empty()) {
        clashes.push_back(image.string() + ": cannot write: the images of " + files[i] +
                          " would go among its own files");
      }
    }
  }
  if (!clashes.empty()) {
    for (const std::string& message : clashes) say(message);
    return platform::kExitOutputFailed;
  }
  if (toFolder) {
    std::error_code made;
    fs::create_directories(target, made);
    if (made) {
      say("--export=" + target + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
    settings.outputNaming = OutputName::Generated;
  }
  settings.cellWidth = static_cast<int>(options.fontWidth.value_or(0));
  settings.firstScreen = options.firstScreen;
  if (options.rowLimit) {
    settings.wholeFile = false;
    settings.art.rowLimit = *options.rowLimit;
  }
  settings.longSide = static_cast<int>(options.size.value_or(0));
  settings.framesFolder = options.framesFolder;
  // The frames of each file go under the name its image has (in a folder).
  const bool frames = settings.framesFolder && settings.playArt;
  const std::string folderPrefix = (fs::path(target) / "").string();
  if (frames) {
    std::error_code made;
    fs::create_directories(*settings.framesFolder, made);
    if (made) {
      say("--frames=" + settings.framesFolder->string() + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
  }
  const ExportMemory memory = exportMemory(options.jobs.value_or(std::max(1u, std::thread::hardware_concurrency())));
  const std::size_t jobs = memory.workers;
  // SIGINT, SIGTERM and SIGHUP stop the export between two files: the images
  // written stay, the one being written is removed, the exit code is 128 + N.
  installStopSignalHandlers();

  // The files go through a queue to the workers, every file on a machine of
  // its own, so that the images are those of a run one file at a time. The
  // messages come in the order the files were found; the walk waits while
  // kWindow files are found and not yet reported, so memory stays bounded
  // however large the collection.
  const std::size_t kWindow = 64 + 8 * jobs;
  MemoryBudget budget(memory.budget);
  struct Outcome {
    std::string error;
    ExportFailure failure = ExportFailure::None;
    std::vector<std::string> hints;  // why the image shows cut or askew
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::size_t, ExportJob>> queue;
  std::map<std::size_t, Outcome> finished;
  std::size_t found = 0;
  std::size_t reported = 0;
  bool walkDone = false;
  int code = platform::kExitNormal;
  ExportProgress progress(programName);

  // Under the lock: the messages of the files done, in order.
  const auto report = [&] {
    for (auto it = finished.begin(); it != finished.end() && it->first == reported;
         it = finished.erase(it), ++reported) {
      if (!it->second.hints.empty()) progress.clear();
      for (const std::string& hint : it->second.hints) say(hint);
      if (it->second.error.empty()) continue;
      progress.clear();
      say(it->second.error);
      if (it->second.failure == ExportFailure::Output) {
        code = platform::kExitOutputFailed;
      } else if (code == platform::kExitNormal) {
        code = platform::kExitFailure;
      }
    }
    progress.update(reported, found, walkDone);
  };
  const auto work = [&] {
    std::unique_lock lock(mutex);
    fs::path madeFolder = target;
    for (;;) {
      changed.wait(lock, [&] { return !queue.empty() || walkDone; });
      if (queue.empty()) return;
      // Named, not a structured binding: the folder maker below captures the
      // job, which C++20 allows of a binding only from clang 16 on.
      std::pair<std::size_t, ExportJob> entry = std::move(queue.front());
      const std::size_t index = entry.first;
      ExportJob& job = entry.second;
      queue.pop_front();
      lock.unlock();
      Outcome outcome;
      if (stopRequested()) {
        // Stopping: the files still queued are left undrawn.
      } else if (!job.notice.empty()) {
        outcome.hints.push_back(std::move(job.notice));
      } else if (!job.error.empty()) {
        outcome = {std::move(job.error), ExportFailure::Input, {}};
      } else {
        // The folders of a walk are made as their first image is written,
        // so a pack or folder none of whose files can be read leaves none.
        const fs::path folder = job.image.parent_path();
        const auto makeFolder = [&](std::string& error) {
          if (!toFolder || folder == madeFolder) return true;
          std::error_code made;
          fs::create_directories(folder, made);
          if (made) {
            error = job.image.string() + ": cannot make the folder: " + made.message();
            return false;
          }
          madeFolder = folder;
          return true;
        };
        const MemoryBudget::Held held = budget.take(exportMemoryBound(job.file, settings));
        bool done =
            exportArtFile(job.file, job.image, settings, outcome.error, &outcome.failure, &outcome.hints, makeFolder);
        if (done && frames) {
          // FRAMES/<the image's path in the output folder, without ".png">.NNNNN.png
          const std::string image = job.image.string();
          const fs::path name = toFolder && image.starts_with(folderPrefix)
                                    ? fs::path(image.substr(folderPrefix.size()))
                                    : fs::path(job.file.filename().string() + ".png");
          const fs::path frameFolder = *settings.framesFolder / name.parent_path();
          std::error_code madeFrames;
          fs::create_directories(frameFolder, madeFrames);
          done = exportPlaybackFrames(job.file, frameFolder, name.stem().string(), settings, outcome.error,
                                      &outcome.failure);
        }
        if (!done && outcome.error.empty()) outcome.error = "cannot draw " + job.file.string();
      }
      lock.lock();
      finished.emplace(index, std::move(outcome));
      report();
      changed.notify_all();
    }
  };

  std::vector<std::thread> workers;
  std::size_t emitted = 0;  // counted by the walk's thread alone
  bool threadRefused = false;
  const auto emit = [&](ExportJob job) {
    ++emitted;
    if (stopRequested()) return;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return found - reported < kWindow; });
    queue.emplace_back(found++, std::move(job));
    // A worker more while there are files waiting and room for one; when
    // the system refuses a thread, the workers there are draw them all.
    if (queue.size() > 1 && workers.size() < jobs && !threadRefused) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        threadRefused = true;
      }
    }
    changed.notify_all();
  };
  if (!toFolder) {
    emit({files[0], exportPathFor(files[0], target), {}});
  } else {
    ExportWalk walk(settings.archives, target, emit);
    const std::vector<std::string> names = namesInFolder(files, walked);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path images = fs::path(target) / names[i];
      const std::size_t before = emitted;
      if (!walked[i]) {
        emit({files[i], images, {}});
      } else if (fs::is_directory(files[i], ignored)) {
        walk.folder(files[i], images);
      } else {
        walk.pack(files[i], images);
      }
      if (emitted == before) emit({{}, {}, {}, files[i] + ": nothing found to export"});
    }
  }
  {
    std::lock_guard lock(mutex);
    walkDone = true;
  }
  changed.notify_all();
  // The walk is over: this thread draws too, within the number of jobs (a
  // single file is drawn here alone, with no thread started).
  if (workers.size() < jobs) work();
  for (std::thread& worker : workers) worker.join();
  std::lock_guard lock(mutex);
  report();
  progress.clear();
  if (const int stop = stopExitCode(); stop != 0) return stop;
  return code;
}

}  // namespace frontend
