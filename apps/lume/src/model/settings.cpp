/*
 * Implements the defaults, per-category segment handling and flag access of `Settings`. Categories
 * are stored by key text in a map, so `segment_mode` turns the enum into its key with
 * `category_key` before the lookup. The `sponsorblock` flag overrides every category. `flag` and
 * `set_flag` route each `SettingFlag` to its boolean member through a switch, so callers can
 * handle the seven booleans by enum.
 */
#include "model/settings.hpp"

#include "model/sponsor_category.hpp"
#include "orvo/base/debug.hpp"

#include <algorithm>

namespace model {

bool is_preferred_quality(std::string_view quality)
{
    // Exact, case-sensitive match against the four choices: "720p" is accepted, "720P" is not.
    return std::ranges::find(preferred_qualities, quality) != preferred_qualities.end();
}

Settings Settings::default_settings()
{
    Settings settings;
    // One entry per category in enum order. The map starts empty, so each `emplace` inserts a new
    // key.
    for (SponsorCategory const category : all_sponsor_categories) {
        SegmentMode const mode
            = category == SponsorCategory::Filler ? SegmentMode::Disabled : SegmentMode::Skip;
        settings.sponsor_categories.emplace(std::string(model::category_key(category)), mode);
    }
    settings.preferred_quality = "1080p";
    return settings;
}

SegmentMode Settings::segment_mode(SponsorCategory category) const
{
    // Checked before the map, so turning `sponsorblock` off disables every category without
    // touching the stored modes, and turning it back on restores them.
    if (!sponsorblock)
        return SegmentMode::Disabled;
    auto const entry = sponsor_categories.find(std::string(model::category_key(category)));
    // For example, with the defaults `Filler` yields `Disabled` and `Sponsor` yields `Skip`.
    return entry == sponsor_categories.end() ? SegmentMode::Skip : entry->second;
}

bool Settings::flag(SettingFlag flag) const
{
    switch (flag) {
    case SettingFlag::SponsorBlock:
        return sponsorblock;
    case SettingFlag::DeArrow:
        return dearrow;
    case SettingFlag::DeArrowTitles:
        return dearrow_titles;
    case SettingFlag::DeArrowThumbnails:
        return dearrow_thumbnails;
    case SettingFlag::ReturnDislike:
        return return_dislike;
    case SettingFlag::Autoplay:
        return autoplay;
    case SettingFlag::ShowComments:
        return show_comments;
    }
    // Reached only for a value outside the seven enumerators.
    return false;
}

void Settings::set_flag(SettingFlag flag, bool enabled)
{
    switch (flag) {
    case SettingFlag::SponsorBlock:
        sponsorblock = enabled;
        return;
    case SettingFlag::DeArrow:
        dearrow = enabled;
        return;
    case SettingFlag::DeArrowTitles:
        dearrow_titles = enabled;
        return;
    case SettingFlag::DeArrowThumbnails:
        dearrow_thumbnails = enabled;
        return;
    case SettingFlag::ReturnDislike:
        return_dislike = enabled;
        return;
    case SettingFlag::Autoplay:
        autoplay = enabled;
        return;
    case SettingFlag::ShowComments:
        show_comments = enabled;
        return;
    }
}

bool segment_enabled(const Settings& settings, SponsorCategory category)
{
    return settings.segment_mode(category) != SegmentMode::Disabled;
}

void debug_fmt(std::string& out, const Settings& settings)
{
    orvo::debug::Struct(out, "Settings")
        .field("preferred_quality", settings.preferred_quality)
        .field("sponsor_categories", settings.sponsor_categories)
        .field("sponsorblock", settings.sponsorblock)
        .field("dearrow", settings.dearrow)
        .field("dearrow_titles", settings.dearrow_titles)
        .field("dearrow_thumbnails", settings.dearrow_thumbnails)
        .field("return_dislike", settings.return_dislike)
        .field("autoplay", settings.autoplay)
        .field("show_comments", settings.show_comments)
        .finish();
}

} // namespace model
