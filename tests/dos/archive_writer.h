// Small archives made in the test itself with libarchive's writer: zip,
// 7z, tar.gz and tar.bz2, with folders, encrypted members and members of any size,
// as bytes to write into a temporary folder.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos_test {

struct ArchiveMember {
  std::string path;
  std::string contents;  // ignored for a folder
  bool folder = false;
  std::size_t zeros = 0;  // this many zero bytes follow the contents
};

// SevenZip is solid (libarchive writes one block for all members), with
// deflate so that large members are made quickly.
enum class ArchiveFormat { Zip, SevenZip, TarGz, TarBz2 };

inline la_ssize_t appendToString(struct archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// The archive's bytes. `passphrase` encrypts the zip's members
// (traditional PKWARE encryption).
inline std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members,
                               const char* passphrase = nullptr) {
  std::string out;
  struct archive* a = archive_write_new();
  switch (format) {
    case ArchiveFormat::Zip:
      archive_write_set_format_zip(a);
      if (passphrase != nullptr) {
        archive_write_set_options(a, "zip:encryption=zipcrypt");
        archive_write_set_passphrase(a, passphrase);
      }
      break;
    case ArchiveFormat::SevenZip:
      archive_write_set_format_7zip(a);
      archive_write_set_options(a, "7zip:compression=deflate");
      break;
    case ArchiveFormat::TarGz:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
      break;
    case ArchiveFormat::TarBz2:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_bzip2(a);
      break;
  }
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &out, nullptr, appendToString, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(a));
  }
  const std::string zeros(64 * 1024, '\0');
  for (const ArchiveMember& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_filetype(e, m.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, m.folder ? 0755 : 0644);
    archive_entry_set_mtime(e, 946684800, 0);  // 2000-01-01
    if (!m.folder) archive_entry_set_size(e, static_cast<la_int64_t>(m.contents.size() + m.zeros));
    if (archive_write_header(a, e) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    if (!m.folder) {
      archive_write_data(a, m.contents.data(), m.contents.size());
      for (std::size_t left = m.zeros; left > 0;) {
        const std::size_t n = std::min(left, zeros.size());
        archive_write_data(a, zeros.data(), n);
        left -= n;
      }
    }
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// While it lives, names given to makeArchive are read as UTF-8 on this
// thread, so that libarchive stores a name that is not ASCII as Unicode
// (zip's UTF-8 flag, 7z's UTF-16), as archivers on a UTF-8 desktop do.
class Utf8Writing {
 public:
  Utf8Writing() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (utf8_ == static_cast<locale_t>(nullptr)) throw std::runtime_error("no C.UTF-8 locale");
    previous_ = ::uselocale(utf8_);
  }
  ~Utf8Writing() {
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  Utf8Writing(const Utf8Writing&) = delete;
  Utf8Writing& operator=(const Utf8Writing&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_;
};

// The zip with the UTF-8 names flag (bit 11 of the general purpose flags)
// set on every header, whatever its names are.
inline std::string withUtf8NamesFlag(std::string zip) {
  const std::pair<std::string_view, std::size_t> headers[] = {{std::string_view("PK\x03\x04", 4), 6},
                                                              {std::string_view("PK\x01\x02", 4), 8}};
  for (const auto& [signature, flagAt] : headers) {
    for (std::size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4)) {
      zip[at + flagAt + 1] = static_cast<char>(zip[at + flagAt + 1] | 0x08);
    }
  }
  return zip;
}

// An art file body with a SAUCE record of the given title and author.
inline std::string sauceFile(const std::string& body, const std::string& title, const std::string& author) {
  std::string record = "SAUCE00";
  record += (title + std::string(35, ' ')).substr(0, 35);
  record += (author + std::string(20, ' ')).substr(0, 20);
  record.resize(128, '\0');
  return body + "\x1a" + record;
}

}  // namespace dos_test
