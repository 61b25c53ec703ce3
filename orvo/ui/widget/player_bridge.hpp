#pragma once

#include <cstdint>
#include <optional>

namespace orvo_ui::widget {

struct PlayerDimensions {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool known = false;
};

// The questions the platform asks of whatever hosts a video player in a tree.
class PlayerBridge {
public:
    virtual ~PlayerBridge() = default;
    virtual std::optional<bool> toggle_state() const = 0;
    virtual void set_toggle_state(bool on) = 0;
    virtual PlayerDimensions dimensions() const = 0;
};

} // namespace orvo_ui::widget
