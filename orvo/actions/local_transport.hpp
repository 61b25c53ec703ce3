#pragma once

#include "orvo/actions/transport.hpp"

#include <vector>

namespace orvo::actions {

// A transport for a document that lives in this process only: it applies locally and keeps
// what it was asked to replicate as pending entries.
class LocalTransport final : public Transport {
public:
    struct PendingEntry {
        EncodedAction action;
        std::vector<orvo::automerge::ChangeHash> heads;
    };

    void replicate(const EncodedAction& action, std::span<const orvo::automerge::ChangeHash> heads) override;
    [[nodiscard]] bool applies_locally() const override { return true; }

    [[nodiscard]] const std::vector<PendingEntry>& pending() const { return pending_; }

private:
    std::vector<PendingEntry> pending_;
};

} // namespace orvo::actions
