#pragma once

#include "model/library.hpp"
#include "model/screen.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/screen_views.hpp"
#include "sync_handle/device_sync_handle.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"
#include "widgets/player_host.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The frame every screen sits in: the navigation rail, the top bar, and the choice of the
// page for the current screen.
namespace screens {

// The page of the library's current screen, in its scroller.
[[nodiscard]] orvo_ui::widget::Scrollable page_for(const PageRequest& request);

// The rail column: the brand mark, then one entry per rail screen, Settings at the bottom.
// Entries show their label beside the icon when the rail is wider than 86.
[[nodiscard]] widgets::Flex sidebar(const model::Screen& screen, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, float rail_width);

// One rail entry, "nav_{label in lower case}", labelled by its label. It is bound to the
// navigation action of its route (`action_tree::navigation_binding`): activating it invokes
// that action; a route without one pushes the Navigate intent instead.
[[nodiscard]] widgets::Flex nav_item(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents,
    orvo_ui::icon::Icon icon, std::string_view label, const model::Screen& route, bool selected,
    bool expanded);

// The bar above the page: the rail toggle (bound to the tree's "toggle-sidebar"), the back button while there
// is somewhere to go back to, the search field bound to `search_text` (or, when `compact_search`, a button
// that opens the action search), the connection chip while offline, and the profile chip.
[[nodiscard]] widgets::Flex top_bar(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, bool can_go_back,
    const orvo_ui::local_state::SharedTextState& search_text, bool compact_search);

// What the connection chip shows for the library's connection label.
struct ConnectionChip {
    enum class State : std::uint8_t {
        Connecting, // the first answer is still to come ("Connecting…", pending colours)
        Offline, // there is no live source ("Offline")
        Failing, // the service failed in a way the text names ("Rate limited", ...)
    };
    State state = State::Offline;
    std::string text;
    friend bool operator==(const ConnectionChip&, const ConnectionChip&) = default;
};
// "connecting…" reads "Connecting…"; a failure's label ("unreachable", "not answering", "rate
// limited", "service error", "refused", "blocked: certificate", "blocked: consent page",
// "blocked: web page") reads as itself with a capital; anything else (an "offline" label)
// "Offline".
[[nodiscard]] ConnectionChip connection_chip(std::string_view label);

// The key of a screen's rail entry; none for the screens without one.
[[nodiscard]] std::optional<std::string_view> rail_key(const model::Screen& screen);

} // namespace screens
