#pragma once

// Device sync compares channels by the library's channel identity.
#include "model/channel_identity.hpp"

namespace device_sync {

using model::channel_identity;
using model::ChannelIdentity;
using model::entry_identity_keys;

} // namespace device_sync
