// The loopback servers' socket calls over POSIX sockets.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/sockets.h"

namespace vellumara::test::sockets {

namespace {

// Polls the one socket; a timeout (0) and a failed poll (-1) both give false, while POLLERR or
// POLLHUP, which poll reports even when not asked for, count as ready.
bool Poll(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// IPv4 only: the address fills a sockaddr_in and becomes dotted text through inet_ntop, and the
// port is turned from network to host byte order.
bool AddressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  if (rc != 0) return false;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(addr.sin_port);
  return true;
}

}  // namespace

// Port 0 lets the system pick a free port, which getsockname reads back afterwards; any failed
// step closes the socket, so no descriptor is left open.
int ListenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  std::string ip;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      !AddressOf(fd, false, ip, port)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Binding without listen keeps the port taken while refusing connections. sin_port is still 0 from
// the value initialisation, so the system picks the port.
int BindOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string ip;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      !AddressOf(fd, false, ip, port)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int Accept(int listener) {
  const int fd = ::accept(listener, nullptr, nullptr);
  return fd < 0 ? -1 : fd;
}

bool WaitReadable(int fd, int timeoutMs) { return Poll(fd, POLLIN, timeoutMs); }
bool WaitWritable(int fd, int timeoutMs) { return Poll(fd, POLLOUT, timeoutMs); }

long Receive(int fd, char* buffer, std::size_t size) { return ::recv(fd, buffer, size, 0); }

long Peek(int fd, char* buffer, std::size_t size) { return ::recv(fd, buffer, size, MSG_PEEK); }

// MSG_NOSIGNAL makes a send to a peer that has gone fail with -1 instead of raising SIGPIPE, which
// would end the test process.
long Send(int fd, const char* data, std::size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL);
}

bool LocalAddress(int fd, std::string& ip, int& port) { return AddressOf(fd, false, ip, port); }
bool PeerAddress(int fd, std::string& ip, int& port) { return AddressOf(fd, true, ip, port); }

// SIOCOUTQ gives the bytes still in the send queue and is checked once per millisecond. With
// timeoutMs 200 that is at most 200 checks, and a failing ioctl ends the wait at once.
void WaitUntilSent(int fd, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; ++waited) {
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void AbortOnClose(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void ShutdownBoth(int fd) { ::shutdown(fd, SHUT_RDWR); }

void Close(int fd) { ::close(fd); }

}  // namespace vellumara::test::sockets
