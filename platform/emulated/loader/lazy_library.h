// A shared library opened the first time the program needs it, so that a run
// that never opens a window, plays a sound or reads an archive never maps
// SDL or libarchive (and the dozens of libraries they pull in).
//
// The library's functions that we call are defined in our own executable as
// small forwarders (TMA_FORWARD below): each looks its real function up on
// its first call and calls it, or returns the given failure value when the
// library cannot be opened. The callers keep calling the library's API as
// its headers declare it, and the compiler checks every forwarder's
// signature against those headers.
#pragma once

#include <mutex>
#include <string>

namespace platform::emulated {

class LazyLibrary {
 public:
  // `soname`: the library's run-time name ("libSDL2-2.0.so.0").
  explicit LazyLibrary(const char* soname) : soname_(soname) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library once; false when it cannot be opened (error() says why).
  bool load();
  // The function `name` of the library; nullptr when the library or the
  // function is missing.
  void* symbol(const char* name);
  // Why the library could not be opened ("libSDL2-2.0.so.0: cannot open
  // shared object file: ..."); empty while it loads fine.
  const std::string& error() const { return error_; }

 private:
  const char* soname_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform::emulated

// Defines `name` (declared by the library's header) with the parameters
// `params`, calling the real function with `args`, or returning `failure`
// when the library is missing.
#define TMA_FORWARD(library, Return, name, params, args, failure)                        \
  extern "C" Return name params {                                                        \
    static const auto real = reinterpret_cast<decltype(&name)>((library).symbol(#name)); \
    if (real == nullptr) return failure;                                                 \
    return real args;                                                                    \
  }

// The same for a function that returns nothing.
#define TMA_FORWARD_VOID(library, name, params, args)                                    \
  extern "C" void name params {                                                          \
    static const auto real = reinterpret_cast<decltype(&name)>((library).symbol(#name)); \
    if (real != nullptr) real args;                                                      \
  }
