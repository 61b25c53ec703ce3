/*
 * Maps each sponsor category to its settings key, display label and colour through one table
 * indexed by the enum's value. It also maps a key back to its category by scanning that table.
 */
#include "actions/category.hpp"

#include <array>

namespace actions {

namespace {

struct CategoryInfo {
    std::string_view key;
    std::string_view label;
    model::Rgb color;
};

// The rows must follow the enum's order, because `info` indexes the table by the enum value and
// `category_from_key` returns `all_sponsor_categories[i]` for row i.
constexpr std::array<CategoryInfo, model::sponsor_category_count> categories {{
    {"sponsor", "Sponsor", {0x00, 0xd4, 0x00}},
    {"selfpromo", "Self-promo", {0xff, 0xff, 0x00}},
    {"interaction", "Interaction reminder", {0xcc, 0x00, 0xff}},
    {"intro", "Intermission / intro", {0x00, 0xff, 0xff}},
    {"outro", "Endcards / outro", {0x02, 0x02, 0xed}},
    {"preview", "Preview / recap", {0x00, 0x8f, 0xd6}},
    {"music_offtopic", "Non-music section", {0xff, 0x94, 0x00}},
    {"filler", "Filler tangent", {0x7a, 0x00, 0xff}},
}};

const CategoryInfo& info(model::SponsorCategory category)
{
    // Expects a value inside the enum's range; the index is not checked.
    return categories[static_cast<std::size_t>(category)];
}

} // namespace

std::string_view category_key(model::SponsorCategory category)
{
    return info(category).key;
}
std::string_view category_label(model::SponsorCategory category)
{
    return info(category).label;
}
model::Rgb category_color(model::SponsorCategory category)
{
    return info(category).color;
}

std::optional<model::SponsorCategory> category_from_key(std::string_view key)
{
    // Compares keys exactly, so "Sponsor" or " sponsor" gives none.
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].key == key)
            return model::all_sponsor_categories[i];
    return std::nullopt;
}

} // namespace actions
