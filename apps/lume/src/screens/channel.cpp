/*
 * Renders a creator's channel page from the library: a banner, a header with avatar, name, meta
 * line, description and subscribe button, then the uploads grid. The page part "channel:{id}" ties
 * the view to the library's loading state. When the channel is unknown, its failure message and
 * loading flag choose between an error, a loading page and not found. When the channel is known,
 * they add a failure notice, a loading line or placeholder cards above the uploads. Everything is
 * read from the library at build time, and user actions go through the intent queue.
 */
#include "screens/channel.hpp"

#include "actions/label.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/image_box.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

namespace screens {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::SizeSpec;

// Placeholder cards while a creator's uploads load.
constexpr std::size_t kChannelLoadingCards = 8;

// Joins the handle and the subscriber label with a spaced bullet and drops whichever is missing. A
// handle h and a label L give "h  •  L". No handle gives L, or an empty string if there is no
// label either. A handle without a label gives just h.
std::string channel_meta_line(const model::Channel& channel)
{
    const std::optional<std::string> subscribers = actions::subscribers_label(channel.subscribers);
    if (channel.handle.empty()) {
        return subscribers.value_or(std::string());
    }
    if (!subscribers) {
        return channel.handle;
    }
    return fmt::format("{}  •  {}", channel.handle, *subscribers);
}

orvo_ui::widget::Scrollable channel(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, std::string_view channel_id)
{
    const model::Channel* found = library.channel(channel_id);
    // The part key is built from the id exactly as passed, so id "abc" gives "channel:abc". Both
    // the failure and the loading state are looked up under that key.
    const std::string part = fmt::format("channel:{}", channel_id);
    const std::string* failure = library.load_failure(part);
    // The creator's own page brings their uploads; until it is in, the uploads say so.
    const bool loading = library.page_parts.state(part) == model::PartState::Loading;
    // For an unknown channel a recorded failure takes precedence over loading. Only when neither
    // applies is the channel reported as not found.
    if (found == nullptr) {
        if (failure != nullptr) {
            return scroll_page(page_column(24.0f).with_child(
                error_state(theme, queue, "Couldn't load this channel", *failure)));
        }
        if (loading) {
            return scroll_page(page_column(24.0f).with_child(
                empty_state(theme, "Loading channel…", "Fetching the creator's page.")));
        }
        return scroll_page(page_column(24.0f).with_child(empty_state(theme, "Channel not found", "")));
    }
    const model::Channel& creator = *found;

    widgets::ImageBox banner(creator.seed, 160.0f, theme.large_radius);
    // Without an image store the banner gets no URL and shows only the ImageBox built from the
    // seed, 160 high.
    if (store) {
        banner = std::move(banner).with_image(store, creator.banner_url);
    }

    const bool subscribed = library.is_subscribed(creator.id);
    const widgets::UiIntent toggle {widgets::UiIntent::ToggleSubscription {creator.id}};
    // When subscribed the button is plain with a check. Otherwise it is the emphasised accent
    // button without an icon. Both push the same toggle intent, which flips the state either way.
    Flex subscribe = subscribed
        ? action_button(theme, queue, "Subscribed", Icon::Check, toggle, Emphasis::Plain)
        : action_button(theme, queue, "Subscribe", std::nullopt, toggle, Emphasis::Emphasised);

    const std::string meta = channel_meta_line(creator);
    // The name column shrinks with a minimum width of 0, so a long name is cut to one line rather
    // than pushing the badge out of the row. A channel with an empty id gets no subscribe button.
    Flex header
        = Flex::row()
              .with_width(SizeSpec::full())
              .with_gap(18.0f)
              .with_child(channel_avatar(library, store, creator.id, creator.name, 86.0f))
              .with_child(
                  Flex::column()
                      .with_grow(1.0f)
                      .with_min_width(0.0f)
                      .with_gap(5.0f)
                      .with_cross_align(CrossAlign::Stretch)
                      .with_child(Flex::row()
                                      .with_gap(8.0f)
                                      .with_child(Flex::column()
                                                      .with_shrink(1.0f)
                                                      .with_min_width(0.0f)
                                                      .with_cross_align(CrossAlign::Stretch)
                                                      .with_child(widgets::text(creator.name, 26.0f)
                                                                      .with_weight(
                                                                          orvo_ui::text::FontWeight::Semibold)
                                                                      .with_max_lines(1)))
                                      .with_child_if(creator.verified, verified_badge(theme, 18.0f)))
                      .with_child_if(!meta.empty(),
                          widgets::text_colored(meta, 13.5f, theme.text_secondary).with_max_lines(1))
                      .with_child_if(!creator.description.empty(),
                          widgets::text_colored(creator.description, 13.0f, theme.text_secondary)
                              .with_max_lines(3)))
              .with_child_if(!creator.id.empty(), std::move(subscribe));

    // The failure text is guarded because with_child_if receives its argument whether or not the
    // condition holds. The placeholder grid of kChannelLoadingCards appears only while loading
    // with no uploads known yet. Otherwise the real grid is shown, which may be empty.
    return scroll_page(
        page_column(theme.page_padding)
            .with_child(std::move(banner))
            .with_child(std::move(header))
            .with_child(hairline(theme))
            .with_child(widgets::text("Videos", 16.0f).with_weight(orvo_ui::text::FontWeight::Semibold))
            // Only what other pages brought is known of a channel whose own page failed: the
            // uploads that are missing say so above those that are shown.
            .with_child_if(failure != nullptr,
                part_error(theme, queue, "channel_failure", "Couldn't load this channel's uploads",
                    failure != nullptr ? *failure : std::string(), "retry_btn"))
            .with_child_if(loading,
                widgets::text_colored("Loading uploads…", 13.0f, theme.text_secondary)
                    .with_id("channel_loading"))
            .with_child(loading && library.channel_videos(creator.id).empty()
                    ? video_card_grid(theme, kChannelLoadingCards)
                    : video_grid(theme,
                        video_cards(library, theme, queue, library.channel_videos(creator.id), store))));
}

} // namespace screens
