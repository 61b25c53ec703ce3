/*
 * Provides the variant names, settings keys, labels and marker colours of `SponsorCategory`, and
 * lookups back from names and keys. Every table is indexed by the enumerator's numeric value. The
 * reverse lookups scan a table and return the `all_sponsor_categories` entry at the matching
 * position, so every table must follow the enum's declaration order.
 */
#include "model/sponsor_category.hpp"

#include <array>

namespace model {

std::string_view variant_name(SponsorCategory category)
{
    return sponsor_category_names[static_cast<std::size_t>(category)];
}

std::optional<SponsorCategory> sponsor_category_from_name(std::string_view name)
{
    for (std::size_t i = 0; i < sponsor_category_names.size(); ++i)
        if (sponsor_category_names[i] == name)
            return all_sponsor_categories[i];
    return std::nullopt;
}

void debug_fmt(std::string& out, SponsorCategory category)
{
    out.append(variant_name(category));
}

orvo::json::Value to_value(SponsorCategory value)
{
    return orvo::json::Value(variant_name(value));
}

orvo::json::Result<void> read(const orvo::json::Value& value, SponsorCategory& out)
{
    return orvo::json::read_unit_enum(value, out, std::span<const std::string_view>(sponsor_category_names));
}

namespace {

// One row of per-category data. `key` is also the key that `Settings::sponsor_categories` stores
// the category under.
struct CategoryInfo {
    std::string_view key;
    std::string_view label;
    Rgb color;
};

// Row i belongs to the enumerator with value i: `category_key(SponsorCategory::MusicOfftopic)`
// reads row 6 and returns "music_offtopic", and `category_label` reads "Non-music section" from
// the same row.
constexpr std::array<CategoryInfo, sponsor_category_count> categories {{
    {"sponsor", "Sponsor", {0x00, 0xd4, 0x00}},
    {"selfpromo", "Self-promo", {0xff, 0xff, 0x00}},
    {"interaction", "Interaction reminder", {0xcc, 0x00, 0xff}},
    {"intro", "Intermission / intro", {0x00, 0xff, 0xff}},
    {"outro", "Endcards / outro", {0x02, 0x02, 0xed}},
    {"preview", "Preview / recap", {0x00, 0x8f, 0xd6}},
    {"music_offtopic", "Non-music section", {0xff, 0x94, 0x00}},
    {"filler", "Filler tangent", {0x7a, 0x00, 0xff}},
}};

const CategoryInfo& info(SponsorCategory category)
{
    return categories[static_cast<std::size_t>(category)];
}

} // namespace

std::string_view category_key(SponsorCategory category)
{
    return info(category).key;
}
std::string_view category_label(SponsorCategory category)
{
    return info(category).label;
}
Rgb category_color(SponsorCategory category)
{
    return info(category).color;
}

// Exact match only: "Sponsor" is a variant name, not a key, so it yields none, while "sponsor"
// yields `Sponsor`.
std::optional<SponsorCategory> category_from_key(std::string_view key)
{
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].key == key)
            return all_sponsor_categories[i];
    return std::nullopt;
}

} // namespace model
