#pragma once

#include "orvo/actions/action_host.hpp"

namespace orvo_ui::persist {

// Opens the action host whose document survives a restart: kept in the user's data folder
// (see ActionHost::open_default), in memory when there is none. The launch record hands
// this to the platform; applications do not call it themselves.
[[nodiscard]] orvo::actions::ActionHost open();

} // namespace orvo_ui::persist
