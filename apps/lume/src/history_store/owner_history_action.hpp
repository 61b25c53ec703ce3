#pragma once

#include "history_store/history_entry_record.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/automerge/document.hpp"
#include "orvo/base/json/error.hpp"
#include "orvo/base/json/record.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace history_store {

// One change to the owner-local history document.
struct OwnerHistoryAction {
    struct SetEntry {
        static constexpr std::string_view name = "SetEntry";
        std::string video_id;
        std::uint64_t watched_at_ms = 0;
        bool present = false;
        std::string mutation_id;
        // What the history page shows for the video. Written as a "video" member after the
        // four fields, and only when given; an entry set without details keeps the ones the
        // video's entry already has.
        std::optional<HistoryVideoDetails> video = std::nullopt;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &SetEntry::video_id),
                orvo::json::field("watched_at_ms", &SetEntry::watched_at_ms),
                orvo::json::field("present", &SetEntry::present),
                orvo::json::field("mutation_id", &SetEntry::mutation_id)};
        }
        friend bool operator==(const SetEntry&, const SetEntry&) = default;
    };
    struct Clear {
        static constexpr std::string_view name = "Clear";
        std::uint64_t cleared_at_ms = 0;
        std::string clear_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("cleared_at_ms", &Clear::cleared_at_ms),
                orvo::json::field("clear_id", &Clear::clear_id)};
        }
        friend bool operator==(const Clear&, const Clear&) = default;
    };
    struct LegacyMigrationComplete {
        static constexpr std::string_view name = "LegacyMigrationComplete";
        static constexpr auto fields() { return std::tuple<> {}; }
        friend bool operator==(const LegacyMigrationComplete&, const LegacyMigrationComplete&) = default;
    };

    using Variant = std::variant<SetEntry, Clear, LegacyMigrationComplete>;
    Variant value;

    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> OwnerHistoryAction(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    [[nodiscard]] std::string_view variant_name() const;

    template<class Alternative> [[nodiscard]] const Alternative* get_if() const
    {
        return std::get_if<Alternative>(&value);
    }

    // The externally tagged JSON form: "LegacyMigrationComplete" or {"Variant": {fields...}}.
    [[nodiscard]] orvo::json::Value serialize() const;
    [[nodiscard]] std::string serialize_to_string() const;
    [[nodiscard]] static orvo::json::Result<OwnerHistoryAction> deserialize(std::string_view text);

    // The document operation of the action: writes it through `tx`, which is open on `doc`. The
    // "owner_history" map and the map below it that the variant writes to are created when
    // missing or of another kind. On an error the caller rolls the transaction back.
    [[nodiscard]] std::expected<void, orvo::actions::ActionError> apply(
        const orvo::automerge::Document& doc, orvo::automerge::Transaction& tx) const;

    // Diagnostic text: `SetEntry { video_id: "a", watched_at_ms: 1, present: true, mutation_id: "m" }`.
    void fmt(std::string& out) const;

    friend bool operator==(const OwnerHistoryAction&, const OwnerHistoryAction&) = default;
};

void debug_fmt(std::string& out, const OwnerHistoryAction& action);

} // namespace history_store
