/*
 * Defines `LumeAction`, the closed set of sixteen changes to the shared library document, as a
 * `std::variant` of small structs. Each alternative declares a `name`, used as its JSON tag and
 * its variant name, and a `fields()` tuple that binds JSON keys to members; the `orvo::json`
 * helpers use both to serialize, read back and print it. `code()` and `variant_name` both follow
 * the order of `Variant`, so reordering the alternatives changes both. Writing into the document
 * goes through `apply`, given the document and a transaction open on it.
 */
#pragma once

#include "model/segment_mode.hpp"
#include "model/setting_flag.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/base/json/error.hpp"
#include "orvo/base/json/record.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/base/json/writer.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace orvo::automerge {
// Forward declarations are enough because `apply` takes these types only by reference.
class Document;
class Transaction;
} // namespace orvo::automerge

namespace actions {

// One change to the shared library document. Variants whose names begin with "Set" carry the
// new state; the toggles carry none.
struct LumeAction {
    // A toggle with no target state, so `apply` refuses it; it names only the video.
    struct LikeVideo {
        // This name is both the JSON tag and what `variant_name` returns for the alternative.
        static constexpr std::string_view name = "LikeVideo";
        std::string video_id;
        static constexpr auto fields()
        {
            // Each `field` pairs a JSON key with a member pointer; the key is the name the JSON
            // text uses.
            return std::tuple {orvo::json::field("video_id", &LikeVideo::video_id)};
        }
        // Defaulted equality compares members in order; `LumeAction`'s own equality relies on it.
        friend bool operator==(const LikeVideo&, const LikeVideo&) = default;
    };
    // The explicit counterpart of `LikeVideo`: the video and whether it ends up liked.
    struct SetVideoLiked {
        static constexpr std::string_view name = "SetVideoLiked";
        std::string video_id;
        bool liked = false;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &SetVideoLiked::video_id),
                orvo::json::field("liked", &SetVideoLiked::liked)};
        }
        friend bool operator==(const SetVideoLiked&, const SetVideoLiked&) = default;
    };
    // A toggle for the queue; `SetQueueMembership` carries the explicit state.
    struct AddToQueue {
        static constexpr std::string_view name = "AddToQueue";
        std::string video_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &AddToQueue::video_id)};
        }
        friend bool operator==(const AddToQueue&, const AddToQueue&) = default;
    };
    struct SetQueueMembership {
        static constexpr std::string_view name = "SetQueueMembership";
        std::string video_id;
        bool queued = false;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &SetQueueMembership::video_id),
                orvo::json::field("queued", &SetQueueMembership::queued)};
        }
        friend bool operator==(const SetQueueMembership&, const SetQueueMembership&) = default;
    };
    // A history action, so `apply` refuses it before writing; it carries the owner, the video, a
    // time in milliseconds, a presence flag and a mutation id.
    struct SetHistoryEntry {
        static constexpr std::string_view name = "SetHistoryEntry";
        std::string owner_id;
        std::string video_id;
        std::uint64_t watched_at_ms = 0;
        bool present = false;
        std::string mutation_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("owner_id", &SetHistoryEntry::owner_id),
                orvo::json::field("video_id", &SetHistoryEntry::video_id),
                orvo::json::field("watched_at_ms", &SetHistoryEntry::watched_at_ms),
                orvo::json::field("present", &SetHistoryEntry::present),
                orvo::json::field("mutation_id", &SetHistoryEntry::mutation_id)};
        }
        friend bool operator==(const SetHistoryEntry&, const SetHistoryEntry&) = default;
    };
    // Also a history action refused by `apply`; it carries the owner, a time in milliseconds and a
    // clear id.
    struct ClearHistory {
        static constexpr std::string_view name = "ClearHistory";
        std::string owner_id;
        std::uint64_t cleared_at_ms = 0;
        std::string clear_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("owner_id", &ClearHistory::owner_id),
                orvo::json::field("cleared_at_ms", &ClearHistory::cleared_at_ms),
                orvo::json::field("clear_id", &ClearHistory::clear_id)};
        }
        friend bool operator==(const ClearHistory&, const ClearHistory&) = default;
    };
    // A toggle, refused by `apply`; `SetSubscription` carries the target state.
    struct ToggleSubscription {
        static constexpr std::string_view name = "ToggleSubscription";
        std::string channel_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("channel_id", &ToggleSubscription::channel_id)};
        }
        friend bool operator==(const ToggleSubscription&, const ToggleSubscription&) = default;
    };
    // The explicit subscription state of one channel.
    struct SetSubscription {
        static constexpr std::string_view name = "SetSubscription";
        std::string channel_id;
        bool subscribed = false;
        // When the change was made (Unix seconds), for a change made on another device; a
        // change made here is recorded at the time it is applied.
        std::optional<std::int64_t> changed_at;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("channel_id", &SetSubscription::channel_id),
                orvo::json::field("subscribed", &SetSubscription::subscribed),
                orvo::json::field_or_default("changed_at", &SetSubscription::changed_at)};
        }
        friend bool operator==(const SetSubscription&, const SetSubscription&) = default;
    };
    // Defaults to the `SponsorBlock` flag, disabled.
    struct SetSetting {
        static constexpr std::string_view name = "SetSetting";
        model::SettingFlag setting = model::SettingFlag::SponsorBlock;
        bool enabled = false;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("setting", &SetSetting::setting),
                orvo::json::field("enabled", &SetSetting::enabled)};
        }
        friend bool operator==(const SetSetting&, const SetSetting&) = default;
    };
    // With an empty field tuple this alternative has no members, and its JSON form is the bare
    // tag.
    struct CyclePreferredQuality {
        static constexpr std::string_view name = "CyclePreferredQuality";
        static constexpr auto fields() { return std::tuple<> {}; }
        friend bool operator==(const CyclePreferredQuality&, const CyclePreferredQuality&) = default;
    };
    // The quality is free text here; `apply` refuses an unknown one before writing.
    struct SetPreferredQuality {
        static constexpr std::string_view name = "SetPreferredQuality";
        std::string quality;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("quality", &SetPreferredQuality::quality)};
        }
        friend bool operator==(const SetPreferredQuality&, const SetPreferredQuality&) = default;
    };
    // Sets how one sponsor category's segments are handled; defaults to `Sponsor` and `Skip`.
    struct SetSponsorCategory {
        static constexpr std::string_view name = "SetSponsorCategory";
        model::SponsorCategory category = model::SponsorCategory::Sponsor;
        model::SegmentMode mode = model::SegmentMode::Skip;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("category", &SetSponsorCategory::category),
                orvo::json::field("mode", &SetSponsorCategory::mode)};
        }
        friend bool operator==(const SetSponsorCategory&, const SetSponsorCategory&) = default;
    };
    // Carries both the comment id and the video id with an index, the inputs `comment_key` uses:
    // the id when not empty, else "{video id}#{index}".
    struct LikeComment {
        static constexpr std::string_view name = "LikeComment";
        std::string video_id;
        std::uint64_t index = 0;
        std::string comment_id;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &LikeComment::video_id),
                orvo::json::field("index", &LikeComment::index),
                orvo::json::field("comment_id", &LikeComment::comment_id)};
        }
        friend bool operator==(const LikeComment&, const LikeComment&) = default;
    };
    // The explicit like state of one comment, keyed by its comment id alone.
    struct SetCommentLiked {
        static constexpr std::string_view name = "SetCommentLiked";
        std::string comment_id;
        bool liked = false;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("comment_id", &SetCommentLiked::comment_id),
                orvo::json::field("liked", &SetCommentLiked::liked)};
        }
        friend bool operator==(const SetCommentLiked&, const SetCommentLiked&) = default;
    };
    // Carries the same comment identification as `LikeComment` plus the reply text, but no reply
    // id.
    struct ReplyToComment {
        static constexpr std::string_view name = "ReplyToComment";
        std::string video_id;
        std::uint64_t index = 0;
        std::string comment_id;
        std::string text;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("video_id", &ReplyToComment::video_id),
                orvo::json::field("index", &ReplyToComment::index),
                orvo::json::field("comment_id", &ReplyToComment::comment_id),
                orvo::json::field("text", &ReplyToComment::text)};
        }
        friend bool operator==(const ReplyToComment&, const ReplyToComment&) = default;
    };
    // The reply handler in encode.cpp fills `reply_id` from `stable_hash` of the comment id and
    // text and sets `active` to true.
    struct SetCommentReply {
        static constexpr std::string_view name = "SetCommentReply";
        std::string comment_id;
        std::string reply_id;
        std::string text;
        bool active = false;
        static constexpr auto fields()
        {
            return std::tuple {orvo::json::field("comment_id", &SetCommentReply::comment_id),
                orvo::json::field("reply_id", &SetCommentReply::reply_id),
                orvo::json::field("text", &SetCommentReply::text),
                orvo::json::field("active", &SetCommentReply::active)};
        }
        friend bool operator==(const SetCommentReply&, const SetCommentReply&) = default;
    };

    using Variant = std::variant<LikeVideo, SetVideoLiked, AddToQueue, SetQueueMembership, SetHistoryEntry,
        ClearHistory, ToggleSubscription, SetSubscription, SetSetting, CyclePreferredQuality,
        SetPreferredQuality, SetSponsorCategory, LikeComment, SetCommentLiked, ReplyToComment,
        SetCommentReply>;
    // The only data member; a default-constructed action holds a `LikeVideo` with an empty video
    // id, as `std::variant` builds its first alternative.
    Variant value;

    LumeAction() = default;
    // Implicit so an alternative can be given wherever a `LumeAction` is expected, as encode.cpp
    // does with a `SetCommentReply`; the constraint limits it to alternatives of `Variant`.
    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> LumeAction(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    // The variant's code: its position in declaration order.
    [[nodiscard]] std::size_t code() const { return value.index(); }
    // The `name` of the held alternative, e.g. "SetSetting".
    [[nodiscard]] std::string_view variant_name() const;

    // Null when another alternative is held; the pointer refers into `value` and lives only as
    // long as this action.
    template<class Alternative> [[nodiscard]] const Alternative* get_if() const
    {
        return std::get_if<Alternative>(&value);
    }

    // The externally tagged JSON form: "Unit" or {"Variant": {"field": value, ...}}.
    [[nodiscard]] orvo::json::Value serialize() const;
    // Writes the tree from `serialize`, so it matches the string form.
    void serialize_to_writer(orvo::json::Writer& writer) const;
    // The dumped text of `serialize`, the same form that `deserialize` reads.
    [[nodiscard]] std::string serialize_to_string() const;

    // Reads the JSON text back. Any fault gives the reader's error and no value.
    [[nodiscard]] static orvo::json::Result<LumeAction> deserialize(std::string_view text);
    // Like `deserialize`, but starts from a parsed tree.
    [[nodiscard]] static orvo::json::Result<LumeAction> deserialize_value(const orvo::json::Value& value);

    // Diagnostic text: `CyclePreferredQuality` or `SetSetting { setting: Autoplay, enabled: false }`.
    void fmt(std::string& out) const;

    // Writes the action into the shared library document through `transaction` (open on
    // `document`); the toggles, the history actions and unknown qualities are refused before
    // anything is written. Defined in lume_action_apply.cpp.
    [[nodiscard]] std::expected<void, orvo::actions::ActionError> apply(
        const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const;
    // True for the queue and reply actions.
    [[nodiscard]] bool kind_flag() const;

    // Equal only when both hold the same alternative with equal fields.
    friend bool operator==(const LumeAction&, const LumeAction&) = default;
};

// Free form of `fmt`, forwarding to the member.
void debug_fmt(std::string& out, const LumeAction& value);

} // namespace actions
