#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/history_video.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// One item of the history list a device sends (Grayjay's record `Hist`). Read only.
struct Hist {
    std::optional<Vid> video;
    // When the device's user watched it, in Unix seconds by the device's clock. A value that is
    // not a whole number of seconds is left out rather than failing the whole list.
    std::optional<std::int64_t> date;

    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, Hist& out);
    friend bool operator==(const Hist&, const Hist&) = default;
};

// Reads a history payload: a JSON array of `Hist`.
[[nodiscard]] orvo::json::Result<std::vector<Hist>> read_history(std::string_view json);

// The url of every item whose video and url are both present, in order.
[[nodiscard]] std::vector<std::string> history_urls(const std::vector<Hist>& items);

} // namespace device_sync
