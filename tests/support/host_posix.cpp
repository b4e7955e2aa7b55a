// What the tests need of a POSIX system.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "support/file_hold.h"
#include "support/host.h"
#include "support/write_protect.h"

namespace vellumara::test {

void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

void UnsetEnvironment(const char* name) { unsetenv(name); }

bool UnderWine() { return false; }

// Finds this program's own folder through the /proc/self/exe link, and returns -1 if that link
// cannot be read. The child gets this process's environment, so any ScopedEnv still in force
// reaches it too.
int RunBesideThis(std::string_view name, const std::vector<std::string>& arguments, int timeoutMs) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return -1;
  const std::string program = (self.parent_path() / name).string();
  std::vector<char*> argv;
  // argv[0] is the full path. The const_casts only fit posix_spawn's signature, and the strings
  // outlive the spawn call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    // Polls without blocking every 10 ms, so the deadline is checked between polls; an interrupted
    // waitpid is simply tried again.
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= giveUpAt) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child ended by a signal is not WIFEXITED, so it yields -1, the same as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// EntriesIn: how many entries the directory has; -1 when it cannot be read.
int EntriesIn(const char* directory) {
  std::error_code error;
  int count = 0;
  // Errors go into `error` instead of throwing, so a failure at the start or part way through the
  // listing makes the result -1.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

}  // namespace

int ProcessThreadCount() { return EntriesIn("/proc/self/task"); }

// The count includes the descriptor that reads the directory, every time.
int ProcessHandleCount() { return EntriesIn("/proc/self/fd"); }

// Nothing is opened here, so held_ stays null, ok() is false and the test skips with why_.
FileHold::FileHold(const std::filesystem::path&) {
  why_ = "nothing keeps a file on Linux from being replaced while another program has it open";
}

void FileHold::LetGo() {}

WriteProtect::WriteProtect(const std::filesystem::path& dir) : dir_(dir) {
  // For a user other than root, dropping the write bits is enough; root gets past mode checks, so
  // the immutable attribute is used instead.
  if (::geteuid() != 0) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || ::chmod(dir.c_str(), 0555) != 0) {
      why_ = "chmod: " + std::string(std::strerror(errno));
      return;
    }
    // Keeps all permission bits, including setuid, setgid and sticky (07777), so the destructor
    // can put back the exact mode.
    oldMode_ = st.st_mode & 07777;
    how_ = How::kMode;
    return;
  }
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    why_ = "no file attributes here: " + std::string(std::strerror(errno));
  } else {
    // Adds only the immutable bit and leaves the directory's other attributes as they were.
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

// Undoes whichever protection how_ records; when neither took hold, it does nothing, and failures
// here are ignored.
WriteProtect::~WriteProtect() {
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

}  // namespace vellumara::test
