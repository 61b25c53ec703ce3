#pragma once

#include "orvo/actions/action_error.hpp"
#include "orvo/automerge/document.hpp"
#include "orvo/automerge/transaction.hpp"
#include "orvo/base/json/value.hpp"

#include <expected>
#include <string>

namespace orvo::actions {

// How the framework applies one kind of action to a document. Each action kind of an
// application implements this once.
class DocumentOperation {
public:
    DocumentOperation() = default;
    virtual ~DocumentOperation() = default;
    DocumentOperation(const DocumentOperation&) = default;
    DocumentOperation& operator=(const DocumentOperation&) = default;
    DocumentOperation(DocumentOperation&&) = default;
    DocumentOperation& operator=(DocumentOperation&&) = default;

    // The action's diagnostic form.
    virtual void fmt(std::string& out) const = 0;
    // Writes the action through `transaction`, which is open on `document` (reads of the
    // document see the edits made so far). On an error the caller rolls every edit back.
    [[nodiscard]] virtual std::expected<void, ActionError> apply(
        const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const = 0;
    // A per-kind mark the application chooses; the framework only carries it.
    [[nodiscard]] virtual bool kind_flag() const = 0;
    // The action as the JSON its encoded form carries.
    [[nodiscard]] virtual std::expected<orvo::json::Value, ActionError> to_json() const = 0;
};

} // namespace orvo::actions
