#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvo_ui::icon {

// The named glyphs of the interface. Some carry fixed numbers by which lists of
// catalogue records refer to them.
enum class Icon : std::uint16_t {
    Person = 4,
    Search = 19,
    ChevronRight = 42,
    Channel = 59,
    History = 60,
    Playlist = 64,
    Video = 74,

    Home = 100,
    Trending,
    Subscriptions,
    Queue,
    Settings,
    Menu,
    Back,
    Verified,
    Info,
    ThumbsUp,
    ThumbsDown,
    Share,
    Check,
    Play,
    List,
    Clear,
    Device,
    Key,
    Heart,
    Skip,
    Brand,
    // A cross: closes or dismisses what it sits on.
    Close,
    // A triangle with an exclamation mark: something went wrong.
    Warning,
};

// The icon with that number, or none.
std::optional<Icon> icon_from_number(std::uint16_t number);
std::string_view icon_name(Icon icon);

} // namespace orvo_ui::icon
