/*
 * Records each replicated action with a copy of its heads, in call order, for reading through
 * pending().
 */
#include "orvo/actions/local_transport.hpp"

namespace orvo::actions {

void LocalTransport::replicate(
    const EncodedAction& action, std::span<const orvo::automerge::ChangeHash> heads)
{
    pending_.push_back({action, {heads.begin(), heads.end()}});
}

} // namespace orvo::actions
