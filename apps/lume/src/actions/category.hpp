#pragma once

#include "model/sponsor_category.hpp"

#include <optional>
#include <string_view>

namespace actions {

// The segment service's name of the category and its key in the settings ("music_offtopic").
[[nodiscard]] std::string_view category_key(model::SponsorCategory category);
// What the interface shows for the category ("Non-music section").
[[nodiscard]] std::string_view category_label(model::SponsorCategory category);
[[nodiscard]] model::Rgb category_color(model::SponsorCategory category);
// The category whose key equals the text exactly (case-sensitive); none for any other text.
[[nodiscard]] std::optional<model::SponsorCategory> category_from_key(std::string_view key);

} // namespace actions
