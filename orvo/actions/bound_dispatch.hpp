#pragma once

#include "orvo/automerge/document.hpp"

#include <optional>
#include <span>
#include <vector>

// Reporting of typed actions: the heads a document had before and after one.
namespace orvo::actions::bound_dispatch {

// The heads to report for the next typed action on `document`, taken before it runs.
[[nodiscard]] std::optional<std::vector<orvo::automerge::ChangeHash>> typed_action_before(
    const orvo::automerge::Document& document);

// Reports a successful typed action with the heads taken before it and those after it.
void report_typed_action(const orvo::automerge::Document& document,
    std::span<const orvo::automerge::ChangeHash> before, std::span<const orvo::automerge::ChangeHash> after);

} // namespace orvo::actions::bound_dispatch
