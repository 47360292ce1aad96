// A temporary host folder for the DOS tests, with a fingerprint of
// everything in it (names, kinds, sizes, modification times, the bytes of
// the small files) to show that the DOS layer changed nothing.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dos_test {

// Each helper makes one entry under a fresh folder, and the destructor removes the whole tree. A
// test builds its entries first, takes fingerprint() before and after the code it checks, and
// compares the two strings. The walk reads only the disk, so it also sees entries that the helpers
// did not make. restrict() works on an entry that is already there and notes its path for the
// destructor.
class HostTree {
 public:
  HostTree() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/dos-test-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer that ends in
    // a null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = buffer.data();
  }
  ~HostTree() {
    // Give permissions back so that the folder can be removed.
    std::error_code ec;
    for (const auto& p : restricted_) ::chmod(p.c_str(), 0755);
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(root_, ec);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& name) const { return root_ / name; }

  void file(const std::string& name, const std::string& contents) const {
    std::ofstream out(root_ / name, std::ios::binary);
    out << contents;
  }
  void dir(const std::string& name) const { std::filesystem::create_directories(root_ / name); }
  void fifo(const std::string& name) const { ::mkfifo((root_ / name).c_str(), 0644); }
  void symlink(const std::string& target, const std::string& name) const {
    std::filesystem::create_symlink(target, root_ / name);
  }
  void socket(const std::string& name) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (root_ / name).string();
    // The strict comparison leaves room for the null byte that the zeroed address supplies. A
    // longer path gets no entry. The entry that bind makes outlives the closed descriptor.
    if (path.size() < sizeof(address.sun_path)) {
      path.copy(address.sun_path, path.size());
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    ::close(fd);
  }
  void sparse(const std::string& name, off_t size) const {
    const int fd = ::open((root_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      if (::ftruncate(fd, size) != 0) {
      }
      ::close(fd);
    }
  }
  void restrict(const std::string& name, mode_t mode) {
    ::chmod((root_ / name).c_str(), mode);
    restricted_.push_back(root_ / name);
  }

  // One line per entry, in name order; nothing is opened but small regular
  // files, and nothing blocks.
  std::string fingerprint() const {
    // Directory order is unspecified; the map sorts the names so that equal trees give equal text.
    std::map<std::string, std::string> lines;
    walk(root_, "", lines);
    std::string out;
    for (const auto& [name, line] : lines) out += name + " " + line + "\n";
    return out;
  }

 private:
  static void walk(const std::filesystem::path& dir, const std::string& prefix,
                   std::map<std::string, std::string>& lines) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path p = it->path();
      const std::string name = prefix + p.filename().string();
      struct stat st {};
      // lstat describes a symbolic link itself, so links are never followed and cannot lead the
      // walk in circles.
      if (::lstat(p.c_str(), &st) != 0) continue;
      std::ostringstream line;
      line << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
           << st.st_mtim.tv_nsec;
      // From 1 MiB (1048576 bytes) up, only the mode, size and time count, which keeps large
      // sparse files cheap.
      if (S_ISREG(st.st_mode) && st.st_size < (1 << 20) && (st.st_mode & 0400) != 0) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        line << " " << std::hash<std::string>{}(bytes.str());
      }
      lines[name] = line.str();
      // Listing a folder and examining its entries takes both owner bits, read and execute: mode
      // 0700 is entered, 0300 gives only its own line.
      if (S_ISDIR(st.st_mode) && (st.st_mode & 0500) == 0500) walk(p, name + "/", lines);
    }
  }

  std::filesystem::path root_;
  std::vector<std::filesystem::path> restricted_;
};

}  // namespace dos_test
