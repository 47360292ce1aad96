// libarchive, opened the first time an archive is read (lazy_library.h):
// a run that never lists or opens an archive never maps it and the
// compression libraries behind it. Without libarchive archive_read_new()
// gives nullptr, so archives read as no archive at all.
#include <archive.h>
#include <archive_entry.h>

#include "platform/emulated/loader/lazy_library.h"

namespace {

// The one handle that the forwarders below share. The name carries the library's ABI number, so it
// has to agree with the archive.h this is built against: the forwarders take their types and
// constants from that header.
platform::emulated::LazyLibrary libarchive("libarchive.so.13");

}  // namespace

using Entry = struct archive_entry;
using Archive = struct archive;

// Each line gives the return type, name, parameters, arguments and, last, the value returned when
// the library is absent. Types must match archive.h, which declares the same functions. The last
// value has to read as failure or as nothing known to a caller that checks results in the usual
// way. ARCHIVE_FATAL is negative, so archive_read_data reports an error and not the 0 that means
// end of data, and a loop over archive_read_next_header stops at once. For entries, 0 from the
// is_set calls says that time and size are unknown, and a null pathname that there is no name.
TMA_FORWARD(libarchive, Archive*, archive_read_new, (void), (), nullptr)
TMA_FORWARD(libarchive, int, archive_read_free, (Archive * a), (a), ARCHIVE_FATAL)
TMA_FORWARD(libarchive, int, archive_read_open_memory, (Archive * a, const void* buffer, size_t size),
            (a, buffer, size), ARCHIVE_FATAL)
TMA_FORWARD(libarchive, int, archive_read_open_fd, (Archive * a, int fd, size_t blockSize), (a, fd, blockSize),
            ARCHIVE_FATAL)
TMA_FORWARD(libarchive, int, archive_read_next_header, (Archive * a, Entry** entry), (a, entry), ARCHIVE_FATAL)
TMA_FORWARD(libarchive, la_ssize_t, archive_read_data, (Archive * a, void* buffer, size_t size), (a, buffer, size),
            ARCHIVE_FATAL)
TMA_FORWARD(libarchive, la_int64_t, archive_filter_bytes, (Archive * a, int filter), (a, filter), -1)
TMA_FORWARD(libarchive, int, archive_filter_count, (Archive * a), (a), 0)
TMA_FORWARD(libarchive, int, archive_format, (Archive * a), (a), 0)

#define TMA_ARCHIVE_SUPPORT(name) TMA_FORWARD(libarchive, int, name, (Archive * a), (a), ARCHIVE_FATAL)
TMA_ARCHIVE_SUPPORT(archive_read_support_format_zip)
TMA_ARCHIVE_SUPPORT(archive_read_support_format_7zip)
TMA_ARCHIVE_SUPPORT(archive_read_support_format_rar)
TMA_ARCHIVE_SUPPORT(archive_read_support_format_rar5)
TMA_ARCHIVE_SUPPORT(archive_read_support_format_lha)
TMA_ARCHIVE_SUPPORT(archive_read_support_format_tar)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_gzip)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_bzip2)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_xz)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_lzma)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_lzip)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_zstd)
TMA_ARCHIVE_SUPPORT(archive_read_support_filter_compress)
#undef TMA_ARCHIVE_SUPPORT

TMA_FORWARD(libarchive, __LA_MODE_T, archive_entry_filetype, (Entry * e), (e), 0)
TMA_FORWARD(libarchive, const char*, archive_entry_hardlink, (Entry * e), (e), nullptr)
TMA_FORWARD(libarchive, int, archive_entry_is_data_encrypted, (Entry * e), (e), 0)
TMA_FORWARD(libarchive, int, archive_entry_is_encrypted, (Entry * e), (e), 0)
TMA_FORWARD(libarchive, time_t, archive_entry_mtime, (Entry * e), (e), 0)
TMA_FORWARD(libarchive, int, archive_entry_mtime_is_set, (Entry * e), (e), 0)
TMA_FORWARD(libarchive, const char*, archive_entry_pathname, (Entry * e), (e), nullptr)
TMA_FORWARD(libarchive, const char*, archive_entry_pathname_utf8, (Entry * e), (e), nullptr)
TMA_FORWARD(libarchive, la_int64_t, archive_entry_size, (Entry * e), (e), 0)
TMA_FORWARD(libarchive, int, archive_entry_size_is_set, (Entry * e), (e), 0)
