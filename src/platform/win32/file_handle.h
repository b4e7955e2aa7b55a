// An open file of the Windows file routines, closed when its holder goes.
//
//   FileHandle file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
//   if (!file) return false;
//   ... WriteFile(file.get(), ...) ...
//   return file.Close();  // a failed close fails the write
//
// Move-only: a move leaves the source empty, a move-assignment closes the file
// held before. Private to the Windows platform files.
#pragma once

#include <windows.h>

#include <utility>

namespace vellumara::internal {

class FileHandle {
 public:
  FileHandle() = default;
  // Takes handle, INVALID_HANDLE_VALUE (what a failed CreateFileW gives) for none.
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      (void)Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { (void)Close(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Close: closes the file now; false when the system reports a failure.
  bool Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace vellumara::internal
