// libFuzzer target: the peer store file, which sits in the user's state folder where any
// program of the user can change it. Its content is refused with a peer-store error or gives
// a list within the store's bounds that is written and read back unchanged.

#include "sync/peer_file.hpp"
#include "sync/peer_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace device_sync;
    auto peers = read_peer_store(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!peers) {
        check(peers.error().kind() == SyncError::Kind::PeerStore && !peers.error().to_string().empty());
        return 0;
    }
    check(peers->size() <= 64);
    const PeerFile file {1, clone_peer_records(*peers)};
    auto again = read_peer_store(file.serialize());
    check(again.has_value() && *again == *peers);
    return 0;
}
