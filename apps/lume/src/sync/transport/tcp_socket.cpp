/*
 * Blocking TCP on POSIX sockets, with an optional deadline on every read and write. connect_tcp
 * resolves the host, connects within a timeout and tunes the socket, leaving the descriptor in
 * blocking mode. Reads and writes with a deadline poll for readiness and then call recv or send
 * with MSG_DONTWAIT. Those without a deadline block, bounded only by the socket's send and receive
 * timeouts. TcpSocket keeps the deadline, the count of bytes read and why its last failed call
 * stopped, which the connection uses to tell a hang-up from a timeout.
 */
#include "sync/transport/tcp_socket.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <thread>
#include <utility>

namespace device_sync::transport {

namespace {

// Pairs the error text with why the call stopped, so that TcpSocket can record the stop in
// last_stop_.
struct IoFault {
    IoStop stop = IoStop::Failed;
    SyncError error;
};

SyncError errno_error(int error)
{
    return SyncError::io(std::strerror(error));
}

IoFault deadline_fault()
{
    return {IoStop::DeadlinePassed, errno_error(ETIMEDOUT)};
}

// Waits until the socket is ready for `events` or the deadline passes.
std::expected<void, IoFault> wait_ready(int fd, short events, Deadline deadline)
{
    while (true) {
        auto const now = Clock::now();
        if (now >= deadline)
            return std::unexpected(deadline_fault());
        // Rounding up keeps a remainder under a millisecond from becoming a zero-length poll that
        // would spin. Each poll waits at most 60 s, and the loop rechecks the deadline after every
        // timeout or EINTR.
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd waiting {fd, events, 0};
        int const ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready > 0)
            return {};
        if (ready < 0 && errno != EINTR)
            return std::unexpected(IoFault {IoStop::Failed, errno_error(errno)});
    }
}

bool is_hang_up(int error)
{
    // A reset or a broken pipe counts as the peer hanging up, the same as an orderly close.
    return error == ECONNRESET || error == EPIPE;
}

// `received` counts every byte that arrived, also when the read then stops short.
std::expected<void, IoFault> read_into(
    int fd, std::span<std::uint8_t> out, Deadline deadline, std::uint64_t* received = nullptr)
{
    std::size_t done = 0;
    // With a deadline, poll does the waiting and recv must not block. Without one, recv blocks,
    // bounded only by the receive timeout that tune sets.
    int const flags = deadline == no_deadline ? 0 : MSG_DONTWAIT;
    while (done < out.size()) {
        if (deadline != no_deadline)
            if (auto ready = wait_ready(fd, POLLIN, deadline); !ready)
                return ready;
        ssize_t const got = ::recv(fd, out.data() + done, out.size() - done, flags);
        // recv returns 0 when the peer closed its side before all the requested bytes came.
        if (got == 0)
            return std::unexpected(
                IoFault {IoStop::PeerClosed, SyncError::io("failed to fill whole buffer")});
        if (got < 0) {
            int const error = errno;
            // EAGAIN is retried only with MSG_DONTWAIT, going back to poll; without that flag it
            // fails the read.
            if (error == EINTR || (flags != 0 && (error == EAGAIN || error == EWOULDBLOCK)))
                continue;
            return std::unexpected(
                IoFault {is_hang_up(error) ? IoStop::PeerClosed : IoStop::Failed, errno_error(error)});
        }
        done += static_cast<std::size_t>(got);
        if (received != nullptr)
            *received += static_cast<std::uint64_t>(got);
    }
    return {};
}

std::expected<void, IoFault> write_from(int fd, std::span<const std::uint8_t> bytes, Deadline deadline)
{
    std::size_t done = 0;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    int const flags = MSG_NOSIGNAL | (deadline == no_deadline ? 0 : MSG_DONTWAIT);
    while (done < bytes.size()) {
        if (deadline != no_deadline)
            if (auto ready = wait_ready(fd, POLLOUT, deadline); !ready)
                return ready;
        ssize_t const sent = ::send(fd, bytes.data() + done, bytes.size() - done, flags);
        if (sent < 0) {
            int const error = errno;
            if (error == EINTR || ((flags & MSG_DONTWAIT) != 0 && (error == EAGAIN || error == EWOULDBLOCK)))
                continue;
            return std::unexpected(
                IoFault {is_hang_up(error) ? IoStop::PeerClosed : IoStop::Failed, errno_error(error)});
        }
        done += static_cast<std::size_t>(sent);
    }
    return {};
}

std::expected<orvo::runtime::UniqueFd, SyncError> connect_one(
    const addrinfo& address, std::chrono::milliseconds timeout)
{
    // The socket is created non-blocking so that connect can be bounded by the timeout instead of
    // waiting as long as the system allows.
    orvo::runtime::UniqueFd fd(
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol));
    if (!fd)
        return std::unexpected(errno_error(errno));
    if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return std::unexpected(errno_error(errno));
        // The connection is settled once the socket becomes writable, and SO_ERROR then tells
        // whether it succeeded.
        if (auto ready = wait_ready(fd.get(), POLLOUT, Clock::now() + timeout); !ready)
            return std::unexpected(ready.error().error);
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0)
            return std::unexpected(errno_error(error));
    }
    // Blocking mode is restored, because reads and writes without a deadline rely on recv and send
    // blocking.
    int const flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::unexpected(errno_error(errno));
    return fd;
}

// Best effort: a socket without these still works, only less promptly or less bounded.
void tune(int fd, std::chrono::milliseconds io_timeout)
{
    // TCP_NODELAY sends small packets without waiting to batch them, and the two timeouts bound
    // blocking calls made without a deadline. Example: 2500 ms becomes 2 s and 500000 µs.
    int const on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval value {};
    value.tv_sec = static_cast<time_t>(io_timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((io_timeout.count() % 1000) * 1000);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

} // namespace

std::expected<orvo::runtime::UniqueFd, SyncError> connect_tcp(HostResolver& resolver, const std::string& host,
    std::uint16_t port, std::chrono::milliseconds connect_timeout, std::chrono::milliseconds io_timeout)
{
    // Resolving uses the connect timeout as its deadline, and connecting then gets the full
    // timeout again, so the two together can take up to twice that timeout.
    auto resolved = resolver.resolve(host, port, Clock::now() + connect_timeout);
    if (!resolved)
        return std::unexpected(
            SyncError::transport(fmt::format("resolve {}:{}: {}", host, port, resolved.error())));
    // Only the first address the resolver returns is tried.
    auto connected = connect_one(*resolved->get(), connect_timeout);
    if (connected)
        tune(connected->get(), io_timeout);
    return connected;
}

// Unlike the TcpSocket methods, these free functions record neither the bytes read nor why a call
// stopped.
std::expected<std::vector<std::uint8_t>, SyncError> read_exact(
    int socket, std::size_t count, Deadline deadline)
{
    std::vector<std::uint8_t> out(count);
    if (auto read = read_into(socket, out, deadline); !read)
        return std::unexpected(std::move(read.error().error));
    return out;
}

std::expected<void, SyncError> write_all(int socket, std::span<const std::uint8_t> bytes, Deadline deadline)
{
    if (auto written = write_from(socket, bytes, deadline); !written)
        return std::unexpected(std::move(written.error().error));
    return {};
}

TcpSocket::~TcpSocket()
{
    // Shutting both directions tells the peer that this side will neither send nor receive any
    // more.
    if (fd_)
        ::shutdown(fd_.get(), SHUT_RDWR);
}

std::expected<std::vector<std::uint8_t>, SyncError> TcpSocket::read_exact(std::size_t count)
{
    std::vector<std::uint8_t> out(count);
    // bytes_read_ advances even when the read fails partway, and read_packet relies on that to
    // detect a stalled frame. On failure, the stop reason is stored for peer_closed and timed_out.
    if (auto read = read_into(fd_.get(), out, deadline_, &bytes_read_); !read) {
        last_stop_ = read.error().stop;
        return std::unexpected(std::move(read.error().error));
    }
    return out;
}

std::expected<void, SyncError> TcpSocket::write_all(std::span<const std::uint8_t> bytes)
{
    if (auto written = write_from(fd_.get(), bytes, deadline_); !written) {
        last_stop_ = written.error().stop;
        return std::unexpected(std::move(written.error().error));
    }
    return {};
}

void TcpSocket::finish_sending()
{
    // Half-closes the socket so the peer sees the end of the stream; if the half-close fails,
    // nothing is waited for.
    if (::shutdown(fd_.get(), SHUT_WR) != 0)
        return;
    std::array<std::uint8_t, 4096> sink {};
    int const flags = deadline_ == no_deadline ? 0 : MSG_DONTWAIT;
    // Incoming bytes are read and thrown away until recv returns 0 because the peer closed, recv
    // fails, or the deadline passes. Without a deadline this blocks until the peer closes or the
    // receive timeout runs out.
    while (true) {
        if (deadline_ != no_deadline && !wait_ready(fd_.get(), POLLIN, deadline_))
            return;
        ssize_t const got = ::recv(fd_.get(), sink.data(), sink.size(), flags);
        if (got > 0)
            continue;
        if (got < 0 && (errno == EINTR || (flags != 0 && (errno == EAGAIN || errno == EWOULDBLOCK))))
            continue;
        return; // the peer closed, or the socket failed
    }
}

} // namespace device_sync::transport
