/*
 * Connects library actions to the platform's dispatch. It builds the dispatch context, decodes
 * action JSON into document operations, and registers the decoder. Decoding with a library turns
 * an unsubscribe into one operation that removes every spelling of the channel. That operation
 * still reports, formats and serialises only the action that was sent, so the record of the change
 * shows what the user asked for.
 */
#include "actions/dispatch.hpp"

#include "actions/lume_action_operation.hpp"
#include "orvo/actions/humanize.hpp"
#include "orvo/actions/typed_dispatch.hpp"

namespace actions {
namespace {

// One action as it was sent, carried out as several in one change.
class ExpandedActionOperation final : public orvo::actions::DocumentOperation {
public:
    // `sent` is what the operation reports; `applied` holds the actions it carries out, in order.
    ExpandedActionOperation(LumeAction sent, std::vector<LumeAction> applied)
        : sent_(std::move(sent))
        , applied_(std::move(applied))
    { }

    // Formatting, `kind_flag` and JSON all come from the sent action alone; the extra steps are
    // not visible in the record.
    void fmt(std::string& out) const override { sent_.fmt(out); }
    [[nodiscard]] std::expected<void, orvo::actions::ActionError> apply(
        const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const override
    {
        // A refused step ends the apply; the caller's transaction drops the earlier ones.
        for (const auto& action : applied_)
            if (auto done = action.apply(document, transaction); !done)
                return done;
        return {};
    }
    [[nodiscard]] bool kind_flag() const override { return sent_.kind_flag(); }
    [[nodiscard]] std::expected<orvo::json::Value, orvo::actions::ActionError> to_json() const override
    {
        return sent_.serialize();
    }

private:
    LumeAction sent_;
    std::vector<LumeAction> applied_;
};

} // namespace

orvo::actions::ActionContext dispatch_context(
    std::string_view variant_name, std::string_view application_id, std::string_view source_label)
{
    // An empty variant name gets the generic label "Update"; otherwise the name is turned into
    // readable text.
    std::string label
        = variant_name.empty() ? std::string("Update") : orvo::actions::humanize_identifier(variant_name);
    return {std::move(label), std::string(application_id), std::string(source_label)};
}

orvo::actions::ActionContext encode_action_for_dispatch(
    std::string_view application_id, std::string_view source_label, const actions::LumeAction& action)
{
    return dispatch_context(action.variant_name(), application_id, source_label);
}

std::expected<void, orvo::actions::ActionError> dispatch_action(orvo::actions::DispatchHostState& state,
    orvo::automerge::Document& document, std::string_view action_type, const actions::LumeAction& action,
    const orvo::actions::ActionContext& context)
{
    // Wraps the action in its single-action operation; the typed dispatch works with the host
    // state and the document.
    return orvo::actions::dispatch_typed(
        state, document, action_type, actions::LumeActionOperation(action), context);
}

std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, orvo::actions::ActionError>
decode_document_action(std::string_view type_id, std::string_view json)
{
    auto decoded = actions::LumeAction::deserialize(json);
    // A parse failure is reported as a decode error under the given type id, carrying the parser's
    // message.
    if (!decoded)
        return std::unexpected(orvo::actions::ActionError::decode(type_id, decoded.error().to_string()));
    return std::make_unique<actions::LumeActionOperation>(std::move(*decoded));
}

std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, orvo::actions::ActionError>
decode_document_action_for(std::string_view type_id, std::string_view json, const model::Library& library)
{
    auto decoded = actions::LumeAction::deserialize(json);
    if (!decoded)
        return std::unexpected(orvo::actions::ActionError::decode(type_id, decoded.error().to_string()));
    // The expansion needs the library, which is why this decoder is separate from the registered
    // one.
    auto applied = expand_for_library(*decoded, library);
    return library_operation(std::move(*decoded), std::move(applied));
}

std::vector<LumeAction> expand_for_library(const LumeAction& action, const model::Library& library)
{
    // The sent action always comes first, so the later steps only add removals.
    std::vector<LumeAction> applied {action};
    const auto* unsubscribe = action.get_if<LumeAction::SetSubscription>();
    // Only an unsubscribe is expanded. A subscribe or any other action stays a single step.
    if (unsubscribe == nullptr || unsubscribe->subscribed)
        return applied;
    // Each stored spelling of the same channel other than the one sent gets its own removal, with
    // the same `changed_at`. For example, entries "a" and "b" for one channel and a sent "a" give
    // the removals "a" then "b".
    for (auto& entry : library.subscription_entries(unsubscribe->channel_id))
        if (entry != unsubscribe->channel_id)
            applied.emplace_back(
                LumeAction::SetSubscription {std::move(entry), false, unsubscribe->changed_at});
    return applied;
}

std::unique_ptr<orvo::actions::DocumentOperation> library_operation(
    LumeAction sent, std::vector<LumeAction> applied)
{
    // When nothing was added, the plain operation is used, so only expanded actions take the
    // multi-step path.
    if (applied.size() == 1 && applied.front() == sent)
        return std::make_unique<actions::LumeActionOperation>(std::move(sent));
    return std::make_unique<ExpandedActionOperation>(std::move(sent), std::move(applied));
}

void register_action_type(orvo::actions::ActionRegistry& registry)
{
    // The registry decodes without a library, so actions dispatched through it are not expanded.
    registry.register_type(std::string(lume_action_type), decode_document_action);
}

} // namespace actions
