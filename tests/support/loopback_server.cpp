/*
 * Implements the recording HTTP server, parsing of its records, a scripted raw-socket server and a
 * bound port that never listens. LoopbackServer subclasses httplib::Server with its own keep-alive
 * loop that reads through a RecordingStream, which copies every byte it hands the parser. A
 * thread_local Connection lets the pre- and post-routing handlers, running on the same pool
 * thread, reach that stream, so each request's raw bytes are split into header block and body and
 * stored under the mutex. RawServer runs an accept thread that starts one worker per connection;
 * the worker reads only the request head, then hands the socket to the test's script.
 */
#include "support/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/sockets.h"

namespace vellumara::test {

namespace {

// The wait for a single read or write to become possible; past it Fill returns -1 and the request
// fails instead of hanging.
constexpr int kIoTimeoutMs = 5000;
// Slice for idle and accept polling, so a stop flag is seen within about 20 ms.
constexpr int kPollStepMs = 20;

// Compares lengths first, then letters case-insensitively; the unsigned char cast keeps tolower
// defined for bytes above 127. "content-length" matches "Content-Length".
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A socket stream that keeps a copy of every byte it hands to the server, so
// that a request can be recorded exactly as it came.
class RecordingStream final : public httplib::Stream {
 public:
  explicit RecordingStream(int fd) : fd_(fd) {}

  // Bytes already buffered count as readable without touching the socket.
  bool is_readable() const override {
    return pos_ < buffer_.size() || sockets::WaitReadable(fd_, kIoTimeoutMs);
  }
  bool is_writable() const override { return sockets::WaitWritable(fd_, kIoTimeoutMs); }

  // Refills only once the buffer is used up and returns at most what is buffered, so a larger
  // request gets a short read. Only bytes actually handed out go into record_, so pipelined bytes
  // of the next request stay out of this one's record.
  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == buffer_.size()) {
      // Passes on 0 (peer closed) or -1 (timeout or error) unchanged.
      const ssize_t filled = Fill();
      if (filled <= 0) return filled;
    }
    const std::size_t n = std::min(size, buffer_.size() - pos_);
    std::memcpy(ptr, buffer_.data() + pos_, n);
    record_.append(ptr, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return sockets::Send(fd_, ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockets::PeerAddress(fd_, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockets::LocalAddress(fd_, ip, port);
  }
  socket_t socket() const override { return static_cast<socket_t>(fd_); }

  // WaitForRequest: true once bytes (or the end) are waiting; false when the
  // connection stayed idle for idleMs or the server stops.
  bool WaitForRequest(int idleMs, const std::function<bool()>& running) {
    if (pos_ < buffer_.size()) return true;
    for (int waited = 0; waited < idleMs && running(); waited += kPollStepMs) {
      if (sockets::WaitReadable(fd_, kPollStepMs)) return true;
    }
    return false;
  }
  // Bytes still buffered from an earlier read are kept; only the record restarts.
  void BeginRequest() { record_.clear(); }
  std::string TakeRecord() { return std::exchange(record_, std::string()); }

 private:
  // On 0 or error the buffer is emptied, so pos_ == size still holds and the next read tries to
  // refill again.
  ssize_t Fill() {
    if (!sockets::WaitReadable(fd_, kIoTimeoutMs)) return -1;
    buffer_.resize(4096);
    const ssize_t n = sockets::Receive(fd_, buffer_.data(), buffer_.size());
    buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    pos_ = 0;
    return n;
  }

  int fd_;
  // buffer_ holds the last chunk received, pos_ the next byte to hand out, record_ what was handed
  // out since BeginRequest.
  std::string buffer_;
  std::size_t pos_ = 0;
  std::string record_;
};

// The connection the calling server thread is serving.
struct Connection {
  RecordingStream* stream = nullptr;
  int id = 0;
  int remotePort = 0;
};
// Set only while process_and_close_socket runs on this thread; elsewhere null, and Record then
// does nothing.
thread_local Connection* tConnection = nullptr;

}  // namespace

class LoopbackServer::Impl {
 public:
  class Server final : public httplib::Server {
   public:
    explicit Server(Impl& owner) : owner_(owner) {}

   private:
    // Our own keep-alive loop over a recording stream, with no cap on the
    // requests per connection, so a client's connection reuse shows.
    bool process_and_close_socket(socket_t sock) override {
      const int fd = static_cast<int>(sock);
      RecordingStream stream(fd);
      Connection connection;
      connection.stream = &stream;
      // The id comes from a shared counter under the mutex, so connections are numbered 1, 2, ...
      // in the order they reach this point.
      connection.id = owner_.NewConnection();
      std::string ip;
      stream.get_remote_ip_and_port(ip, connection.remotePort);
      // Cleared again before the stack-held connection and stream go away.
      tConnection = &connection;
      bool ok = true;
      while (stream.WaitForRequest(owner_.idleSeconds * 1000,
                                   [this] { return !owner_.stopping.load(); })) {
        stream.BeginRequest();
        bool closed = false;
        // A failed request or one that ends the connection leaves the loop; otherwise the same
        // socket waits for the next request.
        ok = process_request(stream, false, closed, nullptr);
        if (!ok || closed) break;
      }
      tConnection = nullptr;
      sockets::ShutdownBoth(fd);
      sockets::Close(fd);
      return ok;
    }

    Impl& owner_;
  };

  int NewConnection() {
    std::lock_guard<std::mutex> lock(mutex);
    return ++connections;
  }

  // raw holds every byte read for this request, including a body the pre-routing handler drained.
  // For "GET / HTTP/1.1\r\nA: b\r\n\r\nxy", end is 20, the header block is the first 22 bytes
  // (last CR LF kept) and the body is "xy".
  void Record(const httplib::Request& req) {
    if (tConnection == nullptr) return;
    const std::string raw = tConnection->stream->TakeRecord();
    RecordedRequest record;
    record.method = req.method;
    record.target = req.target;
    const std::size_t end = raw.find("\r\n\r\n");
    // No blank line seen: everything is header block and the body stays empty.
    if (end == std::string::npos) {
      record.headerBlock = raw;
    } else {
      record.headerBlock = raw.substr(0, end + 2);
      record.body = raw.substr(end + 4);
    }
    record.connection = tConnection->id;
    record.remotePort = tConnection->remotePort;
    std::lock_guard<std::mutex> lock(mutex);
    records.push_back(std::move(record));
  }

  Server server{*this};
  std::thread thread;
  int port = 0;
  int idleSeconds = 5;
  // set before stopping: the server counts as running until its threads end
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<RecordedRequest> records;
  int connections = 0;
};

// Starts after the request line's CR LF and takes each line up to the next CR LF. For "GET /
// HTTP/1.1\r\nA: b\r\n" it yields {"A: b"}; a block with no CR LF yields none.
std::vector<std::string> RecordedRequest::HeaderLines() const {
  std::vector<std::string> lines;
  std::size_t begin = headerBlock.find("\r\n");
  while (begin != std::string::npos) {
    begin += 2;
    const std::size_t end = headerBlock.find("\r\n", begin);
    if (end == std::string::npos) break;
    lines.push_back(headerBlock.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& line : HeaderLines()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !SameName(std::string_view(line).substr(0, colon), name)) {
      continue;
    }
    const std::size_t value = line.find_first_not_of(' ', colon + 1);
    return value == std::string::npos ? std::string() : line.substr(value);
  }
  return {};
}

// Repeated lines each count: two Cookie lines give 2.
int RecordedRequest::HeaderCount(std::string_view name) const {
  int count = 0;
  for (const std::string& line : HeaderLines()) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && SameName(std::string_view(line).substr(0, colon), name)) {
      ++count;
    }
  }
  return count;
}

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {}

// Runs only if Start launched the thread. stopping is set before stop() so keep-alive loops in
// WaitForRequest end within a poll step and the join can return.
LoopbackServer::~LoopbackServer() {
  if (impl_->thread.joinable()) {
    impl_->stopping = true;
    impl_->server.stop();
    impl_->thread.join();
  }
}

httplib::Server& LoopbackServer::Routes() { return impl_->server; }

void LoopbackServer::Start(int idleSeconds) {
  Impl& impl = *impl_;
  impl.idleSeconds = idleSeconds;
  // kept-alive connections each hold a thread, so have plenty
  impl.server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  impl.server.set_tcp_nodelay(true);
  // Returning Unhandled lets routing go on to the route's handler.
  impl.server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    // the server reads bodies of these methods itself; for the others (HEAD
    // above all) read it here, or it would be taken for the next request
    const bool readsBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                           req.method == "DELETE" || req.method == "PRI";
    if (!readsBody && tConnection != nullptr && req.has_header("Content-Length")) {
      // Drains through the recording stream, so the bytes land in the record; a read of 0 or less
      // ends the drain early.
      auto left = req.get_header_value<uint64_t>("Content-Length");
      char buffer[4096];
      while (left > 0) {
        const ssize_t n =
            tConnection->stream->read(buffer, std::min<uint64_t>(left, sizeof buffer));
        if (n <= 0) break;
        left -= static_cast<uint64_t>(n);
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Runs after the route handler, so the record includes everything it read.
  impl.server.set_post_routing_handler(
      [&impl](const httplib::Request& req, httplib::Response&) { impl.Record(req); });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  // A port of zero or less means binding failed.
  if (impl.port <= 0) throw std::runtime_error("loopback server: no port to bind");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // Waits up to about 5000 × 1 ms for is_running and returns even if it never turned true.
  for (int i = 0; i < 5000 && !impl.server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int LoopbackServer::Port() const { return impl_->port; }

std::string LoopbackServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->records;
}

RecordedRequest LoopbackServer::LastRequest() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->records.empty() ? RecordedRequest{} : impl_->records.back();
}

int LoopbackServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections;
}

void LoopbackServer::ClearRecords() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->records.clear();
}

// --- RawServer ------------------------------------------------------------------

RawServer::RawServer(Script script) : script_(std::move(script)) {
  listenFd_ = sockets::ListenOnLoopback(port_);
  if (listenFd_ < 0) throw std::runtime_error("raw server: cannot listen");
  // The listening socket exists before the accept thread starts reading listenFd_.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

RawServer::~RawServer() {
  // Set first so the accept loop and every worker's poll end; the acceptor is joined before the
  // workers are taken, so none is added after the swap, and the joins happen outside the lock.
  stopping_ = true;
  acceptor_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> lock(workersMutex_);
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.thread.join();
  sockets::Close(listenFd_);
}

std::string RawServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawServer::AcceptLoop() {
  while (!stopping_) {
    JoinFinished();
    if (!sockets::WaitReadable(listenFd_, kPollStepMs)) continue;
    const int fd = sockets::Accept(listenFd_);
    if (fd < 0) continue;
    ++connections_;
    // The flag lives on the heap under a unique_ptr, so its address stays fixed while workers_
    // grows and moves its elements.
    auto done = std::make_unique<std::atomic<bool>>(false);
    std::atomic<bool>* const finished = done.get();  // outlives the thread: joined before it goes
    std::lock_guard<std::mutex> lock(workersMutex_);
    workers_.push_back({std::thread([this, fd, finished] {
                          Serve(fd);
                          *finished = true;
                        }),
                        std::move(done)});
  }
}

void RawServer::JoinFinished() {
  std::lock_guard<std::mutex> lock(workersMutex_);
  for (auto it = workers_.begin(); it != workers_.end();) {
    // The flag is set as a worker's last step, so this join waits at most for the thread to exit.
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void RawServer::Serve(int fd) {
  std::string head;
  char buffer[4096];
  // Only the head is taken, up to its blank line, so that the script reads
  // whatever follows; a look at what waits first keeps it to a few calls.
  while (!stopping_ && head.find("\r\n\r\n") == std::string::npos) {
    if (!sockets::WaitReadable(fd, kPollStepMs)) continue;
    const long seen = sockets::Peek(fd, buffer, sizeof buffer);
    if (seen <= 0) break;
    const std::string joined = head + std::string(buffer, static_cast<std::size_t>(seen));
    const std::size_t end = joined.find("\r\n\r\n", head.size() < 3 ? 0 : head.size() - 3);
    const std::size_t wanted =
        end == std::string::npos ? static_cast<std::size_t>(seen) : end + 4 - head.size();
    const long n = sockets::Receive(fd, buffer, wanted);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // If the server is stopping the script is skipped; the socket is closed either way.
  if (!stopping_) script_(*this, fd, head);
  sockets::Close(fd);
}

bool RawServer::SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // Partial sends are resumed from where they stopped; 0 or an error returns false.
    const long n = sockets::Send(fd, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void RawServer::WaitForClose(int fd) const {
  char buffer[1024];
  while (!stopping_) {
    if (!sockets::WaitReadable(fd, kPollStepMs)) continue;
    // Received bytes are thrown away; only 0 or an error counts as the close.
    if (sockets::Receive(fd, buffer, sizeof buffer) <= 0) return;
  }
}

void RawServer::Reset(int fd) {
  // let what was sent arrive before the reset throws it away
  sockets::WaitUntilSent(fd, kIoTimeoutMs);
  sockets::AbortOnClose(fd);
}

ClosedPort::ClosedPort() {
  // A bound socket that never listens, so connection attempts to the port are refused.
  fd_ = sockets::BindOnLoopback(port_);
  if (fd_ < 0) throw std::runtime_error("closed port: no socket");
}

ClosedPort::~ClosedPort() { sockets::Close(fd_); }

std::string ClosedPort::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace vellumara::test
