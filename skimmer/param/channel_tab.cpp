/*
 * Maps each ChannelTab value to a fixed parameter string, returned exactly as written here and
 * never built or checked.
 */
#include "skimmer/param/channel_tab.hpp"

namespace skimmer::param {

std::string_view channel_tab_params(ChannelTab tab)
{
    switch (tab) {
    case ChannelTab::Videos:
        return "EgZ2aWRlb3PyBgQKAjoA";
    case ChannelTab::Shorts:
        return "EgZzaG9ydHPyBgUKA5oBAA%3D%3D";
    case ChannelTab::Live:
        return "EgdzdHJlYW1z8gYECgJ6AA%3D%3D";
    case ChannelTab::Playlists:
        return "EglwbGF5bGlzdHMgAQ%3D%3D";
    case ChannelTab::Search:
        return "EgZzZWFyY2jyBgQKAloA";
    }
    // Reached only for a value outside the listed tabs, which gets an empty string.
    return {};
}

} // namespace skimmer::param
