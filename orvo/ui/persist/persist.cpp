/*
 * Opens the persistent action host by forwarding to ActionHost::open_default.
 */
#include "orvo/ui/persist/persist.hpp"

namespace orvo_ui::persist {

orvo::actions::ActionHost open()
{
    return orvo::actions::ActionHost::open_default();
}

} // namespace orvo_ui::persist
