/*
 * Captures a document's heads before a typed action and logs the heads before and after it at
 * debug level, each hash cut to its first 12 hex characters.
 */
#include "orvo/actions/bound_dispatch.hpp"

#include "orvo/actions/logger.hpp"

#include <string>

namespace orvo::actions::bound_dispatch {
namespace {

std::string short_heads(std::span<const orvo::automerge::ChangeHash> heads)
{
    std::string text;
    for (auto const& head : heads) {
        if (!text.empty())
            text += ',';
        // Each head contributes 12 characters, joined by commas with none leading or trailing.
        text += head.to_hex().substr(0, 12);
    }
    return text;
}

} // namespace

std::optional<std::vector<orvo::automerge::ChangeHash>> typed_action_before(
    const orvo::automerge::Document& document)
{
    // The result is always engaged here, since the heads are wrapped as they are.
    return document.heads();
}

void report_typed_action(const orvo::automerge::Document& /*document*/,
    std::span<const orvo::automerge::ChangeHash> before, std::span<const orvo::automerge::ChangeHash> after)
{
    // The heads are spelled out only for a log that keeps them.
    if (!logger()->should_log(spdlog::level::debug))
        return;
    logger()->debug(
        "typed action applied: heads_before=[{}] heads_after=[{}]", short_heads(before), short_heads(after));
}

} // namespace orvo::actions::bound_dispatch
