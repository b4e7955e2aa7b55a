// The program's surroundings: the directory it runs from and whole-file writes.
// Each platform has its own file behind this header.
//
//   Text path = ConcatText(RunDirectory(), "/", name, ".txt");
//   if (!WriteWholeFile(path, {TextToBytes(book)})) ...
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace vellumara {

// RunDirectory: absolute path of the directory holding the running executable,
// without a trailing separator ("/" for an executable in the root on Linux,
// the drive alone, "C:", on Windows), in UTF-8 on Windows. Taken once, on
// first use, from /proc/self/exe or GetModuleFileNameW.
[[nodiscard]] const Text& RunDirectory();

// DocumentsDirectory: the user's documents folder (on Linux the XDG documents
// directory, else ~/Documents when it exists, else the home folder); empty
// when none can be found. Taken once, on first use.
[[nodiscard]] const Text& DocumentsDirectory();

// SettingsDirectory: the user's folder for the program's settings:
// %APPDATA%\Vellumara on Windows, else $XDG_CONFIG_HOME/vellumara, else
// ~/.config/vellumara; empty when none can be named. Looked up at each call;
// the folder need not exist.
[[nodiscard]] Text SettingsDirectory();

// JoinPath: name inside directory, joined by the platform's own separator
// ("/", or "\\" on Windows), as a reader expects to see a path written.
[[nodiscard]] Text JoinPath(std::string_view directory, std::string_view name);

// DirectoryWritable: whether a file can be made in the directory at path.
[[nodiscard]] bool DirectoryWritable(std::string_view path);

// ReadWholeFile: the bytes of the file at path; nullopt when it cannot be
// read (missing, no access).
[[nodiscard]] std::optional<Bytes> ReadWholeFile(std::string_view path);

// RemoveFile: removes the file at path, taken as WriteWholeFile takes it;
// false when there was none or it cannot be removed.
bool RemoveFile(std::string_view path);

// EnterRunDirectory: makes RunDirectory() the process's current directory;
// false when it cannot.
[[nodiscard]] bool EnterRunDirectory();

// WriteWholeFile: replaces the file at `path` with the buffers, in order,
// skipping empty ones. False for an empty path, a missing directory, no access
// or a failed write. The data goes to a temporary file in the same directory
// that is renamed over the target, so the target holds either its old content
// or the whole new content, never a mix; a failed write leaves no temporary
// file behind. `path` is taken as the file system's own bytes on Linux and as
// UTF-8 on Windows (a path that is not UTF-8 names no file there).
[[nodiscard]] bool WriteWholeFile(std::string_view path, std::initializer_list<const Bytes*> data);
[[nodiscard]] bool WriteWholeFile(std::string_view path, const Bytes& data);
// The same for a text's bytes, without first copying them into Bytes.
[[nodiscard]] bool WriteWholeFile(std::string_view path, std::string_view text);

// Why a whole-file write failed.
enum class WriteFailure {
  kNone,   // written
  kInUse,  // another program holds the file open and lets nobody replace it
           // (Windows; after about a second of tries)
  kOther,  // anything else: an empty path, a missing directory, no access...
};

// TryWriteWholeFile: WriteWholeFile of a text that says why it failed;
// WriteFailure::kNone when the file holds text.
[[nodiscard]] WriteFailure TryWriteWholeFile(std::string_view path, std::string_view text);

// PieceSource: a file's content a piece at a time: true with the next piece
// in `piece` (valid until the next call), false once every piece is given.
using PieceSource = std::function<bool(std::string_view& piece)>;

// TryWriteFileFrom: TryWriteWholeFile of the pieces source gives, in order,
// so that a long content need never be in memory whole.
[[nodiscard]] WriteFailure TryWriteFileFrom(std::string_view path, const PieceSource& source);

// FileNameLength: the length of a file name, given in UTF-8, in the units the
// file system counts toward its limit of kMaxFileNameLength per name: bytes on
// Linux, UTF-16 units on Windows.
[[nodiscard]] std::size_t FileNameLength(std::string_view utf8Name);
inline constexpr std::size_t kMaxFileNameLength = 255;

// ShownPath: path as the reader is shown it, with the platform's own
// separator throughout: "\" on Windows, where "/" separates too and the
// program joins its paths with it; the path as it is elsewhere.
[[nodiscard]] std::string ShownPath(std::string_view path);

// ExitProcessNow: ends the process with `status` at once, without running
// destructors of other threads' objects. Waits for a WriteWholeFile in
// progress to finish first, so no temporary file is left behind.
[[noreturn]] void ExitProcessNow(int status);

namespace internal {

// SetWriteHookForTests: hook runs inside every later WriteWholeFile, once the
// data is in the temporary file and before it replaces the target, with the
// lock ExitProcessNow waits for held; nullptr for none. Lets a test end the
// program in the middle of a write.
void SetWriteHookForTests(void (*hook)());

// WriteFilePieces: the platform's whole-file write behind WriteWholeFile: the
// pieces of source one after the other, empty ones included as nothing.
[[nodiscard]] WriteFailure WriteFilePieces(std::string_view path, const PieceSource& source);

// SystemPathForm: path as the platform's file calls are given it. On Windows
// a path too long for the plain form becomes absolute, with "\" throughout,
// behind the "\\?\" prefix ("\\?\UNC\" for a network share), which lifts the
// limit of MAX_PATH; a shorter one, and every path elsewhere, is passed as it
// is. Lets a test see the form a system without that limit would not show.
[[nodiscard]] std::string SystemPathForm(std::string_view path);

}  // namespace internal

}  // namespace vellumara
