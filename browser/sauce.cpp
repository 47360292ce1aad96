#include "browser/sauce.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace browser {

using ansi::kSauceRecordBytes;

void probeSauce(platform::DosServices& dos, CatalogueEntry& entry) {
  // Marked first, so that a file that fails is not tried again until the
  // next scan.
  entry.probed = 1;

  // Read-only access: a file with the read-only attribute, or on a medium
  // that cannot be written, still shows its title.
  platform::DosServices::ByteFile file(dos);
  file.open(entry.name, platform::kOpenRead);
  if (dos.takeIoError() != 0) {
    // The error may be an older one while this open worked.
    if (file.isOpen()) file.close();
    return;
  }

  const int32_t size = file.fileSize();
  if (size > static_cast<int32_t>(kSauceRecordBytes)) {
    file.seek(static_cast<uint32_t>(size - static_cast<int32_t>(kSauceRecordBytes)));
    std::array<uint8_t, kSauceRecordBytes> record{};
    const std::size_t delivered = file.read(record);
    // The error channel was clear after the open, so anything in it now came
    // from the size, the seek or the read; it stays pending for whoever reads
    // it next, and the entry takes nothing from a read that did not deliver.
    if (dos.pendingIoError == 0 && delivered == kSauceRecordBytes) {
      entry.sauce = record;
      if (carriesSauceId(entry.sauce)) entry.kind = EntryKind::SauceFile;
    }
  }
  file.close();
}

}  // namespace browser
