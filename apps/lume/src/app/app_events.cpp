// Input: shortcuts, the back gesture, and the intents widgets queue.

#include "action_tree/library_commands.hpp"
#include "app/links.hpp"
#include "app/lume_app.hpp"
#include "model/channel_identity.hpp"
#include "orvo/base/text.hpp"
#include "screens/palette.hpp"
#include "screens/settings.hpp"
#include "widgets/intent_queue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace app {
namespace {

using orvo_ui::input::NamedKey;

bool is_palette_key(const orvo_ui::input::KeyPress& key)
{
    const auto text = key.key.text();
    return key.modifiers.ctrl && !key.repeat && (text == "k" || text == "K");
}

// The widget of the tree that has the keyboard focus, if any.
const orvo_ui::widget::Widget* focused_widget(const orvo_ui::widget::Widget& widget)
{
    if (widget.has_focus()) {
        return &widget;
    }
    for (const auto& child : widget.children()) {
        if (const auto* found = focused_widget(*child)) {
            return found;
        }
    }
    return nullptr;
}

// The index of a palette row's id ("palette_row_3"), if it is one.
std::optional<std::size_t> palette_row_index(std::optional<std::string_view> id)
{
    constexpr std::string_view prefix = "palette_row_";
    if (!id || !id->starts_with(prefix)) {
        return std::nullopt;
    }
    std::size_t index = 0;
    const auto digits = id->substr(prefix.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc {} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return index;
}

} // namespace

void LumeApp::navigate(model::Screen screen)
{
    // What the screen being left still waits for is of no use any more.
    const bool leaves = !(screen == state_.navigation.current());
    if (leaves) {
        stop_screen_requests();
    }
    if (state_.navigation.current().kind == model::Screen::Kind::Search
        && screen.kind == model::Screen::Kind::Search) {
        state_.navigation.replace(screen);
    } else {
        state_.navigation.push(screen);
    }
    if (state_.screen().kind == model::Screen::Kind::Home) {
        // Returning Home loads the feed again when it could not be loaded.
        retry_failed_trending();
    }
    if (leaves) {
        // What the user asked to watch comes first: a video's stream is asked for before
        // anything else its page needs.
        sync_player_with_screen();
        ask_again_for_screen();
        focus_page_after_navigation();
    }
    set_dirty();
}

std::optional<std::string> LumeApp::focused_id() const
{
    if (!view_.tree) {
        return std::nullopt;
    }
    const auto* focused = focused_widget(*view_.tree);
    if (focused == nullptr || !focused->id()) {
        return std::nullopt;
    }
    return std::string(*focused->id());
}

void LumeApp::focus_page_after_navigation()
{
    // Typing in the search field goes on there; from anywhere else the keyboard starts on
    // the new page rather than at the top of the window.
    if (focused_id() == "search_input") {
        return;
    }
    view_.focus_request = {std::string(kPageId)};
}

void LumeApp::handle_event(
    const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx, orvo_ui::layout::NodeId node)
{
    (void)node;
    const auto* key = std::get_if<orvo_ui::input::KeyPress>(&event);
    // An open question is modal: the application's own shortcuts wait until it is answered.
    const bool asking = state_.confirmation.has_value();
    if (key != nullptr && !asking && is_palette_key(*key)) {
        widgets::push_intent(intents_,
            state_.library.palette_open ? UiIntent {UiIntent::ClosePalette {}}
                                        : UiIntent {UiIntent::OpenPalette {}});
        ctx.handled = true;
    }
    // The id of the focused widget as the key arrives: Enter and Escape mean what the
    // focused field makes them mean.
    std::optional<std::string> focused_id;
    if (key != nullptr && view_.tree) {
        if (const auto* focused = focused_widget(*view_.tree)) {
            if (const auto id = focused->id()) {
                focused_id = std::string(*id);
            }
        }
    }
    if (key != nullptr && state_.library.palette_open) {
        follow_palette_focus();
    }
    if (key != nullptr && state_.library.palette_open && palette_key(*key)) {
        ctx.handled = true;
    }
    // Back and forward: the browser keys, Alt with the arrows, and the pointer's own back
    // and forward buttons (X1 and X2).
    const auto* button = std::get_if<orvo_ui::input::PointerPress>(&event);
    const bool back = (key != nullptr && !key->repeat
                          && (key->key.is(NamedKey::BrowserBack)
                              || (key->modifiers.alt && key->key.is(NamedKey::ArrowLeft))))
        || (button != nullptr && button->button == orvo_ui::input::PointerButton::Back);
    const bool forward = (key != nullptr && !key->repeat
                             && (key->key.is(NamedKey::BrowserForward)
                                 || (key->modifiers.alt && key->key.is(NamedKey::ArrowRight))))
        || (button != nullptr && button->button == orvo_ui::input::PointerButton::Forward);
    if ((back || forward) && !state_.library.palette_open && !asking) {
        if (back && state_.navigation.can_go_back()) {
            widgets::push_intent(intents_, UiIntent {UiIntent::GoBack {}});
        } else if (forward && state_.navigation.can_go_forward()) {
            widgets::push_intent(intents_, UiIntent {UiIntent::GoForward {}});
        }
        ctx.handled = true;
    }

    const double scale = ctx.scale > 0.0 ? ctx.scale : 1.0;
    if (view_.follow_edge_swipe(event, scale) && state_.navigation.can_go_back() && !asking) {
        widgets::push_intent(intents_, UiIntent {UiIntent::GoBack {}});
    }

    if (view_.tree && view_.layout_root) {
        view_.tree->handle_event(event, ctx, *view_.layout_root);
    }
    // Enter submits the field that has focus: the search field searches, the pairing field
    // pairs. Anywhere else it is the focused control's activation or nothing.
    if (key != nullptr && !key->repeat && key->key.is(NamedKey::Enter) && !state_.library.palette_open
        && !ctx.handled && focused_id) {
        if (*focused_id == "search_input") {
            widgets::push_intent(intents_, UiIntent {UiIntent::Search {}});
            ctx.handled = true;
        } else if (*focused_id == screens::kPairingInputId) {
            widgets::push_intent(intents_, UiIntent {UiIntent::PairDevice {}});
            ctx.handled = true;
        }
    }

    // Escape closes the palette; in a text field (which took the key) it only leaves the
    // field; otherwise it closes the compact rail or goes back.
    if (key != nullptr && !key->repeat && key->key.is(NamedKey::Escape)) {
        if (asking) {
            widgets::push_intent(intents_, UiIntent {UiIntent::CancelConfirmation {}});
            ctx.handled = true;
        } else if (state_.library.palette_open) {
            widgets::push_intent(intents_, UiIntent {UiIntent::ClosePalette {}});
            ctx.handled = true;
        } else if (ctx.handled) {
            // A text field took it.
        } else if (const auto& peer = services_.device_sync().revoke_asked();
                   peer && state_.screen().kind == model::Screen::Kind::Settings) {
            // An inline question is answered with its safe answer.
            widgets::push_intent(
                intents_, UiIntent {UiIntent::RevokeDevice {*peer, UiIntent::RevokeDevice::Step::Keep}});
            ctx.handled = true;
        } else if (is_compact() && sidebar_visible()) {
            view_.rail_choice = RailChoice::Hidden;
            view_.return_focus(view_.rail_opener);
            set_dirty();
        } else if (state_.navigation.can_go_back()) {
            widgets::push_intent(intents_, UiIntent {UiIntent::GoBack {}});
            ctx.handled = true;
        }
    }

    const bool intents = carry_out_queued_intents();
    sync_player_with_screen();
    const bool replies = drain_fetch_replies();
    if (intents || replies) {
        set_dirty();
    }
}

bool LumeApp::carry_out_queued_intents()
{
    const auto intents = widgets::take_intents(intents_);
    for (const auto& intent : intents) {
        carry_out(intent);
    }
    return !intents.empty();
}

bool LumeApp::palette_key(const orvo_ui::input::KeyPress& key)
{
    const bool down = key.key.is(NamedKey::ArrowDown);
    const bool up = key.key.is(NamedKey::ArrowUp);
    const bool enter = key.key.is(NamedKey::Enter) && !key.repeat;
    const bool tab = key.key.is(NamedKey::Tab);
    if (!(down || up || enter || tab) || key.modifiers.alt || key.modifiers.ctrl) {
        return false;
    }
    state_.palette_index.refresh(state_.library);
    const auto rows = screens::palette_rows(state_.library, state_.palette_index);
    if (tab) {
        palette_tab(rows.size(), key.modifiers.shift);
        return true;
    }
    if (rows.empty()) {
        return enter;
    }
    const std::size_t last = rows.size() - 1;
    if (enter) {
        widgets::push_intent(intents_,
            UiIntent {UiIntent::OpenSearchResult {rows[std::min(state_.palette_selection, last)].link}});
        return true;
    }
    const std::size_t before = state_.palette_selection;
    state_.palette_selection = std::min(state_.palette_selection, last);
    if (down && state_.palette_selection < last) {
        ++state_.palette_selection;
    } else if (up && state_.palette_selection > 0) {
        --state_.palette_selection;
    }
    if (state_.palette_selection != before) {
        // When a row holds the focus, the focus moves with the selection: one selection for
        // Tab and the arrows. From the input the arrows leave the focus where it is.
        if (view_.tree) {
            const auto* focused = focused_widget(*view_.tree);
            if (focused != nullptr && palette_row_index(focused->id())) {
                view_.focus_request = {fmt::format("palette_row_{}", state_.palette_selection)};
            }
        }
        set_dirty();
    }
    return true;
}

// Tab walks the input and the rows in a ring, from the selection: from the input it goes
// to the selected row (where the arrows left it), from a row to the next; Shift+Tab walks
// back. The selection follows the focus, so Tab and the arrows always agree.
void LumeApp::palette_tab(std::size_t rows, bool backwards)
{
    // Two presses before a frame: the second goes on from where the first asked to be.
    std::optional<std::string_view> at;
    if (!view_.focus_request.empty()) {
        at = view_.focus_request.front();
    } else if (const auto* focused = view_.tree ? focused_widget(*view_.tree) : nullptr) {
        at = focused->id();
    }
    const auto row = palette_row_index(at);
    // Stops: 0 is the input, 1 + i the row i.
    const std::size_t stops = rows + 1;
    std::size_t next = 0;
    if (!row || *row >= rows) {
        next = rows == 0 ? 0 : backwards ? rows : 1 + std::min(state_.palette_selection, rows - 1);
    } else {
        next = backwards ? *row : (*row + 2) % stops;
    }
    if (next == 0) {
        view_.focus_request = {"palette_input"};
        // A lap ends at the input: the next one starts again at the first row.
        if (!backwards && state_.palette_selection != 0) {
            state_.palette_selection = 0;
            set_dirty();
        }
    } else {
        view_.focus_request = {fmt::format("palette_row_{}", next - 1)};
        if (state_.palette_selection != next - 1) {
            state_.palette_selection = next - 1;
            set_dirty();
        }
    }
}

bool LumeApp::follow_palette_focus()
{
    // While the arrows move the focus to another row, the old row still has it.
    if (!view_.tree || !view_.focus_request.empty()) {
        return false;
    }
    const auto* focused = focused_widget(*view_.tree);
    const auto row = focused != nullptr ? palette_row_index(focused->id()) : std::nullopt;
    if (!row || *row == state_.palette_selection) {
        return false;
    }
    state_.palette_selection = *row;
    set_dirty();
    return true;
}

void LumeApp::carry_out(const UiIntent& intent)
{
    if (carry_out_library_intent(intent)) {
        return;
    }
    carry_out_device_intent(intent);
}

// The intents that navigate, fetch, play or change the library. Answers false for the
// device-sync intents, which the caller carries out next.
bool LumeApp::carry_out_library_intent(const UiIntent& intent)
{
    return std::visit(
        [&](const auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, UiIntent::Navigate>) {
                show_screen(value.screen);
            } else if constexpr (std::is_same_v<T, UiIntent::OpenVideo>) {
                open_known_video(value.video_id);
            } else if constexpr (std::is_same_v<T, UiIntent::ClearHistory>) {
                clear_history();
            } else if constexpr (std::is_same_v<T, UiIntent::OpenCreator>) {
                open_channel(value.channel_id);
            } else if constexpr (std::is_same_v<T, UiIntent::OpenPlaylist>) {
                open_playlist(value.playlist_id);
            } else if constexpr (std::is_same_v<T, UiIntent::ToggleResultType>) {
                state_.library.result_types.toggle(value.kind);
            } else if constexpr (std::is_same_v<T,
                                     UiIntent::GoBack> || std::is_same_v<T, UiIntent::GoForward>) {
                auto screen = std::is_same_v<T, UiIntent::GoBack> ? state_.navigation.back()
                                                                  : state_.navigation.forward();
                if (screen) {
                    focus_page_after_navigation();
                    stop_screen_requests();
                    if (state_.screen().kind == model::Screen::Kind::Home) {
                        retry_failed_trending();
                    }
                    ask_again_for_screen();
                }
                hide_sidebar_when_compact();
            } else if constexpr (std::is_same_v<T, UiIntent::ToggleSubscription>) {
                // Unsubscribing leaves every spelling of the channel the library holds.
                if (auto action = action_tree::subscribe_action(
                        state_.library, model::SubscriptionIndex(state_.library), value.channel_id)) {
                    change_library(*action);
                }
            } else if constexpr (std::is_same_v<T, UiIntent::Seek>) {
                if (const auto duration = current_video_duration()) {
                    const double fraction = std::isfinite(value.fraction) ? value.fraction : 0.0;
                    seek_playback(fraction * *duration);
                }
            } else if constexpr (std::is_same_v<T, UiIntent::PlayPause>) {
                // Through the current video's play-pause control: the platform hands it back
                // as the operation, so the press and every other route end in one command.
                refresh_current_controls();
                queue_control(play_pause_binding_);
            } else if constexpr (std::is_same_v<T, UiIntent::ChangeSegmentHandling>) {
                // Cycles from the stored mode, not from the mode in effect, so that the
                // document and the screen agree while segment skipping is off and every
                // category is in effect disabled.
                change_library(action_tree::sponsor_category_action(state_.library.settings, value.category));
            } else if constexpr (std::is_same_v<T, UiIntent::SkipSegment>) {
                const auto duration = current_video_duration();
                const double seconds = std::isfinite(value.seconds) ? value.seconds : 0.0;
                const double target = duration ? std::clamp(seconds, 0.0, *duration) : 0.0;
                // A second press before the button goes away (a double click, two presses
                // in one event batch) finds the position already there and does nothing.
                if (duration && state_.library.position < target && !stream_cannot_seek()) {
                    state_.library.position = target;
                    // Rounded up, so that the player reports a position past the segment.
                    player_->seek_to_ms(ms_at_or_after(target));
                    state_.library.push_notice(
                        fmt::format("Skipped to {}", timecode(state_.library.position)),
                        model::NoticeTone::Info);
                }
            } else if constexpr (std::is_same_v<T, UiIntent::ChangeSetting>) {
                change_library(action_tree::setting_action(state_.library.settings, value.flag));
            } else if constexpr (std::is_same_v<T, UiIntent::Search>) {
                // A blank query is no search: the page stays as it is.
                auto query = orvo_ui::local_state::local_state_text(state_.search_cell);
                if (orvo::text::trim(query).empty()) {
                    return true;
                }
                state_.library.search_query = std::move(query);
                state_.library.search_error.reset();
                navigate(model::Screen::search(state_.library.search_query));
                // Offline, the search page answers from the sample catalogue itself.
                if (state_.live) {
                    state_.library.searching = true;
                    submit_request(api::FetchRequest::Search {state_.library.search_query});
                }
            } else if constexpr (std::is_same_v<T, UiIntent::Retry>) {
                retry_screen();
            } else if constexpr (std::is_same_v<T, UiIntent::ChangeQuality>) {
                if (model::is_preferred_quality(value.quality)) {
                    change_library(actions::LumeAction::SetPreferredQuality {value.quality});
                }
            } else if constexpr (std::is_same_v<T, UiIntent::ToggleLike>) {
                change_library(action_tree::like_action(state_.library, value.video_id));
            } else if constexpr (std::is_same_v<T, UiIntent::ToggleQueue>) {
                toggle_queue(value.video_id);
            } else if constexpr (std::is_same_v<T, UiIntent::CopyShareLink>) {
                // Only the video on screen has a share control.
                if (state_.screen().kind == model::Screen::Kind::Watch
                    && state_.screen().text == value.video_id) {
                    refresh_current_controls();
                    queue_control(share_binding_);
                }
            } else if constexpr (std::is_same_v<T, UiIntent::ToggleSidebar>) {
                toggle_sidebar();
            } else if constexpr (std::is_same_v<T, UiIntent::OpenPalette>) {
                if (!state_.library.palette_open) {
                    state_.palette_selection = 0;
                    view_.palette_opener = focused_id();
                }
                // Also when already open: a click on the card's own surface gives the
                // input its focus back.
                view_.focus_request = {"palette_input"};
                state_.library.palette_open = true;
            } else if constexpr (std::is_same_v<T, UiIntent::ClosePalette>) {
                if (state_.library.palette_open) {
                    view_.return_focus(view_.palette_opener);
                }
                state_.library.palette_open = false;
            } else if constexpr (std::is_same_v<T, UiIntent::ConfirmPending>) {
                // Taken out first: what it does may ask again.
                auto proceed = std::exchange(state_.on_confirm, nullptr);
                state_.confirmation.reset();
                // Before what it does, which may move the focus itself (a question more).
                view_.return_focus(view_.question_opener);
                if (proceed) {
                    proceed();
                }
            } else if constexpr (std::is_same_v<T, UiIntent::DismissNotice>) {
                const auto& notices = state_.library.notices;
                const auto at = std::ranges::find(notices, value.text);
                const auto index = static_cast<std::size_t>(at - notices.begin());
                if (at != notices.end() && focused_id() == fmt::format("notice_dismiss_{}", index)) {
                    // Dismissed from the keyboard: the next notice's button takes its place, else
                    // the one before; after the last the keyboard starts on the page.
                    view_.focus_request = {fmt::format("notice_dismiss_{}", index)};
                    if (index > 0) {
                        view_.focus_request.push_back(fmt::format("notice_dismiss_{}", index - 1));
                    }
                    view_.focus_request.emplace_back(kPageId);
                }
                std::erase(state_.library.notices, value.text);
            } else if constexpr (std::is_same_v<T, UiIntent::CancelConfirmation>) {
                state_.on_confirm = nullptr;
                state_.confirmation.reset();
                view_.return_focus(view_.question_opener);
            } else if constexpr (std::is_same_v<T, UiIntent::OpenSearchResult>) {
                if (auto video_id = parse_watch_link(value.link)) {
                    open_video(*video_id);
                } else if (auto channel_id = parse_channel_link(value.link)) {
                    navigate(model::Screen::channel(*channel_id));
                    submit_request_if_live(api::FetchRequest::Channel {*channel_id});
                }
                // The focus went to the page opened, not back to what opened the palette.
                view_.palette_opener.reset();
                state_.library.palette_open = false;
                hide_sidebar_when_compact();
            } else {
                return false;
            }
            set_dirty();
            return true;
        },
        intent.value);
}

void LumeApp::carry_out_device_intent(const UiIntent& intent)
{
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // Each goes as its action's invocation, which the platform checks against the tree
            // and hands back as the operation. A revoke is asked about in its row first (the
            // Ask step); only the confirmation queues it.
            if constexpr (std::is_same_v<T, UiIntent::PairDevice>) {
                if (!queue_device_action("pair", std::nullopt)) {
                    state_.library.push_notice(
                        "Paste a pairing invite first, or unlock the desktop secret broker");
                }
            } else if constexpr (std::is_same_v<T, UiIntent::SyncDevices>) {
                if (!queue_device_action("sync", std::nullopt)) {
                    state_.library.push_notice("Device sync is unavailable");
                }
            } else if constexpr (std::is_same_v<T, UiIntent::ApproveDevice>) {
                if (!queue_device_action("approve", value.peer_id)) {
                    state_.library.push_notice("Device approval is unavailable");
                }
            } else if constexpr (std::is_same_v<T, UiIntent::RevokeDevice>) {
                using Step = UiIntent::RevokeDevice::Step;
                auto& device_sync = services_.device_sync();
                if (value.step == Step::Ask) {
                    device_sync.set_revoke_asked(value.peer_id);
                    // The question takes the keyboard on its safe answer.
                    view_.focus_request = {fmt::format("grayjay_keep_{}", value.peer_id)};
                } else {
                    device_sync.set_revoke_asked(std::nullopt);
                    // Kept, the device's Revoke button comes back and has the focus again;
                    // revoked, its row goes and the keyboard starts on the page.
                    if (value.step == Step::Keep) {
                        view_.focus_request = {fmt::format("grayjay_revoke_{}", value.peer_id)};
                    }
                    view_.focus_request.emplace_back(kPageId);
                    if (value.step == Step::Confirm && !queue_device_action("revoke", value.peer_id)) {
                        state_.library.push_notice("Device revocation is unavailable");
                    }
                }
                set_dirty();
            } else if constexpr (std::is_same_v<T, UiIntent::DeclineDevice>) {
                if (!services_.device_sync().decline(value.peer_id)) {
                    state_.library.push_notice("Could not queue declining the device");
                }
            } else if constexpr (std::is_same_v<T, UiIntent::SetAsideDeviceStore>) {
                if (!services_.device_sync().set_aside_store()) {
                    state_.library.push_notice("Could not queue setting the device list aside");
                }
            }
        },
        intent.value);
    set_dirty();
}

} // namespace app
