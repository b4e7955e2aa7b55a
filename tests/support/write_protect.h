// A directory nobody may create files in, root included, for as long as the
// holder lives: the immutable attribute when running as root (root passes any
// permission check), else a mode without write permission.
//
//   test::WriteProtect guard(dir.Out());
//   if (!guard.ok()) GTEST_SKIP() << guard.why();
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vellumara::test {

class WriteProtect {
 public:
  explicit WriteProtect(const std::filesystem::path& dir) : dir_(dir) {
    if (::geteuid() != 0) {
      struct stat st {};
      if (::stat(dir.c_str(), &st) != 0 || ::chmod(dir.c_str(), 0555) != 0) {
        why_ = "chmod: " + std::string(std::strerror(errno));
        return;
      }
      oldMode_ = st.st_mode & 07777;
      how_ = How::kMode;
      return;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      why_ = "no file attributes here: " + std::string(std::strerror(errno));
    } else {
      flags |= FS_IMMUTABLE_FL;
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) {
        how_ = How::kImmutable;
      } else {
        // a file system without the attribute (tmpfs before Linux 6.0), or no
        // CAP_LINUX_IMMUTABLE in this container
        why_ = "cannot make the directory immutable: " + std::string(std::strerror(errno));
      }
    }
    if (fd >= 0) ::close(fd);
  }
  ~WriteProtect() {
    if (how_ == How::kMode) ::chmod(dir_.c_str(), oldMode_);
    if (how_ == How::kImmutable) {
      const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
  }
  WriteProtect(const WriteProtect&) = delete;
  WriteProtect& operator=(const WriteProtect&) = delete;

  [[nodiscard]] bool ok() const { return how_ != How::kNone; }
  [[nodiscard]] const std::string& why() const { return why_; }

 private:
  enum class How { kNone, kMode, kImmutable };
  std::filesystem::path dir_;
  How how_ = How::kNone;
  mode_t oldMode_ = 0;
  std::string why_;
};

}  // namespace vellumara::test
