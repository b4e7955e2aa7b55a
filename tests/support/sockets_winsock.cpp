// The loopback servers' socket calls over Winsock. Winsock is started once,
// before the first call, and left running until the process ends.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>

#include "support/sockets.h"

namespace vellumara::test::sockets {

namespace {

// A function-local static's initialiser runs only once, even when threads call at the same time;
// it asks for Winsock 2.2.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) std::abort();  // no test can run without it
    return true;
  }();
  (void)started;
}

// Widens the int back to a SOCKET; this holds as long as the system keeps socket values within 32
// bits.
SOCKET S(int fd) { return static_cast<SOCKET>(fd); }

// INVALID_SOCKET becomes -1, the shared code's sign of no socket; every other value is narrowed to
// int.
int Fd(SOCKET s) { return s == INVALID_SOCKET ? -1 : static_cast<int>(s); }

// WSAPoll on the one socket; a timeout (0) and SOCKET_ERROR both give false.
bool Poll(int fd, short events, int timeoutMs) {
  WSAPOLLFD p{S(fd), events, 0};
  return WSAPoll(&p, 1, timeoutMs) > 0;
}

bool AddressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_in addr{};
  int length = sizeof addr;
  const int rc = peer ? ::getpeername(S(fd), reinterpret_cast<sockaddr*>(&addr), &length)
                      : ::getsockname(S(fd), reinterpret_cast<sockaddr*>(&addr), &length);
  if (rc != 0) return false;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(addr.sin_port);
  return true;
}

}  // namespace

// Every entry that makes a socket calls StartWinsock first, because no Winsock call works before
// WSAStartup. No exclusive use is set here, since this socket never listens and refuses every
// connection.
int BindOnLoopback(int& port) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string ip;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      !AddressOf(Fd(s), false, ip, port)) {
    ::closesocket(s);
    return -1;
  }
  return Fd(s);
}

// Port 0 lets the system pick the port, and AddressOf reads it back; a failed bind, listen or
// lookup closes the socket and returns -1.
int ListenOnLoopback(int& port) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  // Windows lets a second socket take a port with SO_REUSEADDR; exclusive use
  // keeps every server on a port of its own.
  const BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  std::string ip;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 16) != 0 ||
      !AddressOf(Fd(s), false, ip, port)) {
    ::closesocket(s);
    return -1;
  }
  return Fd(s);
}

int Accept(int listener) { return Fd(::accept(S(listener), nullptr, nullptr)); }

// WSAPoll is given the normal-data flags POLLRDNORM and POLLWRNORM.
bool WaitReadable(int fd, int timeoutMs) { return Poll(fd, POLLRDNORM, timeoutMs); }
bool WaitWritable(int fd, int timeoutMs) { return Poll(fd, POLLWRNORM, timeoutMs); }

// size is cast to int, the type recv takes, and SOCKET_ERROR maps to -1, so callers see the POSIX
// convention.
long Receive(int fd, char* buffer, std::size_t size) {
  const int n = ::recv(S(fd), buffer, static_cast<int>(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long Peek(int fd, char* buffer, std::size_t size) {
  const int n = ::recv(S(fd), buffer, static_cast<int>(size), MSG_PEEK);
  return n == SOCKET_ERROR ? -1 : n;
}

// No flag is passed: Winsock raises no signal when the peer has closed, so MSG_NOSIGNAL has no
// counterpart here.
long Send(int fd, const char* data, std::size_t size) {
  const int n = ::send(S(fd), data, static_cast<int>(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool LocalAddress(int fd, std::string& ip, int& port) { return AddressOf(fd, false, ip, port); }
bool PeerAddress(int fd, std::string& ip, int& port) { return AddressOf(fd, true, ip, port); }

void WaitUntilSent(int, int) {
  // Winsock does not tell how much a socket still has to send.
}

void AbortOnClose(int fd) {
  const linger abort{1, 0};
  ::setsockopt(S(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

void ShutdownBoth(int fd) { ::shutdown(S(fd), SD_BOTH); }

void Close(int fd) { ::closesocket(S(fd)); }

}  // namespace vellumara::test::sockets
