/*
 * Maps each `SettingFlag` to its variant name, used by the JSON and debug forms, and to its
 * lower-case settings key. Both have exact, case-sensitive reverse lookups. Forward lookups index
 * a table by the enumerator's numeric value. Reverse lookups scan the table and return the
 * `all_setting_flags` entry at the same position.
 */
#include "model/setting_flag.hpp"

namespace model {

namespace {

// Must stay in enum declaration order: `setting_key(SettingFlag::DeArrowTitles)` reads index 2 and
// returns "dearrow_titles".
constexpr std::array<std::string_view, setting_flag_count> setting_keys {
    "sponsorblock",
    "dearrow",
    "dearrow_titles",
    "dearrow_thumbnails",
    "return_dislike",
    "autoplay",
    "show_comments",
};

} // namespace

std::string_view variant_name(SettingFlag flag)
{
    return setting_flag_names[static_cast<std::size_t>(flag)];
}

std::optional<SettingFlag> setting_flag_from_name(std::string_view name)
{
    for (std::size_t i = 0; i < setting_flag_names.size(); ++i)
        if (setting_flag_names[i] == name)
            return all_setting_flags[i];
    return std::nullopt;
}

std::string_view setting_key(SettingFlag flag)
{
    return setting_keys[static_cast<std::size_t>(flag)];
}

std::optional<SettingFlag> setting_flag_from_key(std::string_view key)
{
    for (std::size_t i = 0; i < setting_keys.size(); ++i)
        if (setting_keys[i] == key)
            return all_setting_flags[i];
    return std::nullopt;
}

void debug_fmt(std::string& out, SettingFlag flag)
{
    out.append(variant_name(flag));
}

orvo::json::Value to_value(SettingFlag value)
{
    return orvo::json::Value(variant_name(value));
}

orvo::json::Result<void> read(const orvo::json::Value& value, SettingFlag& out)
{
    return orvo::json::read_unit_enum(value, out, std::span<const std::string_view>(setting_flag_names));
}

} // namespace model
