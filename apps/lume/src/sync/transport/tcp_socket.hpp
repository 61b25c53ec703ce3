#pragma once

#include "orvo/runtime/unique_fd.hpp"
#include "sync/sync_error.hpp"
#include "sync/transport/host_resolver.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace device_sync::transport {

using Clock = std::chrono::steady_clock;
// The moment by which a whole step of an operation (a handshake, an authorization wait, a pull's
// collection, a push) must be done. Every read and write of the step waits at most until then,
// however the peer paces its bytes.
using Deadline = Clock::time_point;
inline constexpr Deadline no_deadline = Deadline::max();

// Why a read or write stopped short.
enum class IoStop : std::uint8_t {
    PeerClosed, // the peer ended or reset the connection
    DeadlinePassed,
    Failed, // any other failure of the socket
};

// Resolves `host` through `resolver` and connects to the first address it yields, each within
// `connect_timeout`. On
// the connected socket no-delay is switched on and `io_timeout` becomes the socket's read and
// write time-out, a backstop for reads without a deadline; failing to set either is ignored.
// Errors: "resolve {host}:{port}: {resolver text}" or "io: {system text}".
[[nodiscard]] std::expected<orvo::runtime::UniqueFd, SyncError> connect_tcp(HostResolver& resolver,
    const std::string& host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
    std::chrono::milliseconds io_timeout);

// Reads exactly `count` bytes by `deadline`; a short read, a socket failure or the deadline
// passing is "io: {}". Without a deadline a read waits as long as the socket's time-out allows.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, SyncError> read_exact(
    int socket, std::size_t count, Deadline deadline = no_deadline);
[[nodiscard]] std::expected<void, SyncError> write_all(
    int socket, std::span<const std::uint8_t> bytes, Deadline deadline = no_deadline);

// A connected TCP stream with the deadline of the step it is used for. It remembers why the
// last read or write stopped short, so that a caller can tell a peer that hung up from one that
// broke the protocol. The socket is shut down when this goes away.
class TcpSocket {
public:
    explicit TcpSocket(orvo::runtime::UniqueFd fd)
        : fd_(std::move(fd))
    { }
    TcpSocket(TcpSocket&&) noexcept = default;
    TcpSocket& operator=(TcpSocket&&) noexcept = default;
    ~TcpSocket();

    [[nodiscard]] int fd() const { return fd_.get(); }
    void set_deadline(Deadline deadline) { deadline_ = deadline; }
    [[nodiscard]] Deadline deadline() const { return deadline_; }
    [[nodiscard]] bool deadline_passed() const { return Clock::now() >= deadline_; }

    [[nodiscard]] std::expected<std::vector<std::uint8_t>, SyncError> read_exact(std::size_t count);
    [[nodiscard]] std::expected<void, SyncError> write_all(std::span<const std::uint8_t> bytes);
    // Why the last read or write failed; meaningful only after a failure.
    [[nodiscard]] IoStop last_stop() const { return last_stop_; }
    // Every byte received so far, those of reads that stopped short included.
    [[nodiscard]] std::uint64_t bytes_read() const { return bytes_read_; }

    // Ends the sending side and then reads and discards until the peer closes or the deadline
    // passes, so that closing cannot reset the connection while the peer still reads what was
    // sent last.
    void finish_sending();

private:
    orvo::runtime::UniqueFd fd_;
    Deadline deadline_ = no_deadline;
    IoStop last_stop_ = IoStop::Failed;
    std::uint64_t bytes_read_ = 0;
};

} // namespace device_sync::transport
