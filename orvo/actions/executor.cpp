/*
 * Runs one operation on a document inside a transaction, then hands the action and the new heads
 * to the transport. run refuses transports that do not apply locally, switches the actor when
 * asked, and applies the operation. It rolls back on error, or otherwise commits with the current
 * wall-clock milliseconds before replicating. The two entry points differ only in the commit
 * message.
 */
#include "orvo/actions/executor.hpp"

#include "orvo/runtime/wall_clock.hpp"

#include <optional>

namespace orvo::actions::executor {
namespace {

std::expected<void, ActionError> run(orvo::automerge::Document& document, const DocumentOperation& operation,
    const EncodedAction& encoded, Transport& transport, std::span<const std::uint8_t> actor,
    std::optional<std::string> message)
{
    if (!transport.applies_locally())
        return std::unexpected(ActionError::refused("the transport does not apply actions locally"));
    // The actor changes only when a non-empty id differs from the current one, and it stays set
    // even if the operation then fails.
    if (!actor.empty()
        && !std::equal(actor.begin(), actor.end(), document.actor().begin(), document.actor().end()))
        document.set_actor(orvo::automerge::ActorId(actor.begin(), actor.end()));

    auto transaction = document.transaction();
    auto applied = operation.apply(document, transaction);
    if (!applied) {
        transaction.rollback();
        return std::unexpected(std::move(applied.error()));
    }
    transaction.commit(std::move(message), orvo::runtime::unix_milliseconds_now());
    // Heads are read after the commit, so the transport sees the state that includes this change.
    auto const heads = document.heads();
    transport.replicate(encoded, heads);
    return {};
}

} // namespace

std::expected<void, ActionError> dispatch_by(orvo::automerge::Document& document,
    const DocumentOperation& operation, const EncodedAction& encoded, Transport& transport,
    std::span<const std::uint8_t> actor)
{
    return run(document, operation, encoded, transport, actor, std::nullopt);
}

std::expected<void, ActionError> dispatch_by_with_context(orvo::automerge::Document& document,
    const DocumentOperation& operation, const EncodedAction& encoded, Transport& transport,
    std::span<const std::uint8_t> actor, const ActionContext& context)
{
    return run(document, operation, encoded, transport, actor, context.label);
}

} // namespace orvo::actions::executor
