#pragma once

#include "model/segment_mode.hpp"
#include "model/setting_flag.hpp"
#include "model/sponsor_category.hpp"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace model {

// The preferred-quality choices, in the order the settings screen and the registry offer them.
inline constexpr std::array<std::string_view, 4> preferred_qualities {"1080p", "720p", "480p", "auto"};

[[nodiscard]] bool is_preferred_quality(std::string_view quality);

// The user's playback and community-service preferences.
struct Settings {
    std::string preferred_quality;
    // Keyed by the category's key text ("sponsor", "music_offtopic", ...), not by the enum.
    std::map<std::string, SegmentMode> sponsor_categories;
    bool sponsorblock = true;
    bool dearrow = true;
    bool dearrow_titles = true;
    bool dearrow_thumbnails = true;
    bool return_dislike = true;
    bool autoplay = true;
    bool show_comments = true;

    // "1080p", every category on `Skip` except "filler" on `Disabled`, every flag on.
    [[nodiscard]] static Settings default_settings();

    // How a category is handled: `Disabled` for all while `sponsorblock` is off; otherwise the
    // map's entry, and `Skip` for a key the map lacks.
    [[nodiscard]] SegmentMode segment_mode(SponsorCategory category) const;

    [[nodiscard]] bool flag(SettingFlag flag) const;
    void set_flag(SettingFlag flag, bool enabled);

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The category's segments are shown or skipped (its mode is not `Disabled`).
[[nodiscard]] bool segment_enabled(const Settings& settings, SponsorCategory category);

void debug_fmt(std::string& out, const Settings& settings);

} // namespace model
