/*
 * Applies one LumeAction to the shared Automerge document as scalar writes beneath the root's
 * "lume" map. LumeAction::apply first refuses the alternatives listed in is_refused. It also
 * checks the subscription channel and the preferred quality, then reads the "lume" map and visits
 * the action with a Writer. Each Writer overload reaches a path of nested maps from "lume" with
 * ensure and stores one or two scalars with put. A document error becomes ActionError::automerge
 * and stops at the first failing step. kind_flag separately reports a fixed subset of the
 * alternatives.
 */
#include "actions/document.hpp"
#include "actions/lume_action.hpp"
#include "model/settings.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/automerge/document.hpp"
#include "orvo/automerge/transaction.hpp"
#include "orvo/runtime/wall_clock.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace actions {
namespace {

using orvo::actions::ActionError;
using orvo::automerge::Document;
using orvo::automerge::ObjId;
using orvo::automerge::ScalarValue;
using orvo::automerge::Transaction;

// Shared by apply's early refusal and the Writer's catch-all overload, so both paths give the same
// message.
constexpr std::string_view not_accepted = "this Lume action is not accepted by the shared document";

// Writes one action below the "lume" map. Each step either succeeds or ends the apply with
// the document error; the caller's transaction then rolls every earlier step back.
class Writer {
public:
    // Holds references to the document and transaction, so a Writer must not outlive the apply
    // call that builds it; lume is the map that every path starts from.
    Writer(const Document& document, Transaction& transaction, ObjId lume)
        : document_(document)
        , transaction_(transaction)
        , lume_(lume)
    { }

    std::expected<void, ActionError> operator()(const LumeAction::SetVideoLiked& a)
    {
        return put_in({"likes"}, a.video_id, a.liked);
    }
    std::expected<void, ActionError> operator()(const LumeAction::AddToQueue& a)
    {
        return put_in({"queue"}, a.video_id, true);
    }
    std::expected<void, ActionError> operator()(const LumeAction::SetQueueMembership& a)
    {
        return put_in({"queue"}, a.video_id, a.queued);
    }
    // The time of the change goes beside the state, so that devices can tell an unsubscribe
    // from a subscription they never had and which of two changes came last.
    std::expected<void, ActionError> operator()(const LumeAction::SetSubscription& a)
    {
        if (auto done = put_in({"subscriptions"}, a.channel_id, a.subscribed); !done)
            return done;
        // A time from elsewhere is never later than now: a device clock that runs ahead must
        // not outweigh every later change.
        auto const now = orvo::runtime::unix_seconds_now();
        // Example: with now at 1000, a changed_at of 1200 is stored as 1000, one of 900 stays 900,
        // and a missing changed_at stores 1000.
        return put_in({"subscription_changes"}, a.channel_id, std::min(a.changed_at.value_or(now), now));
    }
    std::expected<void, ActionError> operator()(const LumeAction::SetSetting& a)
    {
        return put_in({"settings"}, model::setting_key(a.setting), a.enabled);
    }
    std::expected<void, ActionError> operator()(const LumeAction::SetPreferredQuality& a)
    {
        return put_in({"settings"}, "preferred_quality", a.quality);
    }
    std::expected<void, ActionError> operator()(const LumeAction::SetSponsorCategory& a)
    {
        return put_in({"settings", "sponsor_categories"}, model::category_key(a.category),
            std::string(model::document_text(a.mode)));
    }
    std::expected<void, ActionError> operator()(const LumeAction::LikeComment& a)
    {
        // Stores true under a key built from the comment, video and index, while SetCommentLiked
        // below keys by the bare comment_id and can store false.
        return put_in({"comment_likes"}, document::comment_key(a.comment_id, a.video_id, a.index), true);
    }
    std::expected<void, ActionError> operator()(const LumeAction::SetCommentLiked& a)
    {
        return put_in({"comment_likes"}, a.comment_id, a.liked);
    }
    std::expected<void, ActionError> operator()(const LumeAction::ReplyToComment& a)
    {
        auto const key = document::comment_key(a.comment_id, a.video_id, a.index);
        // Each reply is its own entry in a map named by the comment key; the entry's key is the
        // stable_hash of that key and the text, and its value is the text.
        return put_in({"comment_replies", key}, document::stable_hash(key, a.text), a.text);
    }
    std::expected<void, ActionError> operator()(const LumeAction::SetCommentReply& a)
    {
        // Three levels deep: comment_replies, the comment, then the reply. text is written before
        // active, so a failed text write leaves active unwritten.
        auto reply = ensure({"comment_replies", a.comment_id, a.reply_id});
        if (!reply)
            return std::unexpected(std::move(reply.error()));
        auto text = put(*reply, "text", a.text);
        if (!text)
            return text;
        return put(*reply, "active", a.active);
    }
    // Refused before the writer runs.
    template<class Refused> std::expected<void, ActionError> operator()(const Refused& /*refused*/)
    {
        // std::visit needs an overload for every alternative, so this catch-all lets the refused
        // alternatives compile; it returns the same refusal apply gives earlier.
        return std::unexpected(ActionError::refused(std::string(not_accepted)));
    }

private:
    // Reads one key at a time with document::read_value, starting from lume and moving into the
    // value each key yields; an empty path yields lume itself, and the first error ends the walk.
    std::expected<ObjId, ActionError> ensure(std::initializer_list<std::string_view> path)
    {
        ObjId current = lume_;
        for (auto const key : path) {
            auto next = document::read_value(document_, transaction_, current, key);
            if (!next)
                return std::unexpected(ActionError::automerge(next.error()));
            current = *next;
        }
        return current;
    }

    template<class V> std::expected<void, ActionError> put(ObjId map, std::string_view key, V value)
    {
        ScalarValue scalar;
        // Booleans and 64-bit integers keep their own scalar type; any other value is turned into
        // a std::string, so V must be convertible to one.
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::int64_t>)
            scalar = value;
        else
            scalar = std::string(std::move(value));
        auto done = transaction_.put(map, key, std::move(scalar));
        if (!done)
            return std::unexpected(ActionError::automerge(done.error()));
        return {};
    }

    // Resolves the map at path and writes one scalar under key there; an error on the path returns
    // before any write.
    template<class V>
    std::expected<void, ActionError> put_in(
        std::initializer_list<std::string_view> path, std::string_view key, V value)
    {
        auto map = ensure(path);
        if (!map)
            return std::unexpected(std::move(map.error()));
        return put(*map, key, std::move(value));
    }

    const Document& document_;
    Transaction& transaction_;
    ObjId lume_;
};

// These alternatives are turned away in apply before the document is read.
bool is_refused(const LumeAction::Variant& value)
{
    return std::holds_alternative<LumeAction::LikeVideo>(value)
        || std::holds_alternative<LumeAction::SetHistoryEntry>(value)
        || std::holds_alternative<LumeAction::ClearHistory>(value)
        || std::holds_alternative<LumeAction::ToggleSubscription>(value)
        || std::holds_alternative<LumeAction::CyclePreferredQuality>(value);
}

} // namespace

std::expected<void, ActionError> LumeAction::apply(const Document& document, Transaction& transaction) const
{
    if (is_refused(value))
        return std::unexpected(ActionError::refused(std::string(not_accepted)));
    // The reader passes over empty keys, so a subscription stored under an empty channel would
    // never show up.
    if (const auto* subscription = get_if<SetSubscription>();
        subscription && subscription->channel_id.empty())
        return std::unexpected(ActionError::refused("a subscription needs a channel"));
    // Only qualities that model::is_preferred_quality accepts are written; the reader applies the
    // same test and skips any other stored text.
    if (const auto* quality = get_if<SetPreferredQuality>();
        quality && !model::is_preferred_quality(quality->quality))
        return std::unexpected(
            ActionError::refused(fmt::format("unsupported preferred quality: {}", quality->quality)));

    // Every check comes before this read, so a refused action returns before any document access.
    auto lume = document::read_value(document, transaction, ObjId::root(), "lume");
    if (!lume)
        return std::unexpected(ActionError::automerge(lume.error()));
    Writer writer(document, transaction, *lume);
    return std::visit(writer, value);
}

bool LumeAction::kind_flag() const
{
    // True for both queue actions and both reply actions, false for every other alternative.
    return std::holds_alternative<AddToQueue>(value) || std::holds_alternative<SetQueueMembership>(value)
        || std::holds_alternative<ReplyToComment>(value) || std::holds_alternative<SetCommentReply>(value);
}

} // namespace actions
