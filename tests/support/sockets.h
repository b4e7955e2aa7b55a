// The few socket calls the loopback servers make, one file per platform
// (sockets_posix.cpp, sockets_winsock.cpp), so the servers themselves are the
// same code everywhere.
//
//   int port = 0;
//   int listener = sockets::ListenOnLoopback(port);
//   if (sockets::WaitReadable(listener, 20)) { int fd = sockets::Accept(listener); ... }
//
// A socket is an int: a file descriptor, or on Windows a SOCKET, whose value
// the system keeps within 32 bits. -1 is no socket. Tests only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumara::test::sockets {

// ListenOnLoopback: a socket listening on 127.0.0.1 at a free port, which goes
// into port; -1 when there is none.
[[nodiscard]] int ListenOnLoopback(int& port);
// BindOnLoopback: a socket bound to a free port on 127.0.0.1 that never
// listens, so every connection to it is refused; -1 when there is none.
[[nodiscard]] int BindOnLoopback(int& port);
// Accept: the next connection on listener; -1 when none could be taken.
[[nodiscard]] int Accept(int listener);

// WaitReadable / WaitWritable: true once fd can be read (bytes, the end or an
// error is waiting) or written, false after timeoutMs.
[[nodiscard]] bool WaitReadable(int fd, int timeoutMs);
[[nodiscard]] bool WaitWritable(int fd, int timeoutMs);

// Receive: up to size bytes into buffer; 0 at the end, -1 on an error.
[[nodiscard]] long Receive(int fd, char* buffer, std::size_t size);
// Peek: up to size waiting bytes into buffer, left waiting; as Receive.
[[nodiscard]] long Peek(int fd, char* buffer, std::size_t size);
// Send: writes what it can of data, never raising a signal; -1 on an error.
[[nodiscard]] long Send(int fd, const char* data, std::size_t size);

// LocalAddress / PeerAddress: the address of either end; false when unknown.
bool LocalAddress(int fd, std::string& ip, int& port);
bool PeerAddress(int fd, std::string& ip, int& port);

// WaitUntilSent: waits up to timeoutMs until the peer has taken every byte
// sent on fd (where the system tells; elsewhere it returns at once).
void WaitUntilSent(int fd, int timeoutMs);
// AbortOnClose: makes the Close that follows abort the connection (TCP RST).
void AbortOnClose(int fd);
// ShutdownBoth: ends both directions, so the peer sees the end at once.
void ShutdownBoth(int fd);
void Close(int fd);

}  // namespace vellumara::test::sockets
