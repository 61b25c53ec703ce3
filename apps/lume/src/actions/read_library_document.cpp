/*
 * Copies the shared document's "lume" state into a model::Library and reports whether anything
 * changed. Concurrent writers may have made several maps for one key, so each lookup searches a
 * list of maps from document::maps_under. It takes the first map whose value reads as the expected
 * type. read_library_document rebuilds every section it finds; mirror_action updates only the
 * entries one applied LumeAction could touch, using the same helpers. mirrors_as_whole_read tells
 * whether the sections an action's mirror needs are present. A section with no map leaves its part
 * of the library as it was.
 */
#include "actions/read_library_document.hpp"

#include "actions/document.hpp"
#include "model/sponsor_category.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace actions {
namespace {

using orvo::automerge::Document;
using orvo::automerge::ObjId;
using Maps = std::vector<ObjId>;

// Assigns only when the value differs and returns whether it did, so each section adds to the
// changed flag only on a real change.
template<class T> bool replace_if_different(T& target, T&& value)
{
    if (target == value)
        return false;
    target = std::move(value);
    return true;
}

// The same for an IndexedList filled from a vector, compared through the equality IndexedList
// offers against a vector.
template<class T> bool replace_if_different(model::IndexedList<T>& target, std::vector<T>&& value)
{
    if (target == value)
        return false;
    target = std::move(value);
    return true;
}

// The first value under `key` that `read` accepts, looking through `maps` in their order of
// precedence. A change made after the maps met is written into the first of them, so it
// outweighs what an earlier, concurrent map holds for the same key.
template<class Read>
auto first_read(const Document& document, const Maps& maps, std::string_view key, Read read)
    -> decltype(read(document.get(ObjId::root(), key)))
{
    // Example: with maps [A, B] and bool_in, if A holds text under the key and B holds true, A's
    // value is rejected and B's true is returned; if A holds false, that false is returned at
    // once, since an engaged optional counts as accepted.
    for (auto const map : maps) {
        if (auto value = read(document.get(map, key)))
            return value;
    }
    // The return type is whatever read returns, so read must give an optional-like value; nullopt
    // means no map held an acceptable one.
    return std::nullopt;
}

std::optional<bool> bool_in(const Document& document, const Maps& maps, std::string_view key)
{
    return first_read(document, maps, key, [](const auto& value) { return document::read_bool(value); });
}

// Every key of any of the maps, in Automerge's key order (bytewise), each once.
std::vector<std::string> keys_of(const Document& document, const Maps& maps)
{
    // One map needs no merge: its keys come back as the document lists them.
    if (maps.size() == 1)
        return document.keys(maps.front());
    std::vector<std::string> keys;
    for (auto const map : maps) {
        for (auto& key : document.keys(map))
            keys.push_back(std::move(key));
    }
    // Example: maps holding {a, c} and {b, c} yield a, b, c; sorting puts equal keys side by side
    // so unique can drop the second c.
    std::ranges::sort(keys);
    auto const repeated = std::ranges::unique(keys);
    keys.erase(repeated.begin(), repeated.end());
    return keys;
}

std::vector<std::string> true_keys(const Document& document, const Maps& maps)
{
    std::vector<std::string> keys;
    // A key counts only when its first readable value is a bool and true: if A holds false and B
    // holds true for the same key, A's false wins and the key is left out.
    for (auto& key : keys_of(document, maps)) {
        // An empty key names nothing; one stored by an earlier version is passed over.
        if (!key.empty() && bool_in(document, maps, key) == true)
            keys.push_back(std::move(key));
    }
    return keys;
}

// The time under `key`, when its value is a whole number of seconds.
std::optional<std::int64_t> change_time_in(const Document& document, const Maps& maps, std::string_view key)
{
    return first_read(document, maps, key, [](const auto& value) -> std::optional<std::int64_t> {
        // Only a scalar holding an int64 is accepted; any other kind falls through to the next map
        // in first_read.
        if (!value || !value->is_scalar())
            return std::nullopt;
        if (auto const* seconds = std::get_if<std::int64_t>(&value->scalar()))
            return *seconds;
        return std::nullopt;
    });
}

// The keys of maps of times whose value is a whole number of seconds; others are skipped.
std::map<std::string, std::int64_t> change_times(const Document& document, const Maps& maps)
{
    std::map<std::string, std::int64_t> times;
    for (auto const& key : keys_of(document, maps)) {
        // Empty keys are skipped here as in true_keys, and mirror_change_time skips them too.
        if (key.empty())
            continue;
        if (auto const seconds = change_time_in(document, maps, key))
            times.emplace(key, *seconds);
    }
    return times;
}

bool read_settings(model::Settings& settings, const Document& document, const Maps& maps)
{
    bool changed = false;
    // A flag changes only when some map holds a bool for it; a flag absent from every map keeps
    // its current value.
    for (auto const flag : model::all_setting_flags) {
        auto const value = bool_in(document, maps, model::setting_key(flag));
        if (value && *value != settings.flag(flag)) {
            settings.set_flag(flag, *value);
            changed = true;
        }
    }
    // Text that is not a preferred quality counts as absent, so the search moves on to the next
    // map instead of stopping there.
    auto quality = first_read(document, maps, "preferred_quality", [&](const auto& value) {
        auto text = document::read_text(document, value);
        return text && model::is_preferred_quality(*text) ? text : std::nullopt;
    });
    if (quality)
        changed |= replace_if_different(settings.preferred_quality, std::move(*quality));

    // Category maps are gathered from under every settings map and searched like the settings
    // themselves.
    if (auto const categories = document::maps_under(document, maps, "sponsor_categories");
        !categories.empty()) {
        for (auto const category : model::all_sponsor_categories) {
            auto const key = std::string(model::category_key(category));
            auto const mode = first_read(document, categories, key, [&](const auto& value) {
                auto const text = document::read_text(document, value);
                return text ? model::segment_mode_from_document_text(*text) : std::nullopt;
            });
            if (!mode)
                continue;
            // try_emplace adds a category the library did not have yet; otherwise the stored mode
            // is overwritten only when it differs, and a category with no valid mode in any map is
            // left untouched.
            auto [entry, inserted] = settings.sponsor_categories.try_emplace(key, *mode);
            if (inserted || entry->second != *mode) {
                entry->second = *mode;
                changed = true;
            }
        }
    }
    return changed;
}

// Whether the key is in the list as the maps now say (a key whose value is true), kept in key
// order as `true_keys` reads it. Nothing without maps: the full read then leaves the list too.
bool mirror_key(
    model::IndexedList<std::string>& list, const Document& document, const Maps& maps, const std::string& key)
{
    if (maps.empty())
        return false;
    // The same test true_keys applies, so an empty key or a value that is not true means absent.
    bool const present = !key.empty() && bool_in(document, maps, key) == true;
    if (present == list.contains(key))
        return false;
    if (!present)
        return list.erase(key);
    // lower_bound on the ordered list finds the slot that keeps keys in order: inserting b into
    // [a, c] lands at position 1.
    auto const at = std::ranges::lower_bound(list, key);
    return list.insert(static_cast<std::size_t>(at - list.begin()), key);
}

bool mirror_change_time(
    model::Library& library, const Document& document, const Maps& maps, const std::string& key)
{
    // Empty keys are never mirrored, matching change_times, which skips them in a full read.
    if (maps.empty() || key.empty())
        return false;
    auto& times = library.subscription_changes;
    auto const seconds = change_time_in(document, maps, key);
    auto const known = times.find(key);
    // With no whole-second time in any map, the stored entry is dropped if there is one, and only
    // that counts as a change.
    if (!seconds)
        return known != times.end() && (times.erase(known), true);
    if (known != times.end() && known->second == *seconds)
        return false;
    times.insert_or_assign(key, *seconds);
    return true;
}

bool mirror_comment_like(
    model::Library& library, const Document& document, const Maps& maps, const std::string& key)
{
    // Unlike likes and the queue, comment likes keep false as well as true, and empty keys are not
    // skipped, in line with the full read.
    if (maps.empty())
        return false;
    auto& states = library.comment_likes;
    auto const liked = bool_in(document, maps, key);
    auto const known = states.find(key);
    // A key with no bool in any map is removed; a stored false stays false.
    if (!liked)
        return known != states.end() && (states.erase(known), true);
    if (known != states.end() && known->second == *liked)
        return false;
    states.insert_or_assign(key, *liked);
    return true;
}

} // namespace

bool read_library_document(model::Library& library, const Document& document)
{
    // Two programs that started on a fresh folder at once each made a "lume" map; both are read.
    auto const root = ObjId::root();
    // maps_under takes a span of parents; a one-element span over root asks for the lume maps
    // directly under the document root.
    auto const lume = document::maps_under(document, std::span(&root, 1), "lume");
    // With no "lume" map yet, the library is left as it is and nothing counts as changed.
    if (lume.empty())
        return false;
    bool changed = false;
    // For a given key, the maps found under any of the lume maps.
    auto const maps = [&](std::string_view key) { return document::maps_under(document, lume, key); };

    // Every liked video, whether or not its details are known here: a like made on a search
    // page must show, and be undone, after a restart without the network.
    if (auto const likes = maps("likes"); !likes.empty())
        changed |= replace_if_different(library.likes, true_keys(document, likes));
    if (auto const comment_likes = maps("comment_likes"); !comment_likes.empty()) {
        // Every key with a bool is kept with its value, false included, so a false entry stays
        // distinct from an absent one.
        std::map<std::string, bool> states;
        for (auto const& key : keys_of(document, comment_likes)) {
            if (auto const liked = bool_in(document, comment_likes, key))
                states.emplace(key, *liked);
        }
        changed |= replace_if_different(library.comment_likes, std::move(states));
    }
    if (auto const subscriptions = maps("subscriptions"); !subscriptions.empty())
        changed |= replace_if_different(library.subscriptions, true_keys(document, subscriptions));
    if (auto const changes = maps("subscription_changes"); !changes.empty())
        changed |= replace_if_different(library.subscription_changes, change_times(document, changes));
    if (auto const queue = maps("queue"); !queue.empty())
        changed |= replace_if_different(library.queue, true_keys(document, queue));
    if (auto const settings = maps("settings"); !settings.empty())
        changed |= read_settings(library.settings, document, settings);
    return changed;
}

bool mirror_action(model::Library& library, const Document& document, const LumeAction& action)
{
    auto const root = ObjId::root();
    auto const lume = document::maps_under(document, std::span(&root, 1), "lume");
    // The same lookup as the full read; with no "lume" map there is nothing to mirror.
    if (lume.empty())
        return false;
    auto const maps = [&](std::string_view key) { return document::maps_under(document, lume, key); };
    return std::visit(
        [&](const auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            using A = LumeAction;
            if constexpr (std::is_same_v<T, A::SetVideoLiked>) {
                return mirror_key(library.likes, document, maps("likes"), value.video_id);
            } else if constexpr (std::is_same_v<T,
                                     A::AddToQueue> || std::is_same_v<T, A::SetQueueMembership>) {
                return mirror_key(library.queue, document, maps("queue"), value.video_id);
            } else if constexpr (std::is_same_v<T, A::SetSubscription>) {
                // The stamp is taken before either mirror and passed to note_channel_entry with
                // the channel afterwards.
                auto const before = library.channel_entries_stamp();
                // Both mirrors run as separate statements, so the change time is updated even when
                // the list entry was already right; joining them with || would skip it.
                bool const listed
                    = mirror_key(library.subscriptions, document, maps("subscriptions"), value.channel_id);
                bool const timed
                    = mirror_change_time(library, document, maps("subscription_changes"), value.channel_id);
                library.note_channel_entry(value.channel_id, before);
                return listed || timed;
            } else if constexpr (
                std::is_same_v<T,
                    A::SetSetting> || std::is_same_v<T, A::SetPreferredQuality> || std::is_same_v<T, A::SetSponsorCategory>) {
                // Any settings action rereads all the settings, since read_settings walks every
                // flag, the quality and every category.
                auto const settings = maps("settings");
                return !settings.empty() && read_settings(library.settings, document, settings);
            } else if constexpr (std::is_same_v<T, A::SetCommentLiked>) {
                return mirror_comment_like(library, document, maps("comment_likes"), value.comment_id);
            } else if constexpr (std::is_same_v<T, A::LikeComment>) {
                // The key is rebuilt with document::comment_key from the same three values the
                // writer used, so the mirror reads the entry just written.
                return mirror_comment_like(library, document, maps("comment_likes"),
                    document::comment_key(value.comment_id, value.video_id, value.index));
            } else {
                // Replies are written and never read back; the rest the document refuses.
                return false;
            }
        },
        action.value);
}

// Reports whether every section the action's mirror reads has a map: likes, the queue, both
// subscription sections, or comment likes; every other alternative gives true.
bool mirrors_as_whole_read(const Document& document, const LumeAction& action)
{
    auto const root = ObjId::root();
    auto const lume = document::maps_under(document, std::span(&root, 1), "lume");
    // True when at least one map for key sits under the lume maps.
    auto const has = [&](std::string_view key) { return !document::maps_under(document, lume, key).empty(); };
    return std::visit(
        [&](const auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            using A = LumeAction;
            if constexpr (std::is_same_v<T, A::SetVideoLiked>) {
                return has("likes");
            } else if constexpr (std::is_same_v<T,
                                     A::AddToQueue> || std::is_same_v<T, A::SetQueueMembership>) {
                return has("queue");
            } else if constexpr (std::is_same_v<T, A::SetSubscription>) {
                // Subscriptions need both maps, since mirror_action updates the list and the
                // change times together.
                return has("subscriptions") && has("subscription_changes");
            } else if constexpr (std::is_same_v<T, A::SetCommentLiked> || std::is_same_v<T, A::LikeComment>) {
                return has("comment_likes");
            } else {
                // The settings are read key by key, whole or not; replies are never read back.
                return true;
            }
        },
        action.value);
}

} // namespace actions
