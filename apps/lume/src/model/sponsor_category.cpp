#include "model/sponsor_category.hpp"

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

} // namespace model
