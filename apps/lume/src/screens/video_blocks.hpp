#pragma once

#include "model/library.hpp"
#include "model/video.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "widgets/channel_avatar.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Avatars, cards, rows and grids of videos.
namespace screens {

using ImageStoreRef = std::shared_ptr<orvo::media::ImageStore>;

// Where the long lists and grids of a page stand between builds, and the room the page has.
struct PageRoom {
    std::shared_ptr<widgets::LazyGridWindows> windows; // none: every list is built whole
    double width = 0.0; // the content width beside the rail
    double view_height = 0.0;

    // The room of the page's list or grid of that name.
    [[nodiscard]] widgets::LazyGridRoom list(std::string_view name) const;
};

// The title to show: the community title while community titles are on and one is known.
[[nodiscard]] const std::string& display_title(const model::Library& library, const model::Video& video);

// A round avatar of the size with the initials of the name and, when the library knows the
// channel and there is a store, its picture.
[[nodiscard]] widgets::ChannelAvatar channel_avatar(const model::Library& library, const ImageStoreRef& store,
    std::string_view channel_id, std::string_view name, float size);
// A 36 avatar that always shows the initials of the name.
[[nodiscard]] widgets::ChannelAvatar small_avatar(std::string_view name);

// The verified mark beside a channel name: a round badge of the size with a check.
[[nodiscard]] widgets::Flex verified_badge(const orvo_ui::theme::Theme& theme, float size);

// "{count} views" (compact, left out for 0) and the trimmed text (left out when empty),
// joined with " • ".
[[nodiscard]] std::string meta_line(std::uint64_t count, std::string_view text);

// The grid card of a video, "video_card_{id}": thumbnail, avatar, title, channel and meta
// line; a click opens the video.
[[nodiscard]] widgets::Flex video_card(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const model::Video& video, const ImageStoreRef& store);

// The padding around a video row's thumbnail and text.
inline constexpr float kVideoRowPadding = 6.0f;

// The list row of a video (queue, history, playlist, up next), "video_row_{id}": a 160 wide
// thumbnail beside the title, channel and meta line; a click opens the video.
[[nodiscard]] widgets::Flex video_row(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const model::Video& video, const ImageStoreRef& store);

// Cards in columns at least 300 wide that fill the row; one card per line in the hand-held form.
[[nodiscard]] widgets::Flex grid(
    const orvo_ui::theme::Theme& theme, std::vector<widgets::Flex> cards, std::string_view id);
// The grid "video_grid".
[[nodiscard]] widgets::Flex video_grid(const orvo_ui::theme::Theme& theme, std::vector<widgets::Flex> cards);
// Up to this many videos a grid is built whole, so that scrolling it never rebuilds the
// page; a longer one is built lazily in the page's room (when it has one).
inline constexpr std::size_t kWholeGridCards = 120;

// The grid "video_grid" of the videos in the page's room: whole, or a lazy grid that
// builds only the rows near the view.
[[nodiscard]] std::unique_ptr<orvo_ui::widget::Widget> video_grid_in(const widgets::LazyGridRoom& room,
    const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::span<const model::Video* const> videos, const ImageStoreRef& store);
// Up to this many rows a list is built whole; a longer one is built lazily in the page's
// room (when it has one).
inline constexpr std::size_t kWholeListRows = 40;

// What a list of rows shows: how many, the row at an index and the key that names it (a
// view into what the rows are built from, read only while the list is built).
struct ListRows {
    std::size_t count = 0;
    std::function<widgets::Flex(std::size_t)> row;
    std::function<std::string_view(std::size_t)> key;
    float gap = 0.0f; // between rows
    float height_guess = 0.0f; // a row's height before one is measured
};

// A full-width column of the rows in the list's room: whole, or a lazy list that builds only
// the rows near the view (and the row that holds the keyboard focus).
[[nodiscard]] std::unique_ptr<orvo_ui::widget::Widget> row_list_in(
    const widgets::LazyGridRoom& room, const ListRows& rows);

// The loading placeholder of a video grid: `count` grey skeleton cards.
[[nodiscard]] widgets::Flex video_card_grid(const orvo_ui::theme::Theme& theme, std::size_t count);

// One card per video, in order.
[[nodiscard]] std::vector<widgets::Flex> video_cards(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    const std::vector<const model::Video*>& videos, const ImageStoreRef& store);

} // namespace screens
