// The directory the program runs from, and whole-file writes that never leave
// a half-written book behind: the Windows side. Paths are UTF-8 inside the
// program and become UTF-16 only at the system call.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/file_handle.h"
#include "text/files.h"

namespace vellumara {

namespace {

// Held for the whole of a write; ExitProcessNow takes it and never gives it
// back, so the process cannot end between writing a temporary file and
// renaming or removing it.
std::mutex writeMutex;  // not constexpr with winpthreads; nothing writes before main

// Runs inside every write once the data is in the temporary file; tests only.
std::atomic<void (*)()> writeHook{nullptr};

using internal::FileHandle;

// Wide: the UTF-16 of a UTF-8 path; nullopt when it is not UTF-8 (no file
// can have such a name).
std::optional<std::wstring> Wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = static_cast<int>(utf8.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), units) !=
      units) {
    return std::nullopt;
  }
  return wide;
}

// Utf8: the UTF-8 of a UTF-16 path the system gave; empty when it cannot be
// converted.
std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr) !=
      bytes) {
    return {};
  }
  return utf8;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// SystemPath: path as the file calls take it. One too long for the plain form
// becomes absolute behind the "\\?\" prefix ("\\?\UNC\" for a network
// share), which lifts the limit of MAX_PATH; the system then takes it as it
// stands, so it gets "\" throughout and no "." or ".." first. A shorter one
// stays as it is.
std::wstring SystemPath(const std::wstring& path) {
  if (path.starts_with(LR"(\\?\)") || path.starts_with(LR"(\\.\)")) return path;
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.size() < MAX_PATH) return path;
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// SystemPathOf: a UTF-8 path as the file calls take it; nullopt when it is
// not UTF-8.
std::optional<std::wstring> SystemPathOf(std::string_view utf8) {
  std::optional<std::wstring> wide = Wide(utf8);
  if (wide && !wide->empty()) *wide = SystemPath(*wide);
  return wide;
}

Text CurrentDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return ".";
  std::wstring directory(needed, L'\0');
  const DWORD n = GetCurrentDirectoryW(needed, directory.data());
  if (n == 0 || n >= needed) return ".";
  directory.resize(n);
  while (directory.size() > 1 && IsSeparator(directory.back())) directory.pop_back();
  const std::string utf8 = Utf8(directory);
  return utf8.empty() ? "." : utf8;
}

Text FindRunDirectory() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return CurrentDirectory();
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    if (exe.size() >= 32768) return CurrentDirectory();  // longer than any path
    exe.resize(exe.size() * 2);                          // the name was cut short
  }
  std::size_t cut = exe.size();
  while (cut > 0 && !IsSeparator(exe[cut - 1])) --cut;
  if (cut == 0) return CurrentDirectory();
  // "C:\vellumara.exe" runs from "C:", the drive alone.
  const std::string directory = Utf8(std::wstring_view(exe).substr(0, cut - 1));
  return directory.empty() ? CurrentDirectory() : directory;
}

// A name for the temporary file no other write is using at the same moment:
// the process, a counter and the clock, short whatever the book is called.
std::wstring TemporaryName(const std::wstring& directory, unsigned attempt) {
  static unsigned counter = 0;  // only read and written under writeMutex
  wchar_t unique[64];
  std::swprintf(unique, 64, L".v%lx-%x%x.tmp", GetCurrentProcessId(), ++counter + attempt,
                static_cast<unsigned>(GetTickCount64() & 0xFFFFF));
  return directory + unique;
}

// CreateTemporary: a new file beside the target, opened for writing without
// sharing, and its name; an empty holder when none can be made.
FileHandle CreateTemporary(const std::wstring& directory, std::wstring& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = SystemPath(TemporaryName(directory, attempt));
    FileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return FileHandle();
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// How long a replace refused because another program holds the file is
// tried again.
constexpr ULONGLONG kHeldFileWaitMs = 1000;
constexpr DWORD kHeldFileRetryMs = 50;

// NeverReplaceable: whether the system refuses to replace target whoever holds
// it: a read-only file or a directory.
bool NeverReplaceable(const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

// Replace: the temporary file moved over the target. A program that holds
// the target open without letting it be deleted (a word processor, an
// e-reader) makes the system refuse with a sharing violation or access
// denied; many such holds are brief (a virus scanner, a reader reopening the
// file), so the move is tried again for about a second before the file counts
// as in use.
WriteFailure Replace(const std::wstring& temporary, const std::wstring& target) {
  const ULONGLONG giveUpAt = GetTickCount64() + kHeldFileWaitMs;
  for (;;) {
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return WriteFailure::kNone;
    }
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
    if (!held || NeverReplaceable(target)) return WriteFailure::kOther;
    if (GetTickCount64() >= giveUpAt) return WriteFailure::kInUse;
    Sleep(kHeldFileRetryMs);
  }
}

// FillTemporary: the parts into the open temporary file, flushed to disk and
// closed; false when any of that fails.
bool FillTemporary(FileHandle file, const PieceSource& source) {
  bool ok = true;
  for (std::string_view part; source(part);) {
    if (!part.empty() && !WriteAll(file.get(), part)) {
      ok = false;
      break;
    }
  }
  // The content is on disk before it replaces the old file.
  if (ok && !FlushFileBuffers(file.get())) ok = false;
  if (void (*hook)() = writeHook.load()) hook();
  if (!file.Close()) ok = false;
  return ok;
}

WriteFailure WritePieces(std::string_view path, const PieceSource& source) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return WriteFailure::kOther;
  const std::optional<std::wstring> target = SystemPathOf(path);
  if (!target) return WriteFailure::kOther;
  std::size_t cut = target->size();
  while (cut > 0 && !IsSeparator((*target)[cut - 1])) --cut;
  const std::wstring directory = target->substr(0, cut);
  const std::wstring base = target->substr(cut);
  if (base.empty()) return WriteFailure::kOther;  // "dir\" names no file

  std::lock_guard<std::mutex> lock(writeMutex);
  std::wstring temporary;
  FileHandle file = CreateTemporary(directory, temporary);
  if (!file) return WriteFailure::kOther;
  const WriteFailure failure =
      FillTemporary(std::move(file), source) ? Replace(temporary, *target) : WriteFailure::kOther;
  if (failure != WriteFailure::kNone) DeleteFileW(temporary.c_str());
  return failure;
}

}  // namespace

const Text& RunDirectory() {
  static const Text directory = FindRunDirectory();
  return directory;
}

namespace {

Text FindDocumentsDirectory() {
  PWSTR path = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path);
  // The shell hands the text over in its own allocation, freed here however
  // the call went.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, &CoTaskMemFree);
  if (FAILED(found) || path == nullptr) return {};
  return Utf8(path);
}

}  // namespace

const Text& DocumentsDirectory() {
  static const Text directory = FindDocumentsDirectory();
  return directory;
}

Text SettingsDirectory() {
  // %APPDATA% as the reader's session has it, else where the shell keeps it.
  const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  std::wstring appData(size, L'\0');
  if (size > 1 && GetEnvironmentVariableW(L"APPDATA", appData.data(), size) == size - 1) {
    appData.resize(size - 1);
    return Utf8(appData) + "\\Vellumara";
  }
  PWSTR path = nullptr;
  const HRESULT found =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, &CoTaskMemFree);
  if (FAILED(found) || path == nullptr) return {};
  return Utf8(path) + "\\Vellumara";
}

Text JoinPath(std::string_view directory, std::string_view name) {
  return ConcatText(directory, "\\", name);
}

bool DirectoryWritable(std::string_view path) {
  // Windows answers "may I make a file here" only by trying: a file that goes
  // again as soon as it is closed.
  const std::optional<std::wstring> directory = SystemPathOf(path);
  if (!directory || directory->empty()) return false;
  const DWORD attributes = GetFileAttributesW(directory->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  std::wstring base = *directory;
  if (!IsSeparator(base.back())) base += L'\\';
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    wchar_t unique[64];
    std::swprintf(unique, 64, L".vellumara-probe-%lx-%lx-%x.tmp", GetCurrentProcessId(),
                  GetCurrentThreadId(), attempt);
    FileHandle probe(CreateFileW(SystemPath(base + unique).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                 nullptr));
    if (probe) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

std::optional<Bytes> ReadWholeFile(std::string_view path) {
  const std::optional<std::wstring> name = SystemPathOf(path);
  if (!name || name->empty()) return std::nullopt;
  FileHandle file(CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  Bytes data;
  // Room for the whole file at once: a book need not be copied as it grows.
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    data.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  unsigned char chunk[65536];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    data.insert(data.end(), chunk, chunk + read);
  }
  return data;
}

bool RemoveFile(std::string_view path) {
  const std::optional<std::wstring> name = SystemPathOf(path);
  return name && !name->empty() && DeleteFileW(name->c_str()) != 0;
}

bool EnterRunDirectory() {
  std::optional<std::wstring> directory = Wide(RunDirectory());
  if (!directory || directory->empty()) return false;
  // "C:" alone would mean the drive's current directory, not its root.
  if (directory->back() == L':') *directory += L'\\';
  return SetCurrentDirectoryW(directory->c_str()) != 0;
}

WriteFailure internal::WriteFilePieces(std::string_view path, const PieceSource& source) {
  return WritePieces(path, source);
}

std::size_t FileNameLength(std::string_view utf8Name) {
  if (utf8Name.empty()) return 0;
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8Name.data(),
                                        static_cast<int>(utf8Name.size()), nullptr, 0);
  return units > 0 ? static_cast<std::size_t>(units) : utf8Name.size();
}

std::string internal::SystemPathForm(std::string_view path) {
  const std::optional<std::wstring> form = SystemPathOf(path);
  return form ? Utf8(*form) : std::string(path);
}

std::string ShownPath(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

void internal::SetWriteHookForTests(void (*hook)()) { writeHook = hook; }

void ExitProcessNow(int status) {
  writeMutex.lock();  // never unlocked: the process ends here
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace vellumara
