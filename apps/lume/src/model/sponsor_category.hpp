#pragma once

#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The segment service's categories. The declaration order is the numeric code, the JSON
// variant order and the order of every category table.
enum class SponsorCategory : std::uint8_t {
    Sponsor,
    SelfPromo,
    Interaction,
    Intro,
    Outro,
    Preview,
    MusicOfftopic,
    Filler,
};

inline constexpr std::size_t sponsor_category_count = 8;

inline constexpr std::array<SponsorCategory, sponsor_category_count> all_sponsor_categories {
    SponsorCategory::Sponsor,
    SponsorCategory::SelfPromo,
    SponsorCategory::Interaction,
    SponsorCategory::Intro,
    SponsorCategory::Outro,
    SponsorCategory::Preview,
    SponsorCategory::MusicOfftopic,
    SponsorCategory::Filler,
};

inline constexpr std::array<std::string_view, sponsor_category_count> sponsor_category_names {
    "Sponsor",
    "SelfPromo",
    "Interaction",
    "Intro",
    "Outro",
    "Preview",
    "MusicOfftopic",
    "Filler",
};

// Red, green and blue bytes of a category's marker colour.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The variant name ("MusicOfftopic"), used by the JSON and diagnostic forms.
[[nodiscard]] std::string_view variant_name(SponsorCategory category);
// Looks a category up by its variant name (case-sensitive).
[[nodiscard]] std::optional<SponsorCategory> sponsor_category_from_name(std::string_view name);

// The segment service's name of the category and its key in the settings ("music_offtopic").
[[nodiscard]] std::string_view category_key(SponsorCategory category);
// What the interface shows for the category ("Non-music section").
[[nodiscard]] std::string_view category_label(SponsorCategory category);
[[nodiscard]] Rgb category_color(SponsorCategory category);
// The category whose key equals the text exactly (case-sensitive); none for any other text.
[[nodiscard]] std::optional<SponsorCategory> category_from_key(std::string_view key);

void debug_fmt(std::string& out, SponsorCategory category);

// JSON form: the variant name as a string.
[[nodiscard]] orvo::json::Value to_value(SponsorCategory value);
[[nodiscard]] orvo::json::Result<void> read(const orvo::json::Value& value, SponsorCategory& out);

} // namespace model
