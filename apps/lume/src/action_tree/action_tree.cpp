/*
 * Builds the tree of resources and actions from the library, the shown screen and device sync's
 * status. Each action goes through encode_action or encode_operation, either of which may fail.
 * add_action drops those failures, so a resource simply lacks that action. action_registry is the
 * entry point: application_resource gathers the current video, navigation, the library and the
 * settings, and device_sync_resource is appended last. Resource ids carry a kind prefix followed
 * by a video, comment or peer id.
 */
#include "action_tree/action_tree.hpp"

#include "action_tree/library_commands.hpp"
#include "actions/command_title.hpp"
#include "actions/encode.hpp"
#include "actions/label.hpp"
#include "model/screen_info.hpp"
#include "orvo/base/json/parse.hpp"
#include "sync/transport/invite.hpp"

#include <fmt/format.h>

namespace action_tree {
namespace {

using actions::action_args;
using actions::Command;
using actions::command_title;
using actions::comment_id;
using actions::comment_title;
using actions::encode_action;
using actions::encode_operation;
using actions::label;
using actions::LumeAction;
using actions::LumeOperation;
using actions::operation_args;
using orvo::actions::ActionError;
using orvo::actions::ActionSpec;
using orvo::actions::Resource;

constexpr std::string_view sync_unavailable_code = "grayjay_sync_unavailable";
constexpr std::string_view sync_unavailable_text
    = "Encrypted Grayjay sync is available when the desktop secret broker is unlocked.";

// Sets the description only on a successful spec; an error passes through untouched, so add_action
// later drops it.
std::expected<ActionSpec, ActionError> with_description(
    std::expected<ActionSpec, ActionError> spec, std::string_view description)
{
    if (spec)
        spec->description = std::string(description);
    return spec;
}

// A comment's resource, whose like action flips the stored state. A comment missing from
// comment_likes, or stored as false, offers like with true. A stored true offers unlike with
// false.
Resource comment_resource(
    const model::Library& library, std::string_view video_id, const model::Comment& comment)
{
    auto id = comment_id(video_id, comment);
    auto const liked = library.comment_likes.find(id);
    bool const is_liked = liked != library.comment_likes.end() && liked->second;

    Resource resource(fmt::format("lume.comment:{}", id), "lume.comment", comment_title(comment));
    add_action(resource,
        encode_action("like", is_liked ? "Unlike comment" : "Like comment",
            LumeAction::SetCommentLiked {id, !is_liked}));
    // The reply is encoded with empty text fields as a placeholder; the real reply arrives as the
    // text parameter "value", handled by action_args(id). If encoding fails, the comment keeps
    // only its like action.
    auto reply = encode_action("reply", "Reply to comment", LumeAction::SetCommentReply {id, "", "", true});
    if (reply) {
        add_action(resource,
            std::move(*reply)
                .with_param(orvo::actions::ActionParam::text("value", "Reply").with_hint("your reply…"))
                .with_arguments_handler(action_args(id)));
    }
    return resource;
}

} // namespace

// Returns nullopt for a video the library does not know. The current flag changes the id prefix
// and adds the comments and play-pause; the other actions are the same either way.
std::optional<Resource> video_resource(const model::Library& library, std::string_view video_id, bool current)
{
    const model::Video* const video = library.video(video_id);
    if (video == nullptr)
        return std::nullopt;
    std::string const id(video_id);
    bool const queued = library.is_queued(video_id);

    Resource resource(fmt::format("{}{}", current ? "lume.current:" : "lume.video:", video_id), "lume.video",
        label(video->title));
    add_action(
        resource, encode_operation("open", command_title(Command::OpenVideo), LumeOperation::OpenVideo {id}));
    add_action(resource,
        with_description(encode_action("like", command_title(Command::Like), like_action(library, id)),
            "Set the like state for this video"));
    // The queue action's title follows whether the video is queued now, and the action carries a
    // default operation contract.
    auto queue = with_description(
        encode_action("queue", command_title(actions::queue_command(queued)), queue_action(library, id)),
        "Set membership in the shared watch queue");
    if (queue)
        add_action(resource, std::move(*queue).with_contract(orvo::actions::OperationContract {}));
    add_action(resource,
        with_description(encode_operation("mark-watched", "Mark watched", LumeOperation::RecordHistory {id}),
            "Add this video to owner-local, device-synchronised watch history"));
    // Download is always listed, but marked unavailable with a fixed reason code and text.
    auto download = encode_operation("download", "Download video", LumeOperation::Download {id});
    if (download) {
        add_action(resource,
            std::move(*download).unavailable_because(
                "download_storage_unavailable", "Lume has no host-granted download storage capability"));
    }
    auto share = encode_operation("share", command_title(Command::CopyShareLink), LumeOperation::Share {id});
    if (share)
        add_action(resource,
            std::move(*share).with_contract(orvo::actions::OperationContract {{"clipboard", "sharing"}}));

    // Only the first comment_limit comments become children: 80 comments give 50 children, 30 give
    // 30.
    if (current) {
        std::size_t const count = std::min(video->comments.size(), comment_limit);
        for (std::size_t i = 0; i < count; ++i)
            resource.children.push_back(comment_resource(library, video_id, video->comments[i]));
        add_action(resource,
            encode_operation(
                "play-pause", command_title(Command::PlayPause), LumeOperation::TogglePlayback {}));
    }
    return resource;
}

const model::Video* current_video(const model::Library& library, const model::Screen& screen)
{
    // On a Watch screen the text is the video id; an id the library lacks also gives null.
    if (screen.kind != model::Screen::Kind::Watch)
        return nullptr;
    return library.video(screen.text);
}

Resource navigation_resource()
{
    Resource resource("lume.navigation", "lume.navigation", "Navigate");
    // Adds one navigation action per screen whose action id is non-empty, each opening a screen of
    // that kind with empty text; toggle-sidebar comes last.
    for (auto const& info : model::screen_table) {
        if (!info.action_id.empty()) {
            add_action(resource,
                encode_operation(std::string(info.action_id), std::string(info.open_title),
                    LumeOperation::Navigate {model::Screen {info.kind, {}}}));
        }
    }
    add_action(resource,
        encode_operation(
            "toggle-sidebar", command_title(Command::ToggleSidebar), LumeOperation::ToggleSidebar {}));
    return resource;
}

ActionSpec pair_device_action()
{
    // Doubled braces are literal in fmt, so this yields a JSON object of the form
    // {"minLength":1,"maxLength":N} that bounds the pasted invite by the transport's maximum
    // invite length.
    auto schema = orvo::json::parse(
        fmt::format(R"({{"minLength":1,"maxLength":{}}})", device_sync::transport::max_invite_length));
    // The empty invite is only a placeholder; the text parameter "invite" supplies the real one
    // through operation_args, and the action is marked privileged.
    auto spec = encode_operation("pair", command_title(Command::PairDevice), LumeOperation::PairDevice {""});
    // An empty invite is plain ASCII JSON, so encoding cannot fail here.
    return std::move(*spec)
        .with_description("Paste a Grayjay pairing invite")
        .with_param(orvo::actions::ActionParam::text("invite", "Invite")
                        .with_description("Grayjay pairing invite; redacted from logs and history")
                        .with_schema(*schema))
        .with_arguments_handler(operation_args())
        .privileged();
}

Resource device_sync_resource(bool sync_available, const device_sync::SyncStatus& sync_status)
{
    Resource resource("lume.device-sync", "lume.device-sync",
        sync_available ? "Grayjay device sync" : "Grayjay device sync (unavailable)");
    // Without sync, pair and sync are still listed but both are marked unavailable with the same
    // code. The message falls back to the fixed text when the status has none, and no device
    // children are added.
    if (!sync_available) {
        std::string const message
            = sync_status.message.empty() ? std::string(sync_unavailable_text) : sync_status.message;
        resource.actions.push_back(
            pair_device_action().unavailable_because(std::string(sync_unavailable_code), message));
        auto sync
            = encode_operation("sync", command_title(Command::SyncDevices), LumeOperation::SyncDevices {});
        if (sync)
            add_action(
                resource, std::move(*sync).unavailable_because(std::string(sync_unavailable_code), message));
        return resource;
    }

    // pair_device_action returns a spec rather than an expected, so it is pushed directly instead
    // of going through add_action.
    resource.actions.push_back(pair_device_action());
    // Sync is offered only if some peer is neither revoked nor pending; for example, one pending
    // peer plus one revoked peer gives no sync action.
    bool const any_approved = std::any_of(sync_status.peers.begin(), sync_status.peers.end(),
        [](const device_sync::PeerRecord& peer) { return !peer.revoked_at && !peer.pending_approval; });
    if (any_approved)
        add_action(resource,
            encode_operation("sync", command_title(Command::SyncDevices), LumeOperation::SyncDevices {}));

    // Revoked peers get no child. A pending peer offers only a privileged approve, and any other
    // peer only a destructive revoke.
    for (auto const& peer : sync_status.peers) {
        if (peer.revoked_at)
            continue;
        Resource device(fmt::format("lume.device:{}", peer.id), "lume.device", peer.name);
        if (peer.pending_approval) {
            auto approve = encode_operation(
                "approve", command_title(Command::ApproveDevice), LumeOperation::ApproveDevice {peer.id});
            if (approve)
                add_action(device, std::move(*approve).privileged());
        } else {
            auto revoke = encode_operation(
                "revoke", command_title(Command::RevokeDevice), LumeOperation::RevokeDevice {peer.id});
            if (revoke)
                add_action(device, std::move(*revoke).destructive());
        }
        resource.children.push_back(std::move(device));
    }
    return resource;
}

Resource application_resource(const model::Library& library, const model::Screen& screen)
{
    Resource root("lume.app", "lume.application", "Lume");
    // The current video goes first, and only on a Watch screen whose video the library knows;
    // navigation, the library and the settings follow in that order.
    if (current_video(library, screen) != nullptr) {
        if (auto current = video_resource(library, screen.text, true))
            root.children.push_back(std::move(*current));
    }
    root.children.push_back(navigation_resource());
    root.children.push_back(library_resource(library));
    root.children.push_back(settings_resource(library.settings));
    return root;
}

std::vector<Resource> action_registry(const model::Library& library, const model::Screen& screen,
    bool sync_available, const device_sync::SyncStatus& sync_status)
{
    std::vector<Resource> resources;
    // A single top-level resource: the application tree with device sync appended as its last
    // child.
    resources.push_back(
        application_resource(library, screen).with_child(device_sync_resource(sync_available, sync_status)));
    return resources;
}

// Silently skips a failed encoding, so the tree never holds an error.
void add_action(Resource& resource, std::expected<ActionSpec, ActionError> spec)
{
    if (spec)
        resource.actions.push_back(std::move(*spec));
}

} // namespace action_tree
