#pragma once

#include <cstdint>
#include <string_view>

namespace actions {

// The commands a user reaches in more than one way: a widget's intent, and the action tree
// that the palette, the platform and outside callers use. Each has one title, shown by every
// way to it (the intent's accessible action name, the action's title). The queue's title
// follows the video's membership, as the control shows it.
enum class Command : std::uint8_t {
    OpenVideo,
    OpenCreator,
    OpenPlaylist,
    ClearHistory,
    Subscribe,
    PlayPause,
    CopyShareLink,
    ToggleSidebar,
    Like,
    AddToQueue,
    RemoveFromQueue,
    PairDevice,
    SyncDevices,
    ApproveDevice,
    RevokeDevice,
};

[[nodiscard]] constexpr std::string_view command_title(Command command)
{
    switch (command) {
    case Command::OpenVideo:
        return "Open video";
    case Command::OpenCreator:
        return "Open creator";
    case Command::OpenPlaylist:
        return "Open playlist";
    case Command::ClearHistory:
        return "Clear watch history";
    case Command::Subscribe:
        return "Subscribe or unsubscribe";
    case Command::PlayPause:
        return "Play or pause";
    case Command::CopyShareLink:
        return "Copy share link";
    case Command::ToggleSidebar:
        return "Show or hide navigation";
    case Command::Like:
        return "Like or unlike video";
    case Command::AddToQueue:
        return "Add to queue";
    case Command::RemoveFromQueue:
        return "Remove from queue";
    case Command::PairDevice:
        return "Pair using invite";
    case Command::SyncDevices:
        return "Sync approved devices now";
    case Command::ApproveDevice:
        return "Approve device";
    case Command::RevokeDevice:
        return "Revoke device access";
    }
    return "";
}

[[nodiscard]] constexpr Command queue_command(bool queued)
{
    return queued ? Command::RemoveFromQueue : Command::AddToQueue;
}

} // namespace actions
