#include "sync/device_memory.hpp"

#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/base/try.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "sync/channel_identity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace device_sync {

namespace {

using orvo::json::Value;

// Generous for 64 devices that each send a long history; a larger file is refused unread.
constexpr std::uintmax_t max_file_size = 64U * 1024U * 1024U;

// How a time sent now is taken against what the device sent before.
enum class Resent : std::uint8_t {
    SameTimeOnly, // a subscription: a new time is a new subscription
    AnyTime, // a removal: sent again, it is the same removal whatever time comes with it
};

// Fills the times of `times` from what the device sent before and records what it sends now. A
// time not seen before is taken within [`earliest`, `arrival`]: what the device did not send at
// its previous pull was done since, even when its clock reads earlier. What was sent before and
// dealt with then is left out of `times`: it was weighed against the library when it was new.
void recall_dated(std::map<std::string, DeviceRecollection::Dated>& known,
    std::map<std::string, std::int64_t>& times, std::int64_t arrival, std::optional<std::int64_t> earliest,
    Resent resent)
{
    std::map<std::string, DeviceRecollection::Dated> now;
    for (auto entry = times.begin(); entry != times.end();) {
        auto& [address, time] = *entry;
        auto before = known.find(address);
        if (before != known.end()
            && (before->second.sent == time || (resent == Resent::AnyTime && !before->second.resubscribed))) {
            auto dated = before->second;
            dated.sent = time;
            time = dated.taken;
            const bool dealt_with = dated.offered;
            now.emplace(address, dated);
            entry = dealt_with ? times.erase(entry) : std::next(entry);
            continue;
        }
        std::int64_t taken = std::min(time, arrival);
        if (earliest)
            taken = std::max(taken, std::min(*earliest, arrival));
        DeviceRecollection::Dated dated {time, taken};
        time = dated.taken;
        now.emplace(address, dated);
        ++entry;
    }
    known = std::move(now);
}

Value dated_map(const std::map<std::string, DeviceRecollection::Dated>& map)
{
    Value object = Value::object();
    for (auto const& [key, dated] : map) {
        Value pair = Value::array();
        pair.push_back(Value(dated.sent));
        pair.push_back(Value(dated.taken));
        if (!dated.offered || dated.resubscribed)
            pair.push_back(Value(dated.offered));
        if (dated.resubscribed)
            pair.push_back(Value(true));
        object.push_member(key, std::move(pair));
    }
    return object;
}

bool read_dated_map(const Value* value, std::map<std::string, DeviceRecollection::Dated>& out)
{
    if (value == nullptr)
        return true;
    if (!value->is_object())
        return false;
    for (auto const& member : value->members()) {
        if (!member.value.is_array() || member.value.items().size() < 2 || member.value.items().size() > 4)
            return false;
        DeviceRecollection::Dated dated;
        if (!orvo::json::read(member.value.items()[0], dated.sent)
            || !orvo::json::read(member.value.items()[1], dated.taken))
            return false;
        if (member.value.items().size() >= 3 && !orvo::json::read(member.value.items()[2], dated.offered))
            return false;
        if (member.value.items().size() == 4
            && !orvo::json::read(member.value.items()[3], dated.resubscribed))
            return false;
        out.insert_or_assign(member.name, dated);
    }
    return true;
}

MemoryReadError unreadable(
    std::string_view why, MemoryReadError::Fault fault = MemoryReadError::Fault::Damaged)
{
    return {fault,
        SyncError::peer_store(fmt::format("the record of what devices sent could not be read: {}", why)),
        std::string(why)};
}

// The format written now; version 1 is read as not yet offered.
constexpr std::int64_t memory_version = 2;

} // namespace

void recall(DeviceRecollection& known, PullResult& pulled, std::int64_t arrival)
{
    auto& snapshot = pulled.snapshot;
    if (pulled.subscriptions_received) {
        // A channel the device follows again marks its earlier removal: the next removal is new.
        std::set<std::string> followed;
        for (auto const& address : snapshot.channels)
            if (auto identity = channel_identity(address))
                followed.insert(std::move(identity->key));
        // A channel sent without a time is always offered: there is nothing to tell it by.
        auto const timed = snapshot.channel_times;
        recall_dated(
            known.subscriptions, snapshot.channel_times, arrival, known.pulled_at, Resent::SameTimeOnly);
        std::erase_if(snapshot.channels, [&](const std::string& address) {
            return timed.contains(address) && !snapshot.channel_times.contains(address);
        });
        for (auto& [address, dated] : known.removals)
            if (auto identity = channel_identity(address); identity && followed.contains(identity->key))
                dated.resubscribed = true;
        recall_dated(known.removals, snapshot.removals, arrival, known.pulled_at, Resent::AnyTime);
        known.pulled_at = arrival;
    } else {
        snapshot.bound_times(arrival);
    }
    if (!pulled.history_received)
        return;
    std::map<std::string, std::optional<std::int64_t>> now;
    std::vector<std::string> fresh;
    for (auto& id : snapshot.history) {
        std::optional<std::int64_t> sent;
        if (auto time = snapshot.history_times.find(id); time != snapshot.history_times.end())
            sent = time->second;
        if (!now.try_emplace(id, sent).second)
            continue;
        auto before = known.history.find(id);
        if (before != known.history.end() && before->second == sent) {
            snapshot.history_times.erase(id);
            snapshot.history_videos.erase(id);
            continue;
        }
        if (sent)
            snapshot.history_times[id] = std::min(*sent, arrival);
        fresh.push_back(std::move(id));
    }
    snapshot.history = std::move(fresh);
    known.history = std::move(now);
}

std::expected<DeviceMemory, MemoryReadError> DeviceMemory::load(const std::filesystem::path& path)
{
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory)
            return DeviceMemory {};
        // Something that is no file stands in its place: that is damage. Anything else (a
        // folder that cannot be entered, a permission, the disk) says nothing of the record.
        const bool damaged = error == std::errc::is_a_directory
            || (std::filesystem::exists(path) && !std::filesystem::is_regular_file(path));
        return std::unexpected(unreadable(
            error.message(), damaged ? MemoryReadError::Fault::Damaged : MemoryReadError::Fault::NotNow));
    }
    if (size > max_file_size)
        return std::unexpected(unreadable("the file is too large"));
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::unexpected(unreadable(std::strerror(errno), MemoryReadError::Fault::NotNow));
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof())
        return std::unexpected(unreadable("the file could not be read", MemoryReadError::Fault::NotNow));
    return read(content);
}

std::expected<DeviceMemory, MemoryReadError> DeviceMemory::read(std::string_view content)
{
    auto tree = orvo::json::parse(content);
    if (!tree)
        return std::unexpected(unreadable(tree.error().to_string()));
    auto const* version = tree->find("version");
    auto const* devices = tree->find("devices");
    std::int64_t number = 0;
    if (version == nullptr || !orvo::json::read(*version, number) || number < 1 || number > memory_version
        || devices == nullptr || !devices->is_object())
        return std::unexpected(unreadable("unknown format"));
    const bool earlier_format = number < memory_version;
    DeviceMemory memory;
    for (auto const& device : devices->members()) {
        if (!device.value.is_object())
            return std::unexpected(unreadable("unknown format"));
        DeviceRecollection recollection;
        if (!read_dated_map(device.value.find("subscriptions"), recollection.subscriptions)
            || !read_dated_map(device.value.find("removals"), recollection.removals))
            return std::unexpected(unreadable("unknown format"));
        if (auto const* pulled_at = device.value.find("pulled_at")) {
            if (!orvo::json::read(*pulled_at, recollection.pulled_at))
                return std::unexpected(unreadable("unknown format"));
        }
        if (auto const* relearn = device.value.find("relearn")) {
            if (!orvo::json::read(*relearn, recollection.relearn))
                return std::unexpected(unreadable("unknown format"));
        }
        if (auto const* history = device.value.find("history")) {
            if (!history->is_object())
                return std::unexpected(unreadable("unknown format"));
            for (auto const& entry : history->members()) {
                std::optional<std::int64_t> sent;
                if (!orvo::json::read(entry.value, sent))
                    return std::unexpected(unreadable("unknown format"));
                recollection.history.insert_or_assign(entry.name, sent);
            }
        }
        if (earlier_format) {
            for (auto* dated_entries : {&recollection.subscriptions, &recollection.removals})
                for (auto& [address, dated] : *dated_entries)
                    dated.offered = false;
            recollection.history.clear();
        }
        memory.devices.insert_or_assign(device.name, std::move(recollection));
    }
    return memory;
}

std::string DeviceMemory::serialize() const
{
    Value root = Value::object();
    root.push_member("version", Value(memory_version));
    Value all = Value::object();
    for (auto const& [peer_id, recollection] : devices) {
        Value device = Value::object();
        device.push_member("subscriptions", dated_map(recollection.subscriptions));
        device.push_member("removals", dated_map(recollection.removals));
        Value history = Value::object();
        for (auto const& [id, sent] : recollection.history)
            history.push_member(id, sent ? Value(*sent) : Value());
        device.push_member("history", std::move(history));
        if (recollection.pulled_at)
            device.push_member("pulled_at", Value(*recollection.pulled_at));
        if (recollection.relearn)
            device.push_member("relearn", Value(true));
        all.push_member(peer_id, std::move(device));
    }
    root.push_member("devices", std::move(all));
    return root.dump();
}

std::expected<void, SyncError> DeviceMemory::save(const std::filesystem::path& path) const
{
    if (auto written = orvo::atomic_file::write_private(path, serialize()); !written)
        return std::unexpected(SyncError::peer_store(
            fmt::format("the record of what devices sent could not be saved: {}", written.error().message)));
    return {};
}

DeviceMemory merge_device_memories(
    const DeviceMemory& base, const DeviceMemory& ours, const DeviceMemory& theirs)
{
    DeviceMemory merged = theirs;
    for (auto const& [peer_id, recollection] : ours.devices) {
        auto const before = base.devices.find(peer_id);
        const bool pulled_here = before == base.devices.end() || before->second != recollection;
        if (pulled_here || !merged.devices.contains(peer_id))
            merged.devices.insert_or_assign(peer_id, recollection);
    }
    return merged;
}

std::expected<StampedMemory, MemoryReadError> load_stamped_device_memory(const std::filesystem::path& path)
{
    // Taken first: a file replaced while it is read shows as changed the next time.
    auto stamp = peer_store_stamp(path);
    ORVO_TRY(memory, DeviceMemory::load(path));
    return StampedMemory {std::move(*memory), stamp};
}

std::expected<void, SyncError> save_device_memory_merging(
    const std::filesystem::path& path, DeviceMemory& base, DeviceMemory& memory, PeerStoreStamp& stamp)
{
    ORVO_TRY(folder, lock_store_folder(path.parent_path()));
    // A damaged file holds nothing to keep: what it held is only dated afresh. One that cannot
    // be read now may hold another window's record, and is not written over.
    auto theirs = DeviceMemory::load(path);
    if (!theirs && theirs.error().fault == MemoryReadError::Fault::NotNow)
        return std::unexpected(theirs.error().error);
    DeviceMemory merged = !theirs || *theirs == base ? memory : merge_device_memories(base, memory, *theirs);
    ORVO_TRY_VOID(merged.save(path));
    // Still under the lock: no other save can come between the write and its stamp.
    stamp = peer_store_stamp(path);
    base = merged;
    memory = std::move(merged);
    return {};
}

} // namespace device_sync
