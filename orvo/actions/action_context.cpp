/*
 * Fills a context's unset fields from defaults; a field that is already set, even to an empty
 * string, is kept.
 */
#include "orvo/actions/action_context.hpp"

namespace orvo::actions {

ActionContext ActionContext::enriched_by(const ActionContext& defaults) const
{
    ActionContext combined = *this;
    if (!combined.label)
        combined.label = defaults.label;
    if (!combined.application_id)
        combined.application_id = defaults.application_id;
    if (!combined.source_label)
        combined.source_label = defaults.source_label;
    return combined;
}

} // namespace orvo::actions
