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

} // namespace model
