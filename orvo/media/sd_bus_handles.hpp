#pragma once

#include <systemd/sd-bus.h>

#include <memory>

namespace orvo::media {

// Owning pointers for sd-bus values.
struct SdBusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SdBusSlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
struct SdBusMessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};

using SdBusPtr = std::unique_ptr<sd_bus, SdBusClose>;
using SdBusSlotPtr = std::unique_ptr<sd_bus_slot, SdBusSlotUnref>;
using SdBusMessagePtr = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

// For a thread that serves one bus connection: sleeps until the bus has work, its next
// time-out passes, or `wake_fd` (an eventfd) is written; then empties the eventfd.
void wait_for_bus(sd_bus* bus, int wake_fd);

// Writes one to the eventfd, waking a thread in `wait_for_bus`.
void wake_bus_thread(int wake_fd);

} // namespace orvo::media
