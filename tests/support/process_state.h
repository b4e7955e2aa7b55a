// POSIX process settings a test changes for a while: each holder puts back
// what was there when it goes, also when the test fails half way (ScopedEnv,
// for every platform, is in host.h).
//
//   test::ScopedUmask mask(027);
//   test::ScopedFileSizeLimit limit(64);  // writes past 64 bytes fail
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support/host.h"

namespace vellumara::test {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// ScopedFileSizeLimit: files cannot grow past bytes; a write past it fails
// instead of raising SIGXFSZ. ok() says whether the limit took.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldAction_);
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~ScopedFileSizeLimit() {
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }

 private:
  rlimit old_{};
  struct sigaction oldAction_ {};
  bool ok_ = false;
};

}  // namespace vellumara::test
