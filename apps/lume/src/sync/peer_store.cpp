#include "sync/peer_store.hpp"

#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "orvo/runtime/xdg_paths.hpp"
#include "sync/peer_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device_sync {

namespace {

constexpr std::size_t max_file_size = 1024 * 1024;
constexpr std::size_t max_peers = 64;
constexpr std::size_t max_text = 256;
constexpr std::size_t max_addresses = 8;
constexpr std::size_t max_address = 255;

SyncError system_error(int error)
{
    return SyncError::peer_store(std::strerror(error));
}

bool within_bounds(const std::vector<PeerRecord>& peers)
{
    if (peers.size() > max_peers)
        return false;
    for (auto const& peer : peers) {
        if (peer.id.size() > max_text || peer.name.size() > max_text
            || peer.descriptor.public_key.size() > max_text
            || peer.descriptor.addresses.size() > max_addresses)
            return false;
        for (auto const& address : peer.descriptor.addresses)
            if (address.empty() || address.size() > max_address)
                return false;
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> peer_store_path()
{
    auto state = orvo::xdg_paths::state_dir();
    if (!state)
        return std::nullopt;
    return *state / peer_store_folder_name / peer_store_file_name;
}

std::expected<std::vector<PeerRecord>, SyncError> load_peer_store(const std::filesystem::path& path)
{
    orvo::runtime::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT)
            return std::vector<PeerRecord> {};
        return std::unexpected(system_error(errno));
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(system_error(errno));
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > max_file_size)
        return std::unexpected(SyncError::peer_store("invalid peer store"));

    // One byte over the limit tells a file that grew since the check apart.
    std::string content(max_file_size + 1, '\0');
    std::size_t length = 0;
    while (length < content.size()) {
        ssize_t const got = ::read(fd.get(), content.data() + length, content.size() - length);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(system_error(errno));
        }
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    (void)fd.close();
    if (length > max_file_size)
        return std::unexpected(SyncError::peer_store("invalid peer store"));
    content.resize(length);
    return read_peer_store(content);
}

std::expected<std::vector<PeerRecord>, SyncError> read_peer_store(std::string_view content)
{
    if (content.size() > max_file_size)
        return std::unexpected(SyncError::peer_store("invalid peer store"));
    auto file = PeerFile::deserialize(content);
    if (!file)
        return std::unexpected(SyncError::peer_store(file.error().to_string()));
    if (file->version != 1)
        return std::unexpected(SyncError::peer_store("unsupported peer store version"));
    if (!within_bounds(file->peers))
        return std::unexpected(SyncError::peer_store("peer store exceeds its structural bounds"));
    return std::move(file->peers);
}

std::expected<void, SyncError> save_peer_store(
    const std::filesystem::path& path, const std::vector<PeerRecord>& peers)
{
    PeerFile file {1, clone_peer_records(peers)};
    if (auto written = orvo::atomic_file::write_private(path, file.serialize()); !written)
        return std::unexpected(SyncError::peer_store(written.error().message));
    return {};
}

} // namespace device_sync
