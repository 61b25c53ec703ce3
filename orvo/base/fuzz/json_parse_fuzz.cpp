// libFuzzer target: the strict JSON reader and the typed record reader that the actions,
// operations and stored files are read with. Any text is refused cleanly or gives a value
// whose compact text reads back as the same value, and a record that reads writes back to
// text that reads as the same record.

#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/record.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// A record with the field kinds the application's records use: texts, lists, integers,
// defaults, optional values and a nested record.
struct Descriptor {
    std::string key;
    std::vector<std::string> addresses;
    std::int32_t port = 0;
    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field("key", &Descriptor::key),
            orvo::json::field("addresses", &Descriptor::addresses),
            orvo::json::field("port", &Descriptor::port)};
    }
    friend bool operator==(const Descriptor&, const Descriptor&) = default;
};

struct Peer {
    std::string id;
    bool pending = false;
    std::optional<std::int64_t> revoked_at;
    Descriptor descriptor;
    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field("id", &Peer::id),
            orvo::json::field_or_default("pending", &Peer::pending),
            orvo::json::field_or_default("revoked_at", &Peer::revoked_at),
            orvo::json::field("descriptor", &Peer::descriptor)};
    }
    friend bool operator==(const Peer&, const Peer&) = default;
};

orvo::json::Result<void> read(const orvo::json::Value& value, Descriptor& out)
{
    return orvo::json::read_record(value, out, "struct Descriptor");
}

orvo::json::Value to_value(const Descriptor& descriptor)
{
    return orvo::json::record_to_value(descriptor);
}

void check_record(const orvo::json::Value& tree, orvo::json::UnknownFields unknown)
{
    Peer peer;
    if (!orvo::json::read_record(tree, peer, "struct Peer", unknown)) {
        return;
    }
    const auto written = orvo::json::parse(orvo::json::record_to_value(peer).dump());
    Peer again;
    if (!written || !orvo::json::read_record(*written, again, "struct Peer", orvo::json::UnknownFields::Deny)
        || again != peer) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto value = orvo::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) {
        (void)value.error().to_string();
        return 0;
    }
    const auto again = orvo::json::parse(value->dump());
    if (!again || *again != *value) {
        std::abort();
    }
    check_record(*value, orvo::json::UnknownFields::Ignore);
    check_record(*value, orvo::json::UnknownFields::Deny);
    return 0;
}
