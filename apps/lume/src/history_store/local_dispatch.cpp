/*
 * Applies one owner history action as a single transaction, committed with the current wall-clock
 * time in milliseconds.
 */
#include "history_store/local_dispatch.hpp"

#include <chrono>

namespace history_store {

std::expected<void, OwnerHistoryApplyError> dispatch_locally(
    orvo::automerge::Document& doc, const OwnerHistoryAction& action)
{
    auto tx = doc.transaction();
    if (auto written = action.write(doc, tx); !written) {
        // Rolling back discards edits the action already made.
        tx.rollback();
        return written;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    tx.commit(std::nullopt, now.count());
    return {};
}

} // namespace history_store
