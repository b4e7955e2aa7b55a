// The directory the program runs from, and whole-file writes that never leave
// a half-written book behind: the POSIX side.
#include "text/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumara {

namespace {

// Held for the whole of a write; ExitProcessNow takes it and never gives it
// back, so the process cannot end between writing a temporary file and
// renaming or removing it.
constinit std::mutex writeMutex;
constinit std::atomic<void (*)()> writeHook{nullptr};

Text CurrentDirectory() {
  std::string buf(256, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

Text FindRunDirectory() {
  std::string exe(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0) return CurrentDirectory();
    if (static_cast<std::size_t>(n) < exe.size()) {
      exe.resize(static_cast<std::size_t>(n));
      break;
    }
    exe.resize(exe.size() * 2);  // the name may have been cut short
  }
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return CurrentDirectory();
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

// The process umask, read without changing it (umask() would change it for a
// moment, for every thread).
mode_t ProcessUmask() {
  mode_t value = 022;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned int parsed = 0;
      if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
        value = static_cast<mode_t>(parsed & 0777);
        break;
      }
    }
    std::fclose(f);
  }
  return value;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

const Text& RunDirectory() {
  static const Text directory = FindRunDirectory();
  return directory;
}

namespace {

struct FileCloser {
  void operator()(FILE* file) const noexcept { std::fclose(file); }
};
// An open stdio file; closed when the holder goes.
using File = std::unique_ptr<FILE, FileCloser>;

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The XDG documents directory as the desktop names it, without asking a
// shell: xdg-user-dir reads the same line of ~/.config/user-dirs.dirs.
std::string XdgDocuments(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file =
      (config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config") +
      "/user-dirs.dirs";
  File in(std::fopen(file.c_str(), "r"));
  if (!in) return {};
  std::string found;
  char line[4096];
  while (std::fgets(line, sizeof line, in.get()) != nullptr) {
    std::string_view text(line);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
    if (!text.starts_with(key)) continue;
    text.remove_prefix(key.size());
    const std::size_t end = text.find('"');
    if (end == std::string_view::npos) break;
    std::string value(text.substr(0, end));
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    if (value.starts_with('/')) found = value;
    break;
  }
  return found;
}

Text FindDocumentsDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  const std::string homeDir(home);
  const std::string xdg = XdgDocuments(homeDir);
  if (IsDirectory(xdg)) return xdg;
  if (IsDirectory(homeDir + "/Documents")) return homeDir + "/Documents";
  return IsDirectory(homeDir) ? homeDir : Text();
}

}  // namespace

const Text& DocumentsDirectory() {
  static const Text directory = FindDocumentsDirectory();
  return directory;
}

Text SettingsDirectory() {
  // Only absolute paths count, as the desktop's own lookup has it.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/vellumara";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.config/vellumara";
}

Text JoinPath(std::string_view directory, std::string_view name) {
  return ConcatText(directory, "/", name);
}

bool DirectoryWritable(std::string_view path) {
  const std::string directory(path);
  return IsDirectory(directory) && access(directory.c_str(), W_OK | X_OK) == 0;
}

std::optional<Bytes> ReadWholeFile(std::string_view path) {
  const std::string name(path);
  File in(std::fopen(name.c_str(), "rb"));
  if (!in) return std::nullopt;
  Bytes data;
  // Room for the whole file at once: a book need not be copied as it grows.
  struct stat about {};
  if (fstat(fileno(in.get()), &about) == 0 && S_ISREG(about.st_mode) && about.st_size > 0) {
    data.reserve(static_cast<std::size_t>(about.st_size));
  }
  unsigned char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
    data.insert(data.end(), chunk, chunk + n);
  }
  if (std::ferror(in.get()) != 0) return std::nullopt;
  return data;
}

bool RemoveFile(std::string_view path) { return unlink(std::string(path).c_str()) == 0; }

bool EnterRunDirectory() { return chdir(RunDirectory().c_str()) == 0; }

namespace {

bool WritePieces(std::string_view path, const PieceSource& source) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::string target(path);
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;  // "dir/" names no file
  // Keep the temporary name within the file system's limit of 255 bytes.
  if (base.size() > 200) base.resize(200);
  std::string temporary = directory + "." + base + ".XXXXXX.tmp";

  std::lock_guard<std::mutex> lock(writeMutex);
  const int fd = mkstemps(temporary.data(), 4);
  if (fd < 0) return false;

  // mkstemps makes the file 0600; give it the mode of the file it replaces, or
  // that of a freshly created file.
  mode_t mode = 0666 & ~ProcessUmask();
  struct stat old {};
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
  (void)fchmod(fd, mode);  // some file systems keep no modes; not a reason to fail

  bool ok = true;
  for (std::string_view part; source(part);) {
    if (!part.empty() &&
        !WriteAll(fd, reinterpret_cast<const unsigned char*>(part.data()), part.size())) {
      ok = false;
      break;
    }
  }
  if (void (*hook)() = writeHook.load()) hook();
  // The content is on disk before it replaces the old file.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

// A file another program holds open is replaced all the same here: no
// failure of this side is kInUse.
WriteFailure internal::WriteFilePieces(std::string_view path, const PieceSource& source) {
  return WritePieces(path, source) ? WriteFailure::kNone : WriteFailure::kOther;
}

void internal::SetWriteHookForTests(void (*hook)()) { writeHook = hook; }

std::size_t FileNameLength(std::string_view utf8Name) { return utf8Name.size(); }

std::string ShownPath(std::string_view path) { return std::string(path); }

std::string internal::SystemPathForm(std::string_view path) { return std::string(path); }

void ExitProcessNow(int status) {
  writeMutex.lock();  // never unlocked: the process ends here
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace vellumara
