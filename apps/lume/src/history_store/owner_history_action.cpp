/*
 * Implements `OwnerHistoryAction`: tagged JSON forms plus a hand-added "video" member for
 * `SetEntry`, and the document write of each variant. `apply` first ensures the "owner_history"
 * map under the root, then the map below it that the variant writes to, and then puts one value.
 * That value is a record's JSON under the video id, the decimal clear time under the clear id, or
 * true as the migration flag. Automerge failures become `ActionError`s.
 */
#include "history_store/owner_history_action.hpp"

#include "history_store/history_entry_record.hpp"
#include "history_store/history_keys.hpp"
#include "history_store/history_reading.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/base/try.hpp"
#include "orvo/base/utf8.hpp"

#include <fmt/format.h>

namespace history_store {
namespace {

namespace am = orvo::automerge;

using orvo::actions::ActionError;

std::unexpected<ActionError> automerge_failure(const am::Error& error)
{
    return std::unexpected(ActionError::automerge(error));
}

// The map under `key`: the existing one when the winning value is a map, otherwise a new empty
// map that replaces whatever was there.
std::expected<am::ObjId, ActionError> ensure_map(
    const am::Document& doc, am::Transaction& tx, am::ObjId parent, std::string_view key)
{
    // `get` returns the winning value. Only a map is reused; a string or other value there is
    // replaced by a new empty map through `tx`.
    if (auto current = doc.get(parent, key); current && current->is_map()) {
        return current->object().id;
    }
    auto created = tx.put_object(parent, key, am::ObjType::Map);
    if (!created) {
        return automerge_failure(created.error());
    }
    return *created;
}

} // namespace

std::string_view OwnerHistoryAction::variant_name() const
{
    // The active index selects the name from the list built in `Variant` order.
    return orvo::json::variant_names<Variant>()[value.index()];
}

orvo::json::Value OwnerHistoryAction::serialize() const
{
    auto tree = orvo::json::tagged_to_value(value);
    // A tagged `SetEntry` is an object with a single member holding the fields, so "video" is
    // appended to that inner object only when details are given.
    if (const auto* entry = get_if<SetEntry>(); entry != nullptr && entry->video) {
        tree.members().front().value.push_member("video", entry->video->to_value());
    }
    return tree;
}

std::string OwnerHistoryAction::serialize_to_string() const
{
    return serialize().dump();
}

orvo::json::Result<OwnerHistoryAction> OwnerHistoryAction::deserialize(std::string_view text)
{
    ORVO_TRY(tree, orvo::json::parse(text));
    ORVO_TRY(variant, orvo::json::read_tagged<Variant>(*tree, "OwnerHistoryAction"));
    // `LegacyMigrationComplete` is written as a bare string, so the object checks guard against
    // reading members of a non-object tree.
    if (auto* entry = std::get_if<SetEntry>(&*variant); entry != nullptr && tree->is_object()) {
        if (const auto& fields = tree->members().front().value; fields.is_object()) {
            if (const auto* video = fields.find("video")) {
                entry->video = HistoryVideoDetails::from_value(*video);
            }
        }
    }
    return OwnerHistoryAction(std::move(*variant));
}

std::expected<void, ActionError> OwnerHistoryAction::apply(const am::Document& doc, am::Transaction& tx) const
{
    // The history map is ensured for every variant, the migration flag included.
    ORVO_TRY(history, ensure_map(doc, tx, am::ObjId::root(), keys::owner_history));
    if (const auto* entry = get_if<SetEntry>()) {
        ORVO_TRY(entries, ensure_map(doc, tx, *history, keys::entries));
        // The JSON writer would silently replace ill-formed UTF-8, which would change the
        // mutation id that decides between concurrent records.
        if (!orvo::utf8::is_valid(entry->mutation_id)) {
            return std::unexpected(ActionError::refused(
                "could not encode owner history entry: the mutation id is not valid UTF-8"));
        }
        HistoryEntryRecord record {entry->present, entry->watched_at_ms, entry->mutation_id, entry->video};
        // An entry given without details takes those of the video's current winning record over
        // all concurrent entries maps, so the put does not drop them.
        if (!record.video) {
            const auto history_maps = owner_history_maps(doc);
            const auto entries_maps = maps_under(doc, history_maps, keys::entries);
            if (auto current = winning_record(doc, entries_maps, entry->video_id)) {
                record.video = std::move(current->video);
            }
        }
        if (auto put = tx.put(*entries, entry->video_id, record.to_json()); !put) {
            return automerge_failure(put.error());
        }
        return {};
    }
    if (const auto* clear = get_if<Clear>()) {
        ORVO_TRY(clears, ensure_map(doc, tx, *history, keys::clears));
        // Stored as decimal text, the form `latest_clear` parses back. Example: 250 becomes "250".
        if (auto put = tx.put(*clears, clear->clear_id, fmt::format("{}", clear->cleared_at_ms)); !put) {
            return automerge_failure(put.error());
        }
        return {};
    }
    // Reached only for `LegacyMigrationComplete`, the one alternative left.
    if (auto put = tx.put(*history, keys::legacy_migration, true); !put) {
        return automerge_failure(put.error());
    }
    return {};
}

void OwnerHistoryAction::fmt(std::string& out) const
{
    orvo::json::tagged_debug(out, value);
}

void debug_fmt(std::string& out, const OwnerHistoryAction& action)
{
    // Forwards to the member, which prints the tagged form with its fields.
    action.fmt(out);
}

} // namespace history_store
