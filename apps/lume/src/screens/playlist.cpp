/*
 * Builds the playlist page from the library. The page has a header (thumbnail, title, an owner
 * line and Play all), then the playlist's videos that the library knows. The load failure recorded
 * under "playlist:{id}" decides the status shown. With no playlist it gives an error page or
 * "Playlist unavailable". With a playlist it gives an error block above the known rows, or a
 * loading note when none are known and nothing failed. Video ids the library lacks are skipped
 * silently.
 */
#include "orvo/base/format/format.hpp"
#include "orvo/base/text.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/channel.hpp"
#include "screens/headers.hpp"
#include "widgets/text.hpp"
#include "widgets/thumbnail.hpp"

#include <fmt/format.h>

namespace screens {

using widgets::CrossAlign;
using widgets::Flex;
using widgets::SizeSpec;

orvo_ui::widget::Scrollable playlist(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, std::string_view playlist_id)
{
    const model::Playlist* found = library.playlist(playlist_id);
    // Null when no load failure is recorded for this playlist.
    const std::string* failure = library.load_failure(fmt::format("playlist:{}", playlist_id));
    // With no playlist, only the error page carries the "playlist_page" id; the unavailable page
    // has none.
    if (found == nullptr) {
        if (failure != nullptr) {
            return scroll_page(
                page_column(24.0f)
                    .with_id("playlist_page")
                    .with_child(error_state(theme, queue, "Couldn't load this playlist", *failure)));
        }
        return scroll_page(page_column(24.0f).with_child(empty_state(theme, "Playlist unavailable", "")));
    }
    const model::Playlist& list = *found;

    // Keeps the known videos in playlist order, so rows can be fewer than video_ids.
    std::vector<const model::Video*> rows;
    for (const std::string& id : list.video_ids) {
        if (const model::Video* video = library.video(id)) {
            rows.push_back(video);
        }
    }

    Flex info = Flex::column()
                    .with_grow(1.0f)
                    .with_min_width(0.0f)
                    .with_gap(8.0f)
                    .with_child(widgets::text(list.title, 26.0f)
                                    .with_weight(orvo_ui::text::FontWeight::Semibold)
                                    .with_max_lines(2))
                    .with_child(widgets::text_colored(list.video_count
                            ? fmt::format("{}  •  {}", orvo::text::one_line(list.channel_name),
                                orvo::format::counted(*list.video_count, "video", "videos"))
                            : list.channel_name,
                        13.5f, theme.text_secondary)
                                    .with_max_lines(1));
    // Play all opens the first known video and is shown only when one is known.
    if (!rows.empty()) {
        info = std::move(info).with_child(action_button(theme, queue, "Play all", orvo_ui::icon::Icon::Play,
            widgets::UiIntent {widgets::UiIntent::OpenVideo {rows.front()->id}}, Emphasis::Emphasised)
                                              .with_id("playlist_play"));
    }

    // The seeded placeholder always shows; the image is layered on only when a store is present.
    widgets::Thumbnail picture = widgets::Thumbnail(list.seed, 0).with_height(135.0f);
    if (store) {
        picture = std::move(picture).with_image(store, list.thumbnail_url);
    }
    Flex header = Flex::row()
                      .with_width(SizeSpec::full())
                      .with_gap(18.0f)
                      .with_cross_align(CrossAlign::Start)
                      .with_child(Flex::column()
                                      .with_width(SizeSpec::length(240.0f))
                                      .with_shrink(0.0f)
                                      .with_child(std::move(picture)))
                      .with_child(std::move(info));

    Flex entries
        = Flex::column().with_width(SizeSpec::full()).with_gap(8.0f).with_cross_align(CrossAlign::Stretch);
    // With known rows, part_error keeps them listed. With none, the failure replaces the list.
    if (failure != nullptr) {
        // What is known of the playlist stays listed below the reason the rest is missing.
        entries = std::move(entries).with_child(rows.empty()
                ? error_state(theme, queue, "Couldn't load this playlist's videos", *failure)
                : part_error(theme, queue, "playlist_failure", "Couldn't load the rest of this playlist",
                    *failure, "retry_btn"));
    } else if (rows.empty()) {
        // No failure and no known video yet: the playlist is still loading.
        entries = std::move(entries).with_child(
            empty_state(theme, "Loading playlist…", "Fetching the playlist's videos."));
    }
    // Known rows always follow any status block.
    for (const model::Video* video : rows) {
        entries = std::move(entries).with_child(video_row(library, theme, queue, *video, store));
    }

    return scroll_page(
        page_column(theme.page_padding)
            .with_id("playlist_page")
            .with_child(std::move(header))
            .with_child(hairline(theme))
            .with_child(widgets::text("Videos", 16.0f).with_weight(orvo_ui::text::FontWeight::Semibold))
            .with_child(std::move(entries)));
}

} // namespace screens
