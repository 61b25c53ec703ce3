#pragma once

#include "model/result_type_filter.hpp"
#include "model/screen.hpp"
#include "model/setting_flag.hpp"
#include "model/sponsor_category.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace widgets {

// What a widget asks of the application. Widgets push intents onto the shared intent
// queue; the application carries them out after each input event.
struct UiIntent {
    struct Navigate {
        model::Screen screen;
        friend bool operator==(const Navigate&, const Navigate&) = default;
    };
    struct OpenVideo {
        std::string video_id;
        friend bool operator==(const OpenVideo&, const OpenVideo&) = default;
    };
    struct ClearHistory {
        friend bool operator==(const ClearHistory&, const ClearHistory&) = default;
    };
    struct OpenCreator {
        std::string channel_id;
        friend bool operator==(const OpenCreator&, const OpenCreator&) = default;
    };
    struct OpenPlaylist {
        std::string playlist_id;
        friend bool operator==(const OpenPlaylist&, const OpenPlaylist&) = default;
    };
    struct ToggleResultType {
        model::ResultTypeFilter::Kind kind = model::ResultTypeFilter::Kind::Videos;
        friend bool operator==(const ToggleResultType&, const ToggleResultType&) = default;
    };
    struct GoBack {
        friend bool operator==(const GoBack&, const GoBack&) = default;
    };
    struct ToggleSubscription {
        std::string channel_id;
        friend bool operator==(const ToggleSubscription&, const ToggleSubscription&) = default;
    };
    // A fraction of the duration, 0 to 1.
    struct Seek {
        double fraction = 0.0;
        friend bool operator==(const Seek&, const Seek&) = default;
    };
    struct PlayPause {
        friend bool operator==(const PlayPause&, const PlayPause&) = default;
    };
    struct ChangeSegmentHandling {
        model::SponsorCategory category = model::SponsorCategory::Sponsor;
        friend bool operator==(const ChangeSegmentHandling&, const ChangeSegmentHandling&) = default;
    };
    // The target position in seconds.
    struct SkipSegment {
        double seconds = 0.0;
        friend bool operator==(const SkipSegment&, const SkipSegment&) = default;
    };
    struct ChangeSetting {
        model::SettingFlag flag = model::SettingFlag::SponsorBlock;
        friend bool operator==(const ChangeSetting&, const ChangeSetting&) = default;
    };
    // The query is the search field's text.
    struct Search {
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct ChangeQuality {
        std::string quality;
        friend bool operator==(const ChangeQuality&, const ChangeQuality&) = default;
    };
    struct ToggleLike {
        std::string video_id;
        friend bool operator==(const ToggleLike&, const ToggleLike&) = default;
    };
    // Adds the video to the shared queue, or takes it out when it is there.
    struct ToggleQueue {
        std::string video_id;
        // Whether the control showed the video as queued; only the intent's title reads it.
        bool queued = false;
        friend bool operator==(const ToggleQueue&, const ToggleQueue&) = default;
    };
    struct CopyShareLink {
        std::string video_id;
        friend bool operator==(const CopyShareLink&, const CopyShareLink&) = default;
    };
    struct ToggleSidebar {
        friend bool operator==(const ToggleSidebar&, const ToggleSidebar&) = default;
    };
    struct OpenPalette {
        friend bool operator==(const OpenPalette&, const OpenPalette&) = default;
    };
    struct ClosePalette {
        friend bool operator==(const ClosePalette&, const ClosePalette&) = default;
    };
    struct OpenSearchResult {
        std::string link;
        friend bool operator==(const OpenSearchResult&, const OpenSearchResult&) = default;
    };
    // The invite is the pairing field's text.
    struct PairDevice {
        friend bool operator==(const PairDevice&, const PairDevice&) = default;
    };
    struct SyncDevices {
        friend bool operator==(const SyncDevices&, const SyncDevices&) = default;
    };
    struct ApproveDevice {
        std::string peer_id;
        friend bool operator==(const ApproveDevice&, const ApproveDevice&) = default;
    };
    // Revoking takes two clicks: the first asks, the second confirms; keeping the device
    // withdraws the question.
    struct RevokeDevice {
        enum class Step : std::uint8_t { Ask, Confirm, Keep };
        std::string peer_id;
        Step step = Step::Ask;
        friend bool operator==(const RevokeDevice&, const RevokeDevice&) = default;
    };
    // Loads again what the current page failed to load: the search of a Search page, the
    // trending feed of Home.
    struct Retry {
        friend bool operator==(const Retry&, const Retry&) = default;
    };

    // Turns away a device that waits for approval.
    struct DeclineDevice {
        std::string peer_id;
        friend bool operator==(const DeclineDevice&, const DeclineDevice&) = default;
    };
    // Keeps an unreadable device list under another name and starts device sync afresh.
    struct SetAsideDeviceStore {
        friend bool operator==(const SetAsideDeviceStore&, const SetAsideDeviceStore&) = default;
    };
    // Goes ahead with what the open confirmation asks about.
    struct ConfirmPending {
        friend bool operator==(const ConfirmPending&, const ConfirmPending&) = default;
    };
    // Closes the open confirmation; nothing changes.
    struct CancelConfirmation {
        friend bool operator==(const CancelConfirmation&, const CancelConfirmation&) = default;
    };
    // The screen left by going back, again.
    struct GoForward {
        friend bool operator==(const GoForward&, const GoForward&) = default;
    };
    // Takes the notice with this text off the screen before its time.
    struct DismissNotice {
        std::string text;
        friend bool operator==(const DismissNotice&, const DismissNotice&) = default;
    };

    using Value = std::variant<Navigate, OpenVideo, ClearHistory, OpenCreator, OpenPlaylist, ToggleResultType,
        GoBack, ToggleSubscription, Seek, PlayPause, ChangeSegmentHandling, SkipSegment, ChangeSetting,
        Search, ChangeQuality, ToggleLike, CopyShareLink, ToggleSidebar, OpenPalette, ClosePalette,
        OpenSearchResult, PairDevice, SyncDevices, ApproveDevice, RevokeDevice, Retry, DeclineDevice,
        SetAsideDeviceStore, ConfirmPending, CancelConfirmation, GoForward, DismissNotice, ToggleQueue>;

    Value value;

    friend bool operator==(const UiIntent&, const UiIntent&) = default;
};

} // namespace widgets
