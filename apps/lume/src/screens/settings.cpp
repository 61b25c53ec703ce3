/*
 * Builds the settings page as one centred column of capped width with four sections: playback,
 * segment handling, title and thumbnail replacement, and device sync. Every control sends a
 * UiIntent through request.intents instead of changing anything itself. The page only reads
 * request.library.settings and the sync snapshot carried in SettingsRequest, so it shows whatever
 * state each build is given. The device sync section chooses its layout from the status kind, then
 * lists pending peers, approved peers, and a confirmation row for the peer whose revoke was asked.
 * Free helpers cycle the quality, word a peer's sync line and group fingerprints.
 */
#include "screens/settings.hpp"

#include "model/segment_mode.hpp"
#include "model/setting_flag.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/base/format/format.hpp"
#include "orvo/base/utf8.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace screens {

namespace {

// The widest the settings column grows.
constexpr float kSettingsWidth = 880.0f;

} // namespace
namespace {

using device_sync::PeerRecord;
using device_sync::SyncStatusKind;
using model::SettingFlag;
using model::SponsorCategory;
using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;
using widgets::UiIntent;

// The number of characters of the local key shown before the ellipsis on the "This device" line.
constexpr std::size_t kKeyShown = 18;
// The number of characters of a peer id that lead each approved peer's status line.
constexpr std::size_t kPeerIdShown = 10;
// The size of the character groups that fingerprint_text separates with spaces.
constexpr std::size_t kFingerprintGroup = 4;

// The one-line description under each category's label. The trailing empty string is returned only
// for a value that no case lists.
std::string_view category_description(SponsorCategory category)
{
    switch (category) {
    case SponsorCategory::Sponsor:
        return "Paid promotion, paid referrals and direct advertisements.";
    case SponsorCategory::SelfPromo:
        return "Unpaid/self promotion, merch, donations, charity.";
    case SponsorCategory::Interaction:
        return "\"Like and subscribe\" reminders without other content.";
    case SponsorCategory::Intro:
        return "An interval without actual content — pause, animation, intro.";
    case SponsorCategory::Outro:
        return "Credits or when the video is over — endcards and outros.";
    case SponsorCategory::Preview:
        return "Quick recap of previous episodes or a preview of what's coming.";
    case SponsorCategory::MusicOfftopic:
        return "Non-music sections in a music video — for music listening.";
    case SponsorCategory::Filler:
        return "Tangential scenes added only to lengthen the video.";
    }
    return "";
}

// The label on a category's mode chip. A value that no case lists reads the same as Skip.
std::string_view mode_label(model::SegmentMode mode)
{
    switch (mode) {
    case model::SegmentMode::Skip:
        return "Auto-skip";
    case model::SegmentMode::Show:
        return "Show";
    case model::SegmentMode::Disabled:
        return "Off";
    }
    return "Auto-skip";
}

// The stored mode of the category; a category the map lacks is skipped.
model::SegmentMode stored_mode(const model::Settings& settings, SponsorCategory category)
{
    // The map is keyed by the category's string key. An absent key yields SegmentMode::Skip, so a
    // new category shows "Auto-skip" until it has an entry.
    const auto found = settings.sponsor_categories.find(std::string(model::category_key(category)));
    return found == settings.sponsor_categories.end() ? model::SegmentMode::Skip : found->second;
}

orvo_ui::color::Color swatch_color(SponsorCategory category)
{
    // The model gives 0–255 channels, and each is divided by 255 into the 0–1 range Color takes,
    // fully opaque. For example, 255 becomes 1.0 and 0 stays 0.0.
    const model::Rgb rgb = model::category_color(category);
    return orvo_ui::color::Color {static_cast<float>(rgb.r) / 255.0f, static_cast<float>(rgb.g) / 255.0f,
        static_cast<float>(rgb.b) / 255.0f, 1.0f};
}

// A secondary-coloured note on the field surface.
Flex info_box(const orvo_ui::theme::Theme& theme, std::string_view text)
{
    // `shrinkable` lets the note wrap inside a narrow column instead of forcing the row wider.
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_padding(16.0f)
        .with_surface(field_surface(theme))
        .with_child(shrinkable(widgets::text_colored(text, 12.5f, theme.text_secondary)));
}

// The switch shows the flag's current value, and a click sends ChangeSetting with only the flag.
// `tone` lets dependent rows be drawn dimmed.
Flex flag_row(const SettingsRequest& request, std::string_view id, std::string_view title,
    std::string_view description, SettingFlag flag, RowTone tone = RowTone::Normal)
{
    return switch_row(request.theme, request.intents, title, description, id,
        request.library.settings.flag(flag), UiIntent {UiIntent::ChangeSetting {flag}}, tone);
}

// The button shows the current quality. Its click carries the option after it from next_quality,
// so repeated clicks step through model::preferred_qualities and wrap around.
Flex quality_row(const SettingsRequest& request)
{
    const auto& theme = request.theme;
    const std::string& current = request.library.settings.preferred_quality;
    Flex button = Flex::row()
                      .with_id("quality_btn")
                      .with_padding_each(10.0f, 6.0f, 10.0f, 6.0f)
                      .with_gap(6.0f)
                      .with_shrink(0.0f)
                      .with_cross_align(CrossAlign::Center)
                      .with_surface(field_surface(theme))
                      .with_hover_surface(control_surface(theme))
                      .with_click_action(request.intents,
                          UiIntent {UiIntent::ChangeQuality {std::string(next_quality(current))}})
                      .with_label(fmt::format("Playback quality, currently {}", current))
                      .with_child(widgets::text(current, 12.5f).with_max_lines(1))
                      .with_child(IconWidget(Icon::ChevronRight, 12.0f).with_color(theme.text_secondary));
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_padding_each(0.0f, 10.0f, 0.0f, 10.0f)
        .with_gap(16.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(Flex::column()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_gap(3.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_child(widgets::text("Preferred quality", 14.5f))
                        .with_child(widgets::text_colored(
                            "Highest resolution to request when available.", 12.5f, theme.text_secondary)))
        .with_child(std::move(button));
}

// Three flag switches come first, then the quality picker, in one section.
Flex playback_section(const SettingsRequest& request)
{
    std::vector<Flex> rows;
    rows.push_back(flag_row(request, "switch_autoplay", "Autoplay next video",
        "Play the up-next video when this one ends.", SettingFlag::Autoplay));
    rows.push_back(flag_row(request, "switch_comments", "Show comments",
        "Load the comment section on the watch page.", SettingFlag::ShowComments));
    rows.push_back(flag_row(request, "switch_dislikes", "Show dislikes",
        "Display the crowdsourced dislike count (Return YouTube Dislike).", SettingFlag::ReturnDislike));
    rows.push_back(quality_row(request));
    return settings_section(request.theme, "Playback", std::move(rows));
}

// Colours the chip by the stored mode. Skip gets the accent fill with its contrasting ink, Show
// gets the field surface, and Disabled gets the card surface with secondary ink. The hover surface
// equals the surface, so the chip does not change on hover. The fixed width of 104 keeps the chips
// in one column across rows whatever the label length. A click sends ChangeSegmentHandling with
// only the category.
Flex mode_chip(const SettingsRequest& request, SponsorCategory category)
{
    const auto& theme = request.theme;
    const model::SegmentMode mode = stored_mode(request.library.settings, category);
    const std::string_view label = mode_label(mode);
    // The surface stays default-constructed only for a mode that no case below lists.
    widgets::SurfaceStyle surface;
    orvo_ui::color::Color ink = theme.text_primary;
    switch (mode) {
    case model::SegmentMode::Skip: {
        const auto [fill, readable] = ui::with_contrast_color(theme.accent);
        surface = fill_of(fill, theme.control_radius);
        ink = readable;
        break;
    }
    case model::SegmentMode::Show:
        surface = field_surface(theme);
        break;
    case model::SegmentMode::Disabled:
        surface = surface_of(theme.card, theme.control_radius);
        ink = theme.text_secondary;
        break;
    }
    return Flex::row()
        .with_id(fmt::format("mode_{}", model::category_key(category)))
        .with_width(SizeSpec::length(104.0f))
        .with_shrink(0.0f)
        .with_padding_each(0.0f, 7.0f, 0.0f, 7.0f)
        .with_main_align(MainAlign::Center)
        .with_cross_align(CrossAlign::Center)
        .with_surface(surface)
        .with_hover_surface(surface)
        .with_click_action(request.intents, UiIntent {UiIntent::ChangeSegmentHandling {category}})
        .with_label(fmt::format("{}: {}", model::category_label(category), label))
        .with_child(widgets::text_colored(label, 12.5f, ink).with_max_lines(1));
}

// A row made of a colour swatch matching the category, its label and description, and its mode
// chip on the right.
Flex category_row(const SettingsRequest& request, SponsorCategory category)
{
    const auto& theme = request.theme;
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_padding_each(0.0f, 8.0f, 0.0f, 8.0f)
        .with_gap(10.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(
            fixed_box(14.0f, 14.0f).with_shrink(0.0f).with_surface(fill_of(swatch_color(category), 4.0)))
        .with_child(Flex::column()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_gap(2.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_child(widgets::text(model::category_label(category), 14.0f))
                        .with_child(widgets::text_colored(
                            category_description(category), 12.0f, theme.text_secondary)))
        .with_child(mode_chip(request, category));
}

// The master switch comes first, then one row per category in the order of
// model::all_sponsor_categories.
Flex sponsorblock_section(const SettingsRequest& request)
{
    std::vector<Flex> rows;
    rows.push_back(flag_row(request, "switch_sponsorblock", "Enable SponsorBlock",
        "Use community segment data to mark and skip parts of videos.", SettingFlag::SponsorBlock));
    for (const SponsorCategory category : model::all_sponsor_categories) {
        rows.push_back(category_row(request, category));
    }
    return settings_section(request.theme, "SponsorBlock", std::move(rows));
}

Flex dearrow_section(const SettingsRequest& request)
{
    // When the master flag is off, the two dependent rows are drawn with the dimmed tone; the
    // master row itself always uses the normal tone.
    const RowTone tone = request.library.settings.dearrow ? RowTone::Normal : RowTone::Dimmed;
    std::vector<Flex> rows;
    rows.push_back(flag_row(request, "switch_dearrow", "Enable DeArrow",
        "Use community branding in place of clickbait.", SettingFlag::DeArrow));
    rows.push_back(flag_row(request, "switch_dearrow_titles", "Replace clickbait titles",
        "Show community-submitted, factual titles instead of clickbait.", SettingFlag::DeArrowTitles, tone));
    rows.push_back(flag_row(request, "switch_dearrow_thumbs", "Replace thumbnails",
        "Use neutral community thumbnails in place of clickbait frames.", SettingFlag::DeArrowThumbnails,
        tone));
    return settings_section(request.theme, "DeArrow", std::move(rows));
}

// A header with an icon tile, a title, the status message when it is non-empty, and a chip naming
// the status kind through status_label.
Flex status_header(const SettingsRequest& request)
{
    const auto& theme = request.theme;
    const auto& status = request.sync_status;
    return Flex::row()
        .with_id("grayjay_status")
        .with_width(SizeSpec::full())
        .with_padding_each(0.0f, 6.0f, 0.0f, 6.0f)
        .with_gap(14.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(Flex::row()
                        .with_width(SizeSpec::length(42.0f))
                        .with_height(SizeSpec::length(42.0f))
                        .with_shrink(0.0f)
                        .with_main_align(MainAlign::Center)
                        .with_surface(fill_of(theme.badge, 12.0))
                        .with_child(IconWidget(Icon::Device, 20.0f).with_color(theme.brand)))
        .with_child(Flex::column()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_gap(3.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_child(widgets::text("Grayjay devices", 15.0f))
                        .with_child_if(!status.message.empty(),
                            widgets::text_colored(status.message, 12.0f, theme.text_secondary)))
        .with_child(Flex::row()
                        .with_id("grayjay_status_chip")
                        .with_padding_each(10.0f, 5.0f, 10.0f, 5.0f)
                        .with_shrink(0.0f)
                        .with_surface(field_surface(theme))
                        .with_child(widgets::text(device_sync::status_label(status.kind), 12.0f)));
}

// The text input is built over request.invite. The Pair button's intent carries no text of its
// own.
Flex pairing_block(const SettingsRequest& request)
{
    const auto& theme = request.theme;
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_padding_each(0.0f, 8.0f, 0.0f, 8.0f)
        .with_gap(8.0f)
        .with_cross_align(CrossAlign::Stretch)
        .with_child(widgets::text("Pair a device", 14.0f))
        .with_child(widgets::text_colored(
            "In Grayjay, open Sync → Add device, then paste its invite here.", 12.0f, theme.text_secondary))
        .with_child(
            Flex::row()
                .with_width(SizeSpec::full())
                .with_gap(10.0f)
                .with_cross_align(CrossAlign::Center)
                .with_child(Flex::row()
                                .with_grow(1.0f)
                                .with_min_width(0.0f)
                                .with_height(SizeSpec::length(38.0f))
                                .with_padding_each(theme.field_padding_x, 0.0f, theme.field_padding_x, 0.0f)
                                .with_cross_align(CrossAlign::Center)
                                .with_surface(field_surface(theme))
                                .with_child(orvo_ui::widget::TextInput::with_buffer(request.invite)
                                                .with_id("grayjay_pairing_invite")
                                                .with_placeholder("grayjay:// pairing invite")
                                                .with_label("Grayjay pairing invite")))
                .with_child(pill_button(theme, request.intents, "grayjay_pair", "Pair device",
                    UiIntent {UiIntent::PairDevice {}})));
}

// A shared layout for pending, revoke-confirming and approved peers. Only the title, the second
// line and the buttons passed in differ.
Flex device_row(const SettingsRequest& request, std::string_view title, std::string line, Flex buttons)
{
    const auto& theme = request.theme;
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_padding(12.0f)
        .with_gap(12.0f)
        .with_cross_align(CrossAlign::Center)
        .with_surface(field_surface(theme))
        .with_child(IconWidget(Icon::Device, 18.0f).with_color(theme.text_primary))
        .with_child(Flex::column()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_gap(2.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_child(widgets::text(title, 13.5f).with_max_lines(1))
                        .with_child(widgets::text_colored(std::move(line), 11.5f, theme.text_secondary)))
        .with_child(std::move(buttons));
}

// Picks one of three layouts. An unreadable store shows its path and a set-aside button. Any other
// unavailable state shows a fixed note. Otherwise the section shows the key line, pairing, pending
// peers and approved peers. Each early return still wraps the rows built so far, including the
// header.
Flex device_sync_section(const SettingsRequest& request)
{
    const auto& theme = request.theme;
    const auto& status = request.sync_status;
    std::vector<Flex> rows;
    rows.push_back(status_header(request));
    // This must come before the plain Unavailable check below. Both cases have the Unavailable
    // kind, and swapping the two checks would hide the set-aside action behind the generic note.
    if (status.kind == SyncStatusKind::Unavailable && status.unreadable_store) {
        rows.push_back(info_box(theme,
            fmt::format(
                "The list of paired devices in {} could not be read, so device sync is stopped. You can set "
                "the file aside and start with an empty list: it is kept beside the old one under a new "
                "name, nothing is deleted, and devices are paired again.",
                *status.unreadable_store)));
        rows.push_back(Flex::row()
                           .with_width(SizeSpec::full())
                           .with_child(spacer())
                           .with_child(pill_button(theme, request.intents, "grayjay_set_aside_store",
                               "Set aside and start fresh", UiIntent {UiIntent::SetAsideDeviceStore {}})));
        return settings_section(theme, "Device sync", std::move(rows));
    }
    if (status.kind == SyncStatusKind::Unavailable) {
        rows.push_back(info_box(theme,
            "Encrypted device sync is unavailable on this desktop. Ensure the desktop secret broker is "
            "available "
            "and unlocked, then reopen Lume."));
        return settings_section(theme, "Device sync", std::move(rows));
    }
    // The local key is optional, and its line is left out when there is none.
    if (status.local_key) {
        rows.push_back(Flex::row()
                           .with_width(SizeSpec::full())
                           .with_gap(10.0f)
                           .with_cross_align(CrossAlign::Center)
                           .with_child(IconWidget(Icon::Key, 16.0f).with_color(theme.text_secondary))
                           .with_child(shrinkable(widgets::text_colored(
                               fmt::format("This device · {}… · key held by desktop secret broker",
                                   orvo::utf8::truncate_chars(*status.local_key, kKeyShown)),
                               12.0f, theme.text_secondary))));
    }
    rows.push_back(pairing_block(request));
    for (const PeerRecord& peer : status.peers) {
        // Only peers that are waiting for approval and not revoked get a confirm row. A revoked
        // peer that is still marked pending is skipped.
        if (!peer.pending_approval || peer.revoked_at) {
            continue;
        }
        // The fingerprint is the peer id, grouped by fingerprint_text, to be compared by eye on
        // the other device.
        rows.push_back(device_row(request, "Confirm this device",
            fmt::format("Fingerprint {} · verify it on Grayjay", fingerprint_text(peer.id)),
            Flex::row()
                .with_gap(8.0f)
                .with_shrink(0.0f)
                .with_cross_align(CrossAlign::Center)
                .with_child(pill_button(theme, request.intents, fmt::format("grayjay_decline_{}", peer.id),
                    "Decline", UiIntent {UiIntent::DeclineDevice {peer.id}}))
                .with_child(pill_button(theme, request.intents, fmt::format("grayjay_approve_{}", peer.id),
                    "Approve", UiIntent {UiIntent::ApproveDevice {peer.id}}))));
    }
    // With no approved peers, the section ends on a note, with no "Sync now" button and no device
    // rows.
    const auto approved = device_sync::approved_peers(status.peers);
    if (approved.empty()) {
        rows.push_back(
            info_box(theme, "No approved devices yet. Pairing requires confirmation on both devices."));
        return settings_section(theme, "Device sync", std::move(rows));
    }
    // A header row with "Sync now" on the right. The spacer pushes the button to the end.
    rows.push_back(Flex::row()
                       .with_width(SizeSpec::full())
                       .with_gap(10.0f)
                       .with_cross_align(CrossAlign::Center)
                       .with_child(widgets::text("Approved devices", 14.0f))
                       .with_child(spacer())
                       .with_child(pill_button(theme, request.intents, "grayjay_sync_now", "Sync now",
                           UiIntent {UiIntent::SyncDevices {}})));
    using RevokeStep = UiIntent::RevokeDevice::Step;
    for (const PeerRecord* peer : approved) {
        // When this peer's id equals the asked revoke, its usual row is replaced by a confirmation
        // with Keep and Confirm steps, both carrying the peer id.
        if (request.revoke_asked == peer->id) {
            rows.push_back(device_row(request, fmt::format("Revoke {}?", peer->name),
                "It stops syncing at once. Pasting its invite again pairs it again.",
                Flex::row()
                    .with_gap(8.0f)
                    .with_shrink(0.0f)
                    .with_cross_align(CrossAlign::Center)
                    .with_child(pill_button(theme, request.intents, fmt::format("grayjay_keep_{}", peer->id),
                        "Keep", UiIntent {UiIntent::RevokeDevice {peer->id, RevokeStep::Keep}}))
                    .with_child(pill_button(theme, request.intents,
                        fmt::format("grayjay_confirm_revoke_{}", peer->id), "Revoke access",
                        UiIntent {UiIntent::RevokeDevice {peer->id, RevokeStep::Confirm}},
                        PillTone::Danger))));
            continue;
        }
        // The plain Revoke button sends RevokeDevice with the id alone, leaving its step at the
        // type's default.
        rows.push_back(device_row(request, peer->name, peer_sync_line(*peer, request.now_seconds),
            Flex::row().with_shrink(0.0f).with_child(
                pill_button(theme, request.intents, fmt::format("grayjay_revoke_{}", peer->id), "Revoke",
                    UiIntent {UiIntent::RevokeDevice {peer->id}}, PillTone::Danger))));
    }
    return settings_section(theme, "Device sync", std::move(rows));
}

} // namespace

// With options A, B, C in that order, A gives B and C wraps to A. A value not in the list gives
// "720p" whether or not "720p" is listed.
std::string_view next_quality(std::string_view current)
{
    const auto& options = model::preferred_qualities;
    const auto found = std::ranges::find(options, current);
    if (found == options.end()) {
        return "720p";
    }
    const auto next = std::next(found);
    return next == options.end() ? options.front() : *next;
}

// The cases are checked as error, then last sync time, then never synced. The first case that
// applies decides the line, so a peer with both an error and a sync time shows the error.
std::string peer_sync_line(const PeerRecord& peer, std::int64_t now_seconds)
{
    // The id is cut to kPeerIdShown characters, not bytes, so a multi-byte character is never
    // split.
    const std::string_view id = orvo::utf8::truncate_chars(peer.id, kPeerIdShown);
    if (peer.last_error) {
        return fmt::format("{} · Could not sync · {}", id, *peer.last_error);
    }
    if (peer.last_sync_at) {
        // A sync time ahead of this clock (another device's clock, a clock set back) reads
        // as just now rather than wrapping around to a huge age.
        const std::int64_t ago = now_seconds > *peer.last_sync_at ? now_seconds - *peer.last_sync_at : 0;
        return fmt::format(
            "{} · Last synced {}", id, orvo::format::relative(static_cast<std::uint64_t>(ago)));
    }
    return fmt::format("{} · Not synced yet", id);
}

// Splits the id into groups of kFingerprintGroup characters joined by single spaces. For example,
// "abcdefghij" becomes "abcd efgh ij", and an empty id gives an empty string. An id that contains
// a colon or a space is returned unchanged.
std::string fingerprint_text(std::string_view peer_id)
{
    // Key texts that already carry separators (colon-separated bytes) are shown as they are.
    if (peer_id.find_first_of(": ") != std::string_view::npos) {
        return std::string(peer_id);
    }
    std::string grouped;
    for (std::size_t start = 0; start < peer_id.size(); start += kFingerprintGroup) {
        // The space goes before each group except the first, so the result has no leading or
        // trailing space.
        if (!grouped.empty()) {
            grouped += ' ';
        }
        grouped += peer_id.substr(start, kFingerprintGroup);
    }
    return grouped;
}

// The page is a header followed by the four sections in a fixed order, with 16 between sections,
// 18 under the header and 24 at the end. All of this sits in one column capped at kSettingsWidth
// and centred.
orvo_ui::widget::Scrollable settings(const SettingsRequest& request)
{
    const auto& theme = request.theme;
    // Bounded and centred, so that on a wide window each switch stays near its label.
    return scroll_page(centered(Flex::column()
                                    .with_id("settings_page")
                                    .with_width(SizeSpec::full())
                                    .with_max_width(kSettingsWidth)
                                    .with_padding(24.0f)
                                    .with_cross_align(CrossAlign::Stretch)
                                    .with_child(page_header(theme, Icon::Settings, "Settings", ""))
                                    .with_child(vertical_space(18.0f))
                                    .with_child(playback_section(request))
                                    .with_child(vertical_space(16.0f))
                                    .with_child(sponsorblock_section(request))
                                    .with_child(vertical_space(16.0f))
                                    .with_child(dearrow_section(request))
                                    .with_child(vertical_space(16.0f))
                                    .with_child(device_sync_section(request))
                                    .with_child(vertical_space(24.0f))));
}

} // namespace screens
