#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace device_sync {

// The watched video of a history item (Grayjay's record `Vid`). Read only.
struct Vid {
    std::optional<std::string> url;
    // What the device says about the video, for showing it without fetching it. Each is taken
    // only when it has the expected form; a different one leaves it out, never the item.
    std::optional<std::string> name;
    std::optional<std::string> author_name;
    std::optional<std::string> author_url;
    std::optional<std::uint32_t> duration_s;
    std::optional<std::string> thumbnail_url; // the largest of the thumbnails

    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, Vid& out);
    friend bool operator==(const Vid&, const Vid&) = default;
};

} // namespace device_sync
