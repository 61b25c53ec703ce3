#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"

#include <optional>
#include <string>

namespace device_sync {

// The watched video of a history item (Grayjay's record `Vid`). Read only.
struct Vid {
    std::optional<std::string> url;

    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, Vid& out);
    friend bool operator==(const Vid&, const Vid&) = default;
};

} // namespace device_sync
