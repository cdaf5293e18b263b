// Links over TCP with standalone Asio. Every operation is asynchronous on the link's own
// io_context, which only Poll runs, so nothing here blocks the network thread except a closing
// flush, bounded by kFlushTime. The server's side does no work per connection at a poll or a wait
// beyond the connections that had something: the streams whose read completed are read again, the
// ones that failed are dropped, and the thread waits on one epoll set of all its sockets rather
// than on each of them.

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <asio.hpp>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/core/log_sink.h"
#include "platform/net/frame_codec.h"
#include "platform/net/links.h"

namespace Platform::Net {

namespace {

constexpr std::chrono::milliseconds kFlushTime{200};

// What the server's streams tell their owner: which to read again and which failed, and the
// epoll set (level-triggered) their sockets are in.
struct StreamBook {
    std::vector<std::uint32_t> reread;
    std::vector<std::uint32_t> failed;
    int epoll = -1;

    void Watch(int fd, int op, bool writing) const {
        epoll_event event{};
        event.events =
            static_cast<std::uint32_t>(EPOLLIN) | (writing ? static_cast<std::uint32_t>(EPOLLOUT) : 0U);
        event.data.fd = fd;
        epoll_ctl(epoll, op, fd, &event);
    }
};

// One TCP connection: length-prefixed frames in and out.
class TcpStream : public std::enable_shared_from_this<TcpStream> {
  public:
    // `book` only on a server.
    TcpStream(asio::ip::tcp::socket socket, std::uint32_t id, const LinkSettings& settings,
              std::vector<LinkEvent>*& events, StreamBook* book)
        : socket_(std::move(socket)),
          id_(id),
          maxFrameBytes_(settings.maxFrameBytes),
          maxUnsentBytes_(settings.maxUnsentBytes),
          framer_(settings.maxFrameBytes),
          events_(events),
          book_(book) {}

    // With `direct`, the owner reads the socket itself at each poll (ReadNow) instead of waiting
    // for the reactor: one system call per poll for a client's single connection, where the
    // reactor would add its own before each read.
    void Start(bool direct) {
        socket_.set_option(asio::ip::tcp::no_delay(true));
        socket_.non_blocking(true);
        direct_ = direct;
        if (book_ != nullptr) {
            book_->Watch(socket_.native_handle(), EPOLL_CTL_ADD, false);
        }
        if (!direct_) {
            Read();
        }
    }

    void ReadNow() {
        while (open_) {
            asio::error_code error;
            const std::size_t n = socket_.read_some(asio::buffer(buffer_), error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                return;
            }
            if (!Take(error, n) || n < buffer_.size()) {
                return;
            }
        }
    }

    bool Send(Bytes body) {
        if (!open_ || body.empty() || body.size() > maxFrameBytes_) {
            return false;
        }
        Bytes frame = StreamFramer::Prefix(body);
        if (unsent_ + frame.size() > maxUnsentBytes_) {
            LogOutput::Write(LogLevel::Warning,
                             "A connection that does not take what is sent to it ended with " +
                                 std::to_string(unsent_) + " bytes unsent");
            Fail(StatusCode::SendError);
            return false;
        }
        if (writes_.empty()) {
            // Written at once when the socket takes it all, so no completion waits for a poll; what
            // is left (or an error, which the poll reports) goes the asynchronous way.
            asio::error_code error;
            const std::size_t written = socket_.write_some(asio::buffer(frame), error);
            if (!error && written == frame.size()) {
                return true;
            }
            frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(error ? 0 : written));
        }
        unsent_ += frame.size();
        writes_.push_back(std::move(frame));
        if (writes_.size() == 1) {
            WatchWrites(true);
            Write();
        }
        return true;
    }

    // Reads again unless a read is under way. The owner calls it before each poll rather than the
    // read's handler at once: a new read first tries the socket, which is empty right after a
    // read, and that system call would come before the answer to what was just read.
    void Rearm() {
        if (open_ && !reading_ && !direct_) {
            Read();
        }
    }

    bool Writing() const { return open_ && !writes_.empty(); }
    bool Open() const { return open_; }
    WaitHandle Handle() { return {.fd = socket_.native_handle(), .write = Writing()}; }

    // Silent: the owner asked for it and reports it itself.
    void Close() {
        if (!open_) {
            return;
        }
        open_ = false;
        writes_.clear();
        unsent_ = 0;
        if (book_ != nullptr) {
            // Before the close, whose descriptor number a new connection may take at once.
            book_->Watch(socket_.native_handle(), EPOLL_CTL_DEL, false);
        }
        asio::error_code ignored;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

  private:
    void Read() {
        reading_ = true;
        socket_.async_read_some(asio::buffer(buffer_),
                                [self = shared_from_this()](asio::error_code error, std::size_t n) {
                                    self->reading_ = false;
                                    if (self->open_ && self->Take(error, n) && self->book_ != nullptr) {
                                        self->book_->reread.push_back(self->id_);
                                    }
                                });
    }

    // What one read brought; false when it ended the stream.
    bool Take(asio::error_code error, std::size_t n) {
        if (error) {
            Fail(error == asio::error::eof ? StatusCode::DisconnectedByServer : StatusCode::ReceiveException);
            return false;
        }
        try {
            framer_.Feed(std::span(buffer_.data(), n));
            while (auto body = framer_.Next()) {
                Emit({.type = LinkEvent::Type::Frame, .link = id_, .body = std::move(*body)});
            }
        } catch (const FrameError&) {
            Fail(StatusCode::ReceiveException);
            return false;
        }
        return true;
    }

    void Write() {
        asio::async_write(socket_, asio::buffer(writes_.front()),
                          [self = shared_from_this()](asio::error_code error, std::size_t) {
                              if (!self->open_) {
                                  return;
                              }
                              if (error) {
                                  self->Fail(StatusCode::SendError);
                                  return;
                              }
                              self->unsent_ -= self->writes_.front().size();
                              self->writes_.pop_front();
                              if (!self->writes_.empty()) {
                                  self->Write();
                              } else {
                                  self->WatchWrites(false);
                              }
                          });
    }

    void Fail(StatusCode status) {
        Close();
        if (book_ != nullptr) {
            book_->failed.push_back(id_);
        }
        Emit({.type = LinkEvent::Type::Closed, .link = id_, .status = status});
    }

    // A server waits for a socket to take more only while a write is pending.
    void WatchWrites(bool writing) {
        if (book_ != nullptr) {
            book_->Watch(socket_.native_handle(), EPOLL_CTL_MOD, writing);
        }
    }

    void Emit(LinkEvent event) {
        if (events_ != nullptr) {
            events_->push_back(std::move(event));
        }
    }

    asio::ip::tcp::socket socket_;
    std::uint32_t id_;
    std::size_t maxFrameBytes_;
    std::size_t maxUnsentBytes_;
    StreamFramer framer_;
    // The poll's output while a poll runs; handlers only run inside Poll or a flush.
    std::vector<LinkEvent>*& events_;
    StreamBook* book_;
    std::array<std::uint8_t, 16 * 1024> buffer_{};
    std::deque<Bytes> writes_;
    std::size_t unsent_ = 0;
    bool open_ = true;
    bool reading_ = false;
    bool direct_ = false;
};

void RunUntil(asio::io_context& io, const auto& done) {
    const auto deadline = std::chrono::steady_clock::now() + kFlushTime;
    io.restart();
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        io.run_one_for(deadline - std::chrono::steady_clock::now());
    }
}

class TcpClientLink final : public ClientLink {
  public:
    explicit TcpClientLink(const LinkSettings& settings) : settings_(settings) {}
    ~TcpClientLink() override { Close(false); }

    void Connect(const std::string& host, std::uint16_t port) override {
        asio::error_code notNumeric;
        const asio::ip::address address = asio::ip::make_address(host, notNumeric);
        if (!notNumeric) {
            // No resolver thread, whose answer no socket wait would notice.
            socket_.async_connect({address, port}, [this](asio::error_code error) { OnConnected(error); });
            return;
        }
        resolver_.async_resolve(
            host, std::to_string(port),
            [this](asio::error_code error, asio::ip::tcp::resolver::results_type results) {
                if (error) {
                    Emit({.type = LinkEvent::Type::Closed, .status = StatusCode::ConnectFailed});
                    return;
                }
                asio::async_connect(socket_, results, [this](asio::error_code connectError, const auto&) {
                    OnConnected(connectError);
                });
            });
    }

    bool Send(Bytes body) override {
        if (!stream_) {
            return false;
        }
        // A send that ends the connection reports it at the next poll.
        std::vector<LinkEvent>* const previous = events_;
        if (events_ == nullptr) {
            events_ = &deferred_;
        }
        const bool sent = stream_->Send(std::move(body));
        events_ = previous;
        return sent;
    }

    void Close(bool flush) override {
        if (flush && stream_) {
            std::vector<LinkEvent> ignored;
            events_ = &ignored;
            RunUntil(io_, [&] { return !stream_->Writing(); });
            events_ = nullptr;
        }
        if (stream_) {
            stream_->Close();
        }
        asio::error_code ignored;
        socket_.close(ignored);
        resolver_.cancel();
    }

    void Poll(std::vector<LinkEvent>& out) override {
        std::move(deferred_.begin(), deferred_.end(), std::back_inserter(out));
        deferred_.clear();
        events_ = &out;
        if (stream_) {
            stream_->ReadNow();
        }
        io_.restart();
        io_.poll();
        events_ = nullptr;
    }

    // Writes start as they are queued.
    void Flush() override {}

    void WaitHandles(std::vector<WaitHandle>& out) override {
        if (stream_) {
            if (stream_->Open()) {
                out.push_back(stream_->Handle());
            }
        } else if (socket_.is_open()) {
            out.push_back({.fd = socket_.native_handle(), .write = true});
        }
    }

  private:
    void OnConnected(asio::error_code error) {
        if (error) {
            Emit({.type = LinkEvent::Type::Closed,
                  .status = error == asio::error::connection_refused ? StatusCode::ConnectRefused
                                                                     : StatusCode::ConnectFailed});
            return;
        }
        stream_ = std::make_shared<TcpStream>(std::move(socket_), 0, settings_, events_, nullptr);
        stream_->Start(true);
        Emit({.type = LinkEvent::Type::Connected});
    }

    void Emit(LinkEvent event) {
        if (events_ != nullptr) {
            events_->push_back(std::move(event));
        }
    }

    LinkSettings settings_;
    asio::io_context io_;
    asio::ip::tcp::resolver resolver_{io_};
    asio::ip::tcp::socket socket_{io_};
    std::shared_ptr<TcpStream> stream_;
    std::vector<LinkEvent>* events_ = nullptr;
    std::vector<LinkEvent> deferred_;
};

class TcpServerLinks final : public ServerLinks {
  public:
    explicit TcpServerLinks(const LinkSettings& settings) : settings_(settings) {
        book_.epoll = epoll_create1(EPOLL_CLOEXEC);
        if (book_.epoll < 0) {
            throw std::runtime_error("Could not make the server's wait set");
        }
    }
    ~TcpServerLinks() override {
        for (auto& [id, stream] : streams_) {
            stream->Close();
        }
        asio::error_code ignored;
        acceptor_.close(ignored);
        close(book_.epoll);
    }

    std::uint16_t Listen(const std::string& address, std::uint16_t port) override {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        book_.Watch(acceptor_.native_handle(), EPOLL_CTL_ADD, false);
        Accept();
        return acceptor_.local_endpoint().port();
    }

    bool Send(std::uint32_t link, Bytes body) override {
        const auto found = streams_.find(link);
        if (found == streams_.end()) {
            return false;
        }
        // A send that ends its connection reports it at the next poll.
        std::vector<LinkEvent>* const previous = events_;
        if (events_ == nullptr) {
            events_ = &deferred_;
        }
        const bool sent = found->second->Send(std::move(body));
        events_ = previous;
        return sent;
    }

    void Close(std::uint32_t link, bool flush) override {
        const auto found = streams_.find(link);
        if (found == streams_.end()) {
            return;
        }
        if (flush) {
            // What the other connections do meanwhile is handed out by the next poll.
            events_ = &deferred_;
            RunUntil(io_, [&] { return !found->second->Writing(); });
            events_ = nullptr;
        }
        found->second->Close();
        streams_.erase(found);
    }

    void Poll(std::vector<LinkEvent>& out) override {
        std::move(deferred_.begin(), deferred_.end(), std::back_inserter(out));
        deferred_.clear();
        events_ = &out;
        if (acceptResting_ && std::chrono::steady_clock::now() >= acceptResumes_) {
            acceptResting_ = false;
            book_.Watch(acceptor_.native_handle(), EPOLL_CTL_ADD, false);
            Accept();
        }
        for (const std::uint32_t id : std::exchange(book_.reread, {})) {
            if (const auto found = streams_.find(id); found != streams_.end()) {
                found->second->Rearm();
            }
        }
        io_.restart();
        io_.poll();
        events_ = nullptr;
        for (const std::uint32_t id : std::exchange(book_.failed, {})) {
            if (const auto found = streams_.find(id); found != streams_.end() && !found->second->Open()) {
                streams_.erase(found);
            }
        }
    }

    void Flush() override {}

    void WaitHandles(std::vector<WaitHandle>& out) override { out.push_back({.fd = book_.epoll}); }

  private:
    void Accept() {
        acceptor_.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
            if (error) {
                if (error != asio::error::operation_aborted) {
                    Rest(error);
                }
                return;
            }
            const std::uint32_t id = nextId_++;
            asio::error_code unknown;
            const asio::ip::tcp::endpoint remote = socket.remote_endpoint(unknown);
            std::string from = unknown ? std::string() : remote.address().to_string();
            auto stream = std::make_shared<TcpStream>(std::move(socket), id, settings_, events_, &book_);
            stream->Start(false);
            streams_.emplace(id, std::move(stream));
            if (events_ != nullptr) {
                events_->push_back({.type = LinkEvent::Type::Connected, .link = id, .from = std::move(from)});
            }
            Accept();
        });
    }

    // An accept that failed would fail again at once (out of descriptors above all), inside the
    // same poll, and the listening socket stays ready for the wait: it leaves the wait set for a
    // while instead.
    void Rest(const asio::error_code& error) {
        acceptResting_ = true;
        acceptResumes_ = std::chrono::steady_clock::now() + settings_.acceptBackoff;
        book_.Watch(acceptor_.native_handle(), EPOLL_CTL_DEL, false);
        LogOutput::Write(LogLevel::Warning, "The server could not accept a connection (" + error.message() +
                                                "); it tries again shortly");
    }

    LinkSettings settings_;
    bool acceptResting_ = false;
    std::chrono::steady_clock::time_point acceptResumes_{};
    // Before the context, whose pending handlers hold streams that point at it.
    StreamBook book_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    std::map<std::uint32_t, std::shared_ptr<TcpStream>> streams_;
    std::uint32_t nextId_ = 1;
    std::vector<LinkEvent>* events_ = nullptr;
    std::vector<LinkEvent> deferred_;
};

}  // namespace

std::unique_ptr<ClientLink> MakeTcpClientLink(const LinkSettings& settings) {
    return std::make_unique<TcpClientLink>(settings);
}

std::unique_ptr<ServerLinks> MakeTcpServerLinks(const LinkSettings& settings) {
    return std::make_unique<TcpServerLinks>(settings);
}

}  // namespace Platform::Net
