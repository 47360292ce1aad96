#include "platform/emulated/loader/lazy_library.h"

#include <dlfcn.h>

namespace platform::emulated {

bool LazyLibrary::load() {
  std::call_once(once_, [this] {
    // Local: its symbols resolve only through symbol(), never in place of
    // another library's.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = dlerror();
      error_ = why != nullptr ? why : std::string(soname_) + ": cannot be opened";
    }
  });
  return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
  if (!load()) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace platform::emulated
