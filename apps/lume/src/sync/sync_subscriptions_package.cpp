/*
 * Builds, writes and reads the subscriptions package: a list of subscriptions plus a map of
 * removal times by channel address. Packages are made either from plain keys sharing one time or
 * from a snapshot. They are written as JSON with serialize and read back through deserialize,
 * which passes the text to records::read_payload with read.
 */
#include "sync/sync_subscriptions_package.hpp"

#include "orvo/base/json/writer.hpp"
#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

SyncSubscriptionsPackage SyncSubscriptionsPackage::for_channel_keys(
    const std::vector<std::string>& keys, std::int64_t creation_time)
{
    SyncSubscriptionsPackage package;
    package.subscriptions.reserve(keys.size());
    for (auto const& key : keys)
        package.subscriptions.push_back(subscription_from_key(key, creation_time));
    return package;
}

// Each channel's time comes from channel_times, else `now`: channels ["a", "b"] with channel_times
// {"a": 100} and now 500 give times 100 and 500. Removals are copied unchanged.
SyncSubscriptionsPackage SyncSubscriptionsPackage::for_snapshot(
    const SyncSnapshot& snapshot, std::int64_t now)
{
    SyncSubscriptionsPackage package;
    package.subscriptions.reserve(snapshot.channels.size());
    for (auto const& key : snapshot.channels) {
        auto const time = snapshot.channel_times.find(key);
        package.subscriptions.push_back(
            subscription_from_key(key, time == snapshot.channel_times.end() ? now : time->second));
    }
    package.subscription_removals = snapshot.removals;
    return package;
}

std::string SyncSubscriptionsPackage::serialize() const
{
    orvo::json::Writer writer;
    writer.begin_object().key("subscriptions").begin_array();
    for (auto const& subscription : subscriptions)
        subscription.write(writer);
    // Both members are always written, even when empty; the removals come out in the map's
    // ascending key order.
    writer.end_array().key("subscriptionRemovals").begin_object();
    for (auto const& [key, time] : subscription_removals)
        writer.member(key, time);
    writer.end_object().end_object();
    return writer.take();
}

orvo::json::Result<SyncSubscriptionsPackage> SyncSubscriptionsPackage::deserialize(std::string_view json)
{
    return records::read_payload<SyncSubscriptionsPackage>(json, &SyncSubscriptionsPackage::read);
}

orvo::json::Result<void> SyncSubscriptionsPackage::read(
    const orvo::json::Value& value, SyncSubscriptionsPackage& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 2> fields {{
        {"subscriptions", false},
        {"subscriptionRemovals", true},
    }};
    SyncSubscriptionsPackage package;
    auto result = records::read_record_fields(value, fields, "struct SyncSubscriptionsPackage",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            // Index 1 is "subscriptionRemovals", read as a map of integers; any other index is the
            // subscriptions list.
            if (index == 1)
                return records::read_integer_map(field, package.subscription_removals);
            if (!field.is_array())
                return std::unexpected(orvo::json::invalid_type(field, "a sequence"));
            package.subscriptions.reserve(field.items().size());
            // The first item that fails to read ends the read with its error, and the partly
            // filled package is dropped.
            for (auto const& item : field.items()) {
                Subscription subscription;
                if (auto read = Subscription::read(item, subscription); !read)
                    return read;
                package.subscriptions.push_back(std::move(subscription));
            }
            return {};
        });
    if (!result)
        return result;
    out = std::move(package);
    return {};
}

} // namespace device_sync
