#pragma once

#include "orvo/actions/action_context.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/action_registry.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/actions/document_operation.hpp"
#include "orvo/actions/encoded_action.hpp"
#include "orvo/automerge/document.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::actions {

// Holds a shared document, the decoders of its action types and the state of the dispatches
// into it. A host opened on a data folder keeps the document in a file there: loaded when
// the host is opened and saved (owner-only) after every successful dispatch, so that the
// user's library survives a restart.
//
// Lives on the UI thread; dispatches run one at a time.
class ActionHost {
public:
    // The document file under a data folder: "orvo/lume/library.automerge".
    [[nodiscard]] static std::filesystem::path document_path(const std::filesystem::path& data_dir);

    // Moves an unreadable document file out of the way: its new name, or what went wrong.
    using MoveAside
        = std::function<std::expected<std::filesystem::path, std::string>(const std::filesystem::path&)>;

    // Renames `path` beside itself to a name that nothing holds yet
    // ("<name>.unreadable-<seconds>[-<n>]"); never replaces an existing file.
    [[nodiscard]] static std::expected<std::filesystem::path, std::string> rename_aside(
        const std::filesystem::path& path);

    // Loads the document kept under `data_dir`, or starts empty when there is none. A file
    // that cannot be read or loaded is moved aside with `move_aside` (never deleted or
    // overwritten) and the host starts empty; when it cannot even be moved aside, the host
    // keeps the document in memory only, so that the old file is never replaced.
    [[nodiscard]] static ActionHost open_in(
        const std::filesystem::path& data_dir, const MoveAside& move_aside = rename_aside);
    // `open_in` of the user's data folder (XDG_DATA_HOME, else ~/.local/share); in memory when
    // there is none.
    [[nodiscard]] static ActionHost open_default();
    // An empty document that is never saved.
    [[nodiscard]] static ActionHost in_memory();

    [[nodiscard]] orvo::automerge::Document& document() { return document_; }
    [[nodiscard]] const orvo::automerge::Document& document() const { return document_; }
    [[nodiscard]] DispatchHostState& state() { return state_; }
    [[nodiscard]] const DispatchHostState& state() const { return state_; }
    [[nodiscard]] ActionRegistry& action_registry_mut() { return registry_; }
    [[nodiscard]] const ActionRegistry& action_registry() const { return registry_; }

    // The file the document is saved to; none for a host that keeps it in memory.
    [[nodiscard]] const std::optional<std::filesystem::path>& path() const { return path_; }
    // Where an unreadable file was moved when this host was opened.
    [[nodiscard]] const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }

    // Dispatches the operation's action under `action_type`, then saves the document. A
    // failure is logged (labels only, never the action's arguments) and otherwise dropped:
    // the document and the host state stay as they were.
    void dispatch_with_context(
        std::string_view action_type, const DocumentOperation& operation, const ActionContext& context);

    // The same, answering what went wrong so that the caller can tell the user; the failure
    // is logged too.
    [[nodiscard]] std::expected<void, ActionError> dispatch_operation(
        std::string_view action_type, const DocumentOperation& operation, const ActionContext& context);

    // Decodes an encoded action with the registered decoder of its type and dispatches it;
    // saves on success. Returns what went wrong.
    [[nodiscard]] std::expected<void, ActionError> dispatch_encoded(
        const EncodedAction& encoded, const ActionContext& context);

    // Writes the whole document to the host's file (mode 0600, folder 0700). Nothing to do
    // for a host without a file.
    [[nodiscard]] std::expected<void, std::string> save() const;

private:
    ActionHost(orvo::automerge::Document document, std::optional<std::filesystem::path> path);
    void save_after_dispatch() const;

    orvo::automerge::Document document_;
    DispatchHostState state_;
    ActionRegistry registry_;
    std::optional<std::filesystem::path> path_;
    std::optional<std::filesystem::path> set_aside_;
};

} // namespace orvo::actions
