// Links over TCP with standalone Asio. Every operation is asynchronous on the link's own
// io_context, which only Poll runs, so nothing here blocks the network thread except a closing
// flush, bounded by kFlushTime.

#include <array>
#include <asio.hpp>
#include <deque>
#include <iterator>
#include <map>
#include <memory>

#include "platform/net/frame_codec.h"
#include "platform/net/links.h"

namespace Platform::Net {

namespace {

constexpr std::chrono::milliseconds kFlushTime{200};

// One TCP connection: length-prefixed frames in and out.
class TcpStream : public std::enable_shared_from_this<TcpStream> {
  public:
    TcpStream(asio::ip::tcp::socket socket, std::uint32_t id, const LinkSettings& settings,
              std::vector<LinkEvent>*& events)
        : socket_(std::move(socket)),
          id_(id),
          maxFrameBytes_(settings.maxFrameBytes),
          framer_(settings.maxFrameBytes),
          events_(events) {}

    void Start() {
        socket_.set_option(asio::ip::tcp::no_delay(true));
        Read();
    }

    bool Send(Bytes body) {
        if (!open_ || body.empty() || body.size() > maxFrameBytes_) {
            return false;
        }
        writes_.push_back(StreamFramer::Prefix(body));
        if (writes_.size() == 1) {
            Write();
        }
        return true;
    }

    bool Writing() const { return open_ && !writes_.empty(); }
    bool Open() const { return open_; }

    // Silent: the owner asked for it and reports it itself.
    void Close() {
        if (!open_) {
            return;
        }
        open_ = false;
        writes_.clear();
        asio::error_code ignored;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

  private:
    void Read() {
        socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](asio::error_code error,
                                                                                   std::size_t n) {
            if (!self->open_) {
                return;
            }
            if (error) {
                self->Fail(error == asio::error::eof ? StatusCode::DisconnectedByServer
                                                     : StatusCode::ReceiveException);
                return;
            }
            try {
                self->framer_.Feed(std::span(self->buffer_.data(), n));
                while (auto body = self->framer_.Next()) {
                    self->Emit({.type = LinkEvent::Type::Frame, .link = self->id_, .body = std::move(*body)});
                }
            } catch (const FrameError&) {
                self->Fail(StatusCode::ReceiveException);
                return;
            }
            self->Read();
        });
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
                              self->writes_.pop_front();
                              if (!self->writes_.empty()) {
                                  self->Write();
                              }
                          });
    }

    void Fail(StatusCode status) {
        Close();
        Emit({.type = LinkEvent::Type::Closed, .link = id_, .status = status});
    }

    void Emit(LinkEvent event) {
        if (events_ != nullptr) {
            events_->push_back(std::move(event));
        }
    }

    asio::ip::tcp::socket socket_;
    std::uint32_t id_;
    std::size_t maxFrameBytes_;
    StreamFramer framer_;
    // The poll's output while a poll runs; handlers only run inside Poll or a flush.
    std::vector<LinkEvent>*& events_;
    std::array<std::uint8_t, 16 * 1024> buffer_{};
    std::deque<Bytes> writes_;
    bool open_ = true;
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

    bool Send(Bytes body) override { return stream_ && stream_->Send(std::move(body)); }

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
        events_ = &out;
        io_.restart();
        io_.poll();
        events_ = nullptr;
    }

  private:
    void OnConnected(asio::error_code error) {
        if (error) {
            Emit({.type = LinkEvent::Type::Closed,
                  .status = error == asio::error::connection_refused ? StatusCode::ConnectRefused
                                                                     : StatusCode::ConnectFailed});
            return;
        }
        stream_ = std::make_shared<TcpStream>(std::move(socket_), 0, settings_, events_);
        stream_->Start();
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
};

class TcpServerLinks final : public ServerLinks {
  public:
    explicit TcpServerLinks(const LinkSettings& settings) : settings_(settings) {}
    ~TcpServerLinks() override {
        for (auto& [id, stream] : streams_) {
            stream->Close();
        }
        asio::error_code ignored;
        acceptor_.close(ignored);
    }

    std::uint16_t Listen(const std::string& address, std::uint16_t port) override {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        Accept();
        return acceptor_.local_endpoint().port();
    }

    bool Send(std::uint32_t link, Bytes body) override {
        const auto found = streams_.find(link);
        return found != streams_.end() && found->second->Send(std::move(body));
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
        io_.restart();
        io_.poll();
        events_ = nullptr;
        for (auto it = streams_.begin(); it != streams_.end();) {
            it = it->second->Open() ? std::next(it) : streams_.erase(it);
        }
    }

  private:
    void Accept() {
        acceptor_.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
            if (error) {
                if (error != asio::error::operation_aborted) {
                    Accept();
                }
                return;
            }
            const std::uint32_t id = nextId_++;
            auto stream = std::make_shared<TcpStream>(std::move(socket), id, settings_, events_);
            stream->Start();
            streams_.emplace(id, std::move(stream));
            if (events_ != nullptr) {
                events_->push_back({.type = LinkEvent::Type::Connected, .link = id});
            }
            Accept();
        });
    }

    LinkSettings settings_;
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
