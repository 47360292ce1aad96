// Many files in one export: the arguments walked (folders and art packs
// through the emulated DOS, recursively), the images drawn side by side on
// --jobs threads with outputs named as a serial run would name them, and a
// progress line on a terminal.
#include "frontend/export.h"
#include "frontend/export_resources.h"
#include "frontend/message_text.h"
#include "frontend/stop_signal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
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

}  // namespace

std::vector<fs::path> exportPathsInFolder(const std::vector<std::string>& files, const std::string& target) {
  std::vector<fs::path> paths;
  for (const std::string& name : namesInFolder(files, {})) paths.push_back(fs::path(target) / name);
  return paths;
}

namespace {

// Why the images cannot be written where the user asked, before anything
// is: an image that would replace an input (a file named, or one among the
// files of a folder walked into its own images' folder). Empty when none.
std::vector<std::string> imagesOverInputs(const std::string& target, const std::vector<std::string>& files,
                                          const std::vector<bool>& walked, bool toFolder) {
  RunInputs inputs;
  for (const std::string& file : files) inputs.add(file);
  std::vector<std::string> clashes;
  std::string clash;
  if (!toFolder) {
    const fs::path image = exportPathFor(files[0], target);
    if (!checkOutputIsNoInput("--export=" + image.string(), image, inputs, clash)) clashes.push_back(clash);
    return clashes;
  }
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
  return clashes;
}

// One export of many files: the walk finds them and queues them, workers
// draw them, each file on a machine of its own, so that the images are those
// of a run one file at a time. The messages come in the order the files
// were found; the walk waits while kWindow files are found and not yet
// reported, so memory stays bounded however large the collection.
class ExportRun {
 public:
  ExportRun(std::string_view programName, std::string target, bool toFolder, const ExportSettings& settings,
            const ExportMemory& memory)
      : programName_(programName),
        target_(std::move(target)),
        toFolder_(toFolder),
        settings_(settings),
        frames_(settings.framesFolder && settings.playArt),
        folderPrefix_((fs::path(target_) / "").string()),
        jobs_(memory.workers),
        window_(64 + 8 * memory.workers),
        budget_(memory.budget),
        progress_(programName) {}

  // Finds the files of the arguments, draws them, and gives the exit code.
  int run(const std::vector<std::string>& files, const std::vector<bool>& walked);

 private:
  struct Outcome {
    std::string error;
    ExportFailure failure = ExportFailure::None;
    std::vector<std::string> hints;  // why the image shows cut or askew
  };

  void say(const std::string& message) const { writeMessage(std::cerr, programName_, message); }
  // Under the lock: the messages of the files done, in order.
  void report();
  // A worker: draws queued files until the walk is over and the queue empty.
  void work();
  // One file's image (and its frames), outside the lock.
  Outcome draw(ExportJob& job, fs::path& madeFolder);
  // A file found, queued for the workers; a worker more while files wait.
  void emit(ExportJob job);

  std::string_view programName_;
  const std::string target_;
  const bool toFolder_;
  const ExportSettings& settings_;
  const bool frames_;  // the frames of each file go under the name its image has
  const std::string folderPrefix_;
  const std::size_t jobs_;
  const std::size_t window_;
  MemoryBudget budget_;
  ExportProgress progress_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, ExportJob>> queue_;
  std::map<std::size_t, Outcome> finished_;
  std::size_t found_ = 0;
  std::size_t reported_ = 0;
  bool walkDone_ = false;
  int code_ = platform::kExitNormal;
  std::vector<std::thread> workers_;
  std::size_t emitted_ = 0;  // counted by the walk's thread alone
  bool threadRefused_ = false;
};

void ExportRun::report() {
  for (auto it = finished_.begin(); it != finished_.end() && it->first == reported_;
       it = finished_.erase(it), ++reported_) {
    if (!it->second.hints.empty()) progress_.clear();
    for (const std::string& hint : it->second.hints) say(hint);
    if (it->second.error.empty()) continue;
    progress_.clear();
    say(it->second.error);
    if (it->second.failure == ExportFailure::Output) {
      code_ = platform::kExitOutputFailed;
    } else if (code_ == platform::kExitNormal) {
      code_ = platform::kExitFailure;
    }
  }
  progress_.update(reported_, found_, walkDone_);
}

ExportRun::Outcome ExportRun::draw(ExportJob& job, fs::path& madeFolder) {
  Outcome outcome;
  if (stopRequested()) return outcome;  // stopping: the files still queued are left undrawn
  if (!job.notice.empty()) {
    outcome.hints.push_back(std::move(job.notice));
    return outcome;
  }
  if (!job.error.empty()) return {std::move(job.error), ExportFailure::Input, {}};
  // The folders of a walk are made as their first image is written, so a
  // pack or folder none of whose files can be read leaves none.
  const fs::path folder = job.image.parent_path();
  const auto makeFolder = [&](std::string& error) {
    if (!toFolder_ || folder == madeFolder) return true;
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) {
      error = job.image.string() + ": cannot make the folder: " + made.message();
      return false;
    }
    madeFolder = folder;
    return true;
  };
  const MemoryBudget::Held held = budget_.take(exportMemoryBound(job.file, settings_));
  bool done =
      exportArtFile(job.file, job.image, settings_, outcome.error, &outcome.failure, &outcome.hints, makeFolder);
  if (done && frames_) {
    // FRAMES/<the image's path in the output folder, without ".png">.NNNNN.png
    const std::string image = job.image.string();
    const fs::path name = toFolder_ && image.starts_with(folderPrefix_)
                              ? fs::path(image.substr(folderPrefix_.size()))
                              : fs::path(job.file.filename().string() + ".png");
    const fs::path frameFolder = *settings_.framesFolder / name.parent_path();
    std::error_code madeFrames;
    fs::create_directories(frameFolder, madeFrames);
    done = exportPlaybackFrames(job.file, frameFolder, name.stem().string(), settings_, outcome.error,
                                &outcome.failure);
  }
  if (!done && outcome.error.empty()) outcome.error = "cannot draw " + job.file.string();
  return outcome;
}

void ExportRun::work() {
  std::unique_lock lock(mutex_);
  fs::path madeFolder = target_;
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || walkDone_; });
    if (queue_.empty()) return;
    std::pair<std::size_t, ExportJob> entry = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Outcome outcome = draw(entry.second, madeFolder);
    lock.lock();
    finished_.emplace(entry.first, std::move(outcome));
    report();
    changed_.notify_all();
  }
}

void ExportRun::emit(ExportJob job) {
  ++emitted_;
  if (stopRequested()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return found_ - reported_ < window_; });
  queue_.emplace_back(found_++, std::move(job));
  // A worker more while there are files waiting and room for one; when the
  // system refuses a thread, the workers there are draw them all.
  if (queue_.size() > 1 && workers_.size() < jobs_ && !threadRefused_) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      threadRefused_ = true;
    }
  }
  changed_.notify_all();
}

int ExportRun::run(const std::vector<std::string>& files, const std::vector<bool>& walked) {
  const auto emitJob = [this](ExportJob job) { emit(std::move(job)); };
  if (!toFolder_) {
    emit({files[0], exportPathFor(files[0], target_), {}});
  } else {
    std::error_code ignored;
    ExportWalk walk(settings_.archives, target_, emitJob);
    const std::vector<std::string> names = namesInFolder(files, walked);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path images = fs::path(target_) / names[i];
      const std::size_t before = emitted_;
      if (!walked[i]) {
        emit({files[i], images, {}});
      } else if (fs::is_directory(files[i], ignored)) {
        walk.folder(files[i], images);
      } else {
        walk.pack(files[i], images);
      }
      if (emitted_ == before) emit({{}, {}, {}, files[i] + ": nothing found to export"});
    }
  }
  {
    std::lock_guard lock(mutex_);
    walkDone_ = true;
  }
  changed_.notify_all();
  // The walk is over: this thread draws too, within the number of jobs (a
  // single file is drawn here alone, with no thread started).
  if (workers_.size() < jobs_) work();
  for (std::thread& worker : workers_) worker.join();
  std::lock_guard lock(mutex_);
  report();
  progress_.clear();
  if (const int stop = stopExitCode(); stop != 0) return stop;
  return code_;
}

}  // namespace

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
  // Nothing is written when an image would replace an input.
  if (const std::vector<std::string> clashes = imagesOverInputs(target, files, walked, toFolder); !clashes.empty()) {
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
  if (settings.framesFolder && settings.playArt) {
    std::error_code made;
    fs::create_directories(*settings.framesFolder, made);
    if (made) {
      say("--frames=" + settings.framesFolder->string() + ": cannot make the folder: " + made.message());
      return platform::kExitOutputFailed;
    }
  }
  const ExportMemory memory = exportMemory(options.jobs.value_or(std::max(1u, std::thread::hardware_concurrency())));
  // SIGINT, SIGTERM and SIGHUP stop the export between two files: the images
  // written stay, the one being written is removed, the exit code is 128 + N.
  installStopSignalHandlers();
  ExportRun run(programName, target, toFolder, settings, memory);
  return run.run(files, walked);
}

}  // namespace frontend
