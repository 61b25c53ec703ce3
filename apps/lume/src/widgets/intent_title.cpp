/*
 * Maps each kind of UI intent to the title announced for it, mostly the matching command's title
 * and otherwise a fixed phrase. std::visit runs over the intent's variant with one lambda per
 * alternative, so a new UiIntent alternative with no lambda here fails to compile, because none of
 * the lambdas accepts it.
 */
#include "widgets/intent_title.hpp"

#include "actions/command_title.hpp"
#include "model/screen_info.hpp"

namespace widgets {

namespace {

// Merges the lambdas' call operators into one overload set, so std::visit calls the one whose
// parameter type matches the alternative held.
template<class... F> struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

// Most titles depend on the kind of intent alone. Navigate takes the opening title of its target
// screen's kind, and ToggleQueue chooses its command from the intent's queued flag, so each of
// those kinds can yield several titles.
std::string_view intent_title(const widgets::UiIntent& intent)
{
    using actions::Command;
    using actions::command_title;
    using I = widgets::UiIntent;
    // Each literal is wrapped in std::string_view because std::visit needs every lambda to return
    // the same type. Literals have static storage, so those views stay valid after the call.
    return std::visit(
        Overloaded {
            [](const I::Navigate& n) { return model::screen_info(n.screen.kind).open_title; },
            [](const I::OpenVideo&) { return command_title(Command::OpenVideo); },
            [](const I::ClearHistory&) { return command_title(Command::ClearHistory); },
            [](const I::OpenCreator&) { return command_title(Command::OpenCreator); },
            [](const I::OpenPlaylist&) { return command_title(Command::OpenPlaylist); },
            [](const I::ToggleResultType&) { return std::string_view("Toggle result type"); },
            [](const I::GoBack&) { return std::string_view("Go back"); },
            [](const I::ToggleSubscription&) { return command_title(Command::Subscribe); },
            [](const I::Seek&) { return std::string_view("Seek video"); },
            [](const I::PlayPause&) { return command_title(Command::PlayPause); },
            [](const I::ChangeSegmentHandling&) { return std::string_view("Change segment handling"); },
            [](const I::SkipSegment&) { return std::string_view("Skip segment"); },
            [](const I::ChangeSetting&) { return std::string_view("Change setting"); },
            [](const I::Search&) { return std::string_view("Search"); },
            [](const I::ChangeQuality&) { return std::string_view("Change playback quality"); },
            [](const I::ToggleLike&) { return command_title(Command::Like); },
            [](const I::ToggleQueue& q) { return command_title(actions::queue_command(q.queued)); },
            [](const I::CopyShareLink&) { return command_title(Command::CopyShareLink); },
            [](const I::ToggleSidebar&) { return command_title(Command::ToggleSidebar); },
            [](const I::OpenPalette&) { return std::string_view("Search Lume actions"); },
            [](const I::ClosePalette&) { return std::string_view("Close action search"); },
            [](const I::OpenSearchResult&) { return std::string_view("Open search result"); },
            [](const I::PairDevice&) { return command_title(Command::PairDevice); },
            [](const I::SyncDevices&) { return command_title(Command::SyncDevices); },
            [](const I::ApproveDevice&) { return command_title(Command::ApproveDevice); },
            [](const I::RevokeDevice&) { return command_title(Command::RevokeDevice); },
            [](const I::Retry&) { return std::string_view("Try again"); },
            [](const I::DeclineDevice&) { return std::string_view("Decline device"); },
            [](const I::SetAsideDeviceStore&) {
                return std::string_view("Set aside the device list and start fresh");
            },
            [](const I::ConfirmPending&) { return std::string_view("Confirm"); },
            [](const I::CancelConfirmation&) { return std::string_view("Cancel"); },
            [](const I::GoForward&) { return std::string_view("Go forward"); },
            [](const I::DismissNotice&) { return std::string_view("Dismiss notice"); },
        },
        intent.value);
}

} // namespace widgets
