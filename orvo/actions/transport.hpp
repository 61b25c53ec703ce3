#pragma once

#include "orvo/actions/encoded_action.hpp"
#include "orvo/automerge/model/types.hpp"

#include <span>

namespace orvo::actions {

// Where the executor hands an applied action so that other replicas can learn of it.
class Transport {
public:
    Transport() = default;
    virtual ~Transport() = default;
    Transport(const Transport&) = default;
    Transport& operator=(const Transport&) = default;
    Transport(Transport&&) = default;
    Transport& operator=(Transport&&) = default;

    // Called once per applied action with the document heads after it.
    virtual void replicate(const EncodedAction& action, std::span<const orvo::automerge::ChangeHash> heads)
        = 0;
    // Whether actions may be applied locally before any replica has seen them.
    [[nodiscard]] virtual bool applies_locally() const = 0;
};

} // namespace orvo::actions
