#include "sync/transport/wire.hpp"

#include "orvo/runtime/gzip.hpp"
#include "sync/base64.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace device_sync::transport {

namespace {

SyncError errno_error(int error)
{
    return SyncError::io(std::strerror(error));
}

std::expected<void, SyncError> set_timeouts(int fd, std::chrono::milliseconds timeout)
{
    timeval value {};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) != 0)
        return std::unexpected(errno_error(errno));
    int const on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        return std::unexpected(errno_error(errno));
    return {};
}

std::expected<orvo::runtime::UniqueFd, SyncError> connect_one(
    const addrinfo& address, std::chrono::milliseconds timeout)
{
    orvo::runtime::UniqueFd fd(
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
    if (!fd)
        return std::unexpected(errno_error(errno));
    int const flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return std::unexpected(errno_error(errno));
        pollfd waiting {fd.get(), POLLOUT, 0};
        int const ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
        if (ready == 0)
            return std::unexpected(errno_error(ETIMEDOUT));
        if (ready < 0)
            return std::unexpected(errno_error(errno));
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            return std::unexpected(errno_error(error));
    }
    ::fcntl(fd.get(), F_SETFL, flags);
    if (auto set = set_timeouts(fd.get(), timeout); !set)
        return std::unexpected(set.error());
    return fd;
}

} // namespace

std::expected<orvo::runtime::UniqueFd, SyncError> connect_tcp(
    const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string const service = std::to_string(port);
    if (int const status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0)
        return std::unexpected(SyncError::io(::gai_strerror(status)));
    std::expected<orvo::runtime::UniqueFd, SyncError> result = std::unexpected(errno_error(EHOSTUNREACH));
    for (addrinfo* address = found; address != nullptr; address = address->ai_next) {
        result = connect_one(*address, timeout);
        if (result)
            break;
    }
    ::freeaddrinfo(found);
    return result;
}

std::expected<std::vector<std::uint8_t>, SyncError> read_exact(int socket, std::size_t count)
{
    std::vector<std::uint8_t> out(count);
    std::size_t done = 0;
    while (done < count) {
        ssize_t const got = ::recv(socket, out.data() + done, count - done, 0);
        if (got == 0)
            return std::unexpected(SyncError::io("failed to fill whole buffer"));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno_error(errno));
        }
        done += static_cast<std::size_t>(got);
    }
    return out;
}

std::expected<void, SyncError> write_all(int socket, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno_error(errno));
        }
        done += static_cast<std::size_t>(sent);
    }
    return {};
}

std::expected<std::int32_t, SyncError> exchange_protocol_version(int socket)
{
    std::vector<std::uint8_t> word;
    append_u32(word, static_cast<std::uint32_t>(protocol_version));
    if (auto written = write_all(socket, word); !written)
        return std::unexpected(written.error());
    auto peer = read_exact(socket, 4);
    if (!peer)
        return std::unexpected(peer.error());
    auto const version
        = static_cast<std::int32_t>(read_u32(std::span<const std::uint8_t, 4>(peer->data(), 4)));
    if (version < minimum_peer_version)
        return std::unexpected(SyncError::transport(
            fmt::format("peer protocol version {} < minimum {}", version, minimum_peer_version)));
    return version;
}

std::expected<NoiseConnection, SyncError> handshake(orvo::runtime::UniqueFd socket, const StaticKeypair& keys,
    std::string_view expected_peer_key, std::optional<std::span<const std::uint8_t>> pairing_code,
    std::string device_name)
{
    namespace noise = orvo::crypto::noise;
    auto expected_bytes = decode_base64_any(expected_peer_key);
    if (!expected_bytes)
        return std::unexpected(expected_bytes.error());
    if (expected_bytes->size() != noise::dh_length)
        return std::unexpected(SyncError::noise("remote static key has an invalid length"));
    noise::PublicKey expected_key {};
    std::copy(expected_bytes->begin(), expected_bytes->end(), expected_key.begin());

    if (auto version = exchange_protocol_version(socket.get()); !version)
        return std::unexpected(version.error());

    auto initiator = noise::HandshakeState::create(
        {noise::Pattern::IK, noise::Role::Initiator, {}, keys.keys(), expected_key, std::nullopt});
    if (!initiator)
        return std::unexpected(SyncError::noise(initiator.error().message));

    std::vector<std::uint8_t> pairing_message;
    if (pairing_code) {
        auto pairing = noise::HandshakeState::create(
            {noise::Pattern::N, noise::Role::Initiator, {}, std::nullopt, expected_key, std::nullopt});
        if (!pairing)
            return std::unexpected(SyncError::noise(pairing.error().message));
        auto message = pairing->write_message(*pairing_code, handshake_buffer_length);
        if (!message)
            return std::unexpected(SyncError::noise(message.error().message));
        pairing_message = std::move(*message);
    }

    auto first = initiator->write_message({}, handshake_buffer_length);
    if (!first)
        return std::unexpected(SyncError::noise(first.error().message));
    if (first->size() > handshake_buffer_length)
        return std::unexpected(SyncError::transport("Noise produced an invalid handshake length"));

    std::vector<std::uint8_t> frame;
    frame.reserve(12 + pairing_message.size() + first->size());
    append_u32(frame, static_cast<std::uint32_t>(8 + pairing_message.size() + first->size()));
    append_u32(frame, 0);
    append_u32(frame, static_cast<std::uint32_t>(pairing_message.size()));
    frame.insert(frame.end(), pairing_message.begin(), pairing_message.end());
    frame.insert(frame.end(), first->begin(), first->end());
    if (auto written = write_all(socket.get(), frame); !written)
        return std::unexpected(written.error());

    auto length_word = read_exact(socket.get(), 4);
    if (!length_word)
        return std::unexpected(length_word.error());
    std::uint32_t const length = read_u32(std::span<const std::uint8_t, 4>(length_word->data(), 4));
    if (length > max_frame_length)
        return std::unexpected(SyncError::transport(fmt::format("handshake response too large: {}", length)));
    auto second = read_exact(socket.get(), length);
    if (!second)
        return std::unexpected(second.error());
    auto payload = initiator->read_message(*second);
    if (!payload)
        return std::unexpected(SyncError::noise(payload.error().message));
    // The payload is discarded, but it must fit the same buffer as every handshake message.
    if (payload->size() > handshake_buffer_length)
        return std::unexpected(SyncError::noise("handshake payload exceeds its buffer"));

    auto const& presented = initiator->remote_static();
    if (!presented)
        return std::unexpected(SyncError::transport("peer did not present a static key"));
    std::string const presented_text = encode_base64(*presented);
    if (presented_text != encode_base64(expected_key))
        return std::unexpected(SyncError::pairing(
            fmt::format("peer key mismatch: expected {}, got {}", expected_peer_key, presented_text)));

    auto session = initiator->into_transport();
    if (!session)
        return std::unexpected(SyncError::noise(session.error().message));
    return NoiseConnection(std::move(socket), std::move(*session), presented_text, std::move(device_name));
}

std::expected<std::optional<ReceivedMessage>, SyncError> decompress_payload(const Packet& packet)
{
    if (packet.opcode != static_cast<std::uint8_t>(PacketOpcode::Data))
        return std::nullopt;
    if (packet.flag != 1)
        return ReceivedMessage(ReceivedData {packet.sub_opcode, packet.payload});
    auto inflated = orvo::runtime::gzip_decompress(packet.payload, payload_bound + 1);
    if (!inflated)
        return std::unexpected(SyncError::io(inflated.error()));
    if (inflated->size() > payload_bound)
        return std::unexpected(SyncError::transport("decompressed sync payload exceeds resource bound"));
    return ReceivedMessage(ReceivedData {packet.sub_opcode, std::move(*inflated)});
}

} // namespace device_sync::transport
