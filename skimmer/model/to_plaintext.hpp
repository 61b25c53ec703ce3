#pragma once

#include "skimmer/model/rich_text.hpp"

#include <string>
#include <string_view>

namespace skimmer::model {

// The service's desktop web origin, against which relative links resolve.
inline constexpr std::string_view kDesktopWebOrigin = "https://www.youtube.com";

// Plain text of a description or a comment, for the live backend's records.
struct ToPlaintext {
    // `RichText::to_plaintext_yt_host` against the desktop web origin; a client
    // pointed at other addresses passes its own desktop origin.
    [[nodiscard]] static std::string to_plaintext(
        const richtext::RichText& text, std::string_view desktop_origin = kDesktopWebOrigin)
    {
        return text.to_plaintext_yt_host(desktop_origin);
    }
};

} // namespace skimmer::model
