/*
 * Declares the seven on/off settings as an enum, together with the parallel tables and conversions
 * that name them. Index i of `all_setting_flags`, of `setting_flag_names` and of the key table in
 * the source file all describe the enumerator whose value is i. The lookups rely on this to
 * translate between enumerator, variant name and key.
 */
#pragma once

#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The seven on/off settings; each selects the boolean of `Settings` with the same key.
enum class SettingFlag : std::uint8_t {
    SponsorBlock,
    DeArrow,
    DeArrowTitles,
    DeArrowThumbnails,
    ReturnDislike,
    Autoplay,
    ShowComments,
};

// Must equal the number of enumerators, since all three flag tables are sized by it. Adding a flag
// means raising this count and extending each table in enum order.
inline constexpr std::size_t setting_flag_count = 7;

inline constexpr std::array<SettingFlag, setting_flag_count> all_setting_flags {
    SettingFlag::SponsorBlock,
    SettingFlag::DeArrow,
    SettingFlag::DeArrowTitles,
    SettingFlag::DeArrowThumbnails,
    SettingFlag::ReturnDislike,
    SettingFlag::Autoplay,
    SettingFlag::ShowComments,
};

inline constexpr std::array<std::string_view, setting_flag_count> setting_flag_names {
    "SponsorBlock",
    "DeArrow",
    "DeArrowTitles",
    "DeArrowThumbnails",
    "ReturnDislike",
    "Autoplay",
    "ShowComments",
};

[[nodiscard]] std::string_view variant_name(SettingFlag flag);
[[nodiscard]] std::optional<SettingFlag> setting_flag_from_name(std::string_view name);

// The document key ("sponsorblock", "dearrow_titles", ...).
[[nodiscard]] std::string_view setting_key(SettingFlag flag);
[[nodiscard]] std::optional<SettingFlag> setting_flag_from_key(std::string_view key);

void debug_fmt(std::string& out, SettingFlag flag);

// JSON form: the variant name as a string.
[[nodiscard]] orvo::json::Value to_value(SettingFlag value);
[[nodiscard]] orvo::json::Result<void> read(const orvo::json::Value& value, SettingFlag& out);

} // namespace model
