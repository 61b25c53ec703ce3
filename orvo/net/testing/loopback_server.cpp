#include "orvo/net/testing/loopback_server.hpp"

#include "orvo/base/text.hpp"
#include "orvo/net/http/headers.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace orvo::net::testing {
namespace {

std::string reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool send_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // which would end the process. send may write only part of the data, so the loop sends the
        // rest.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace

std::vector<std::string> RecordedRequest::values(std::string_view name) const
{
    std::vector<std::string> found;
    for (const auto& [key, value] : headers) {
        if (orvo::text::equals_ignoring_ascii_case(key, name)) {
            found.push_back(value);
        }
    }
    return found;
}

std::vector<std::string> RecordedRequest::names() const
{
    std::vector<std::string> found;
    for (const auto& header : headers) {
        // Names come back lower-cased, so a test can compare them with plain string equality.
        found.push_back(orvo::text::ascii_lower(header.first));
    }
    return found;
}

LoopbackServer::LoopbackServer(Handler handler)
    : handler_(std::move(handler))
{
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        throw std::runtime_error("loopback server: no socket");
    }
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back into port_.
    address.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listen_fd_, 512) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("loopback server: cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, once listen_fd_ and port_ are set, because accept_loop uses them
    // through this.
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Setting the flag and shutting down live connections under the lock makes each blocked
        // recv in serve return, so those threads reach their end.
        stopping_ = true;
        for (const int fd : connections_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    ::shutdown(listen_fd_, SHUT_RDWR);
    // The acceptor is joined before threads_ is taken, because until it returns it may still add a
    // connection thread.
    acceptor_.join();
    ::close(listen_fd_);
    {
        std::lock_guard lock(mutex_);
        // Swapping out the threads keeps the mutex free while joining; each serve thread needs the
        // lock in its final block and would otherwise wait forever.
        threads.swap(threads_);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

std::string LoopbackServer::origin() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::request_count() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::vector<RecordedRequest> LoopbackServer::requests_to(std::string_view prefix) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> found;
    for (const auto& request : requests_) {
        if (request.target.starts_with(prefix)) {
            found.push_back(request);
        }
    }
    return found;
}

void LoopbackServer::accept_loop()
{
    for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::lock_guard lock(mutex_);
            // Once the destructor has shut down the listening socket, accept fails and the loop
            // ends. Any other failure is retried.
            if (stopping_) {
                return;
            }
            continue;
        }
        std::lock_guard lock(mutex_);
        // The same lock guards the flag, so a connection accepted just after the destructor's
        // sweep is closed here and never left unshut.
        if (stopping_) {
            ::close(fd);
            return;
        }
        connections_.push_back(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd)
{
    std::string buffer;
    char chunk[16384];
    const auto fill = [&]() {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    };
    for (;;) {
        std::size_t head_end;
        // With keep-alive, the buffer may already hold the start of the next request, so it is
        // searched before reading more.
        while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) {
                goto done;
            }
        }
        {
            RecordedRequest request;
            const std::string head = buffer.substr(0, head_end);
            buffer.erase(0, head_end + 4);
            std::size_t line_end = head.find("\r\n");
            const std::string first = head.substr(0, line_end);
            const auto space = first.find(' ');
            // For "GET /a HTTP/1.1" the spaces sit at 3 and 6, giving method "GET" and target
            // "/a".
            const auto second_space = first.find(' ', space + 1);
            request.method = first.substr(0, space);
            request.target = first.substr(space + 1, second_space - space - 1);
            std::size_t length = 0;
            bool close_after = false;
            while (line_end != std::string::npos) {
                const std::size_t start = line_end + 2;
                line_end = head.find("\r\n", start);
                const std::string_view line = std::string_view(head).substr(
                    start, line_end == std::string::npos ? std::string::npos : line_end - start);
                const auto colon = line.find(':');
                if (colon == std::string_view::npos) {
                    continue;
                }
                std::string name(orvo::text::trim(line.substr(0, colon), http::header_space));
                std::string value(orvo::text::trim(line.substr(colon + 1), http::header_space));
                if (orvo::text::equals_ignoring_ascii_case(name, "content-length")) {
                    length = std::stoul(value);
                }
                if (orvo::text::equals_ignoring_ascii_case(name, "connection")
                    && orvo::text::equals_ignoring_ascii_case(value, "close")) {
                    close_after = true;
                }
                request.headers.emplace_back(std::move(name), std::move(value));
            }
            // The body is read by Content-Length alone; without that header the length stays 0 and
            // no body is read.
            while (buffer.size() < length) {
                if (!fill()) {
                    goto done;
                }
            }
            request.body = buffer.substr(0, length);
            buffer.erase(0, length);
            {
                std::lock_guard lock(mutex_);
                // The request is recorded before the handler runs, so a test can see it while a
                // delayed reply is still pending.
                requests_.push_back(request);
            }
            const Reply reply = handler_(request);
            if (reply.delay.count() > 0) {
                // Delaying the reply lets a test make the client hit its time-out.
                std::this_thread::sleep_for(reply.delay);
            }
            std::string out
                = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
            for (const auto& [name, value] : reply.headers) {
                out += name + ": " + value + "\r\n";
            }
            // The server always adds Content-Length from the reply body, so the client knows where
            // the answer ends on a kept-alive connection.
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
            out += reply.body;
            if (!send_all(fd, out) || close_after) {
                goto done;
            }
        }
    }
// The fd leaves connections_ under the lock before it is closed, so the destructor never shuts
// down a descriptor number that has been closed or reused.
done : {
    std::lock_guard lock(mutex_);
    std::erase(connections_, fd);
}
    ::close(fd);
}

} // namespace orvo::net::testing
