// The application object's construction, its start, the shared document and the owner's
// history as the commands reach them, and the root widget's fixed answers.

#include "app/lume_app.hpp"

#include "action_tree/action_tree.hpp"
#include "action_tree/resource_by_id.hpp"
#include "actions/read_library_document.hpp"
#include "app/image_loading.hpp"
#include "history_store/owner_identity.hpp"
#include "orvo/base/try.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/xdg_paths.hpp"
#include "sample/catalogue.hpp"
#include "sync/peer_store.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace app {
namespace {

LumeAppOptions with_owner(LumeAppOptions options)
{
    if (options.owner.empty()) {
        auto identity = history_store::resolve_owner_identity();
        options.owner = std::move(identity.id);
        options.owner_notice = std::move(identity.notice);
    }
    return options;
}

history_store::OwnerHistoryStore open_store(const LumeAppOptions& options)
{
    if (options.open_history) {
        return options.open_history(options.owner);
    }
    return history_store::OwnerHistoryStore::open(options.owner);
}

// Set when an application ended with changes only its recovery copies hold.
std::atomic<bool> unsaved_at_exit {false};

} // namespace

LumeApp::LumeApp(LumeAppOptions options)
    : options_(with_owner(std::move(options)))
    , state_(sample::catalogue(), open_store(options_))
    , services_(options_.start_fetch_worker, options_.start_device_sync, options_.request_deadline)
    , intents_(widgets::new_intent_queue())
    , player_(new_player(options_.engine))
    , engine_wanted_(options_.engine == PlayerEngine::Real)
{
    state_.library.profile = options_.owner;
}

LumeApp::~LumeApp()
{
    // The host's decoder reads the library through `decoder_`: it lets go of it before
    // anything else here ends, so it never reads a library being torn down, whatever order
    // the members are declared in.
    decoder_.reset();
    // The view holds widgets that share the player and the cells; drop it first so that
    // nothing outlives what it points into. The services stop their workers as they go.
    view_.tree.reset();
    save_before_exit();
}

void LumeApp::save_before_exit()
{
    if (saved_before_exit_) {
        return;
    }
    saved_before_exit_ = true;
    auto folders = options_.recovery_folders;
    if (folders.empty()) {
        if (auto data = orvo::xdg_paths::data_local_dir()) {
            folders.push_back(*data / "orvo" / "lume");
        }
        if (auto home = orvo::xdg_paths::home_dir()) {
            folders.push_back(*home);
        }
        folders.emplace_back("/var/tmp");
        folders.emplace_back("/tmp");
    }
    const auto copies = state_.save_before_exit(options_.exit_save_budget, folders);
    if (!copies.empty()) {
        unsaved_at_exit.store(true);
    }
    for (const auto& copy : copies) {
        const bool library = copy.filename().string().starts_with("lume-library");
        std::fprintf(stderr,
            "Lume could not save your changes. A recovery copy is at %s. Once the disk takes writes again, "
            "quit Lume and copy it over %s in Lume's data folder.\n",
            copy.c_str(), library ? "orvo/lume/library.automerge" : "the history file in orvo/lume/history/");
    }
}

bool LumeApp::left_unsaved_changes()
{
    return unsaved_at_exit.load();
}

void LumeApp::start_services()
{
    // A write stopped by a kill leaves its temporary file beside the file it was to replace;
    // nothing ever reads one, so one older than any write still at work goes.
    constexpr std::chrono::minutes kStaleTemporaryAge {10};
    if (auto data = orvo::xdg_paths::data_local_dir()) {
        for (const auto& folder : {*data / "orvo" / "lume", *data / "orvo" / "lume" / "history"}) {
            static_cast<void>(orvo::atomic_file::remove_stale_temporaries(folder, kStaleTemporaryAge));
        }
    }
    if (auto state = orvo::xdg_paths::state_dir()) {
        static_cast<void>(orvo::atomic_file::remove_stale_temporaries(
            *state / std::string(device_sync::peer_store_folder_name), kStaleTemporaryAge));
    }
    state_.live = true;
    services_.start_device_sync();
    auto history_error = std::move(state_.library.history_error);
    state_.library = sample::empty_library();
    state_.want_mirrors();
    state_.palette_index.mark_stale();
    state_.library.profile = options_.owner;
    state_.library.history_error = std::move(history_error);
    if (options_.owner_notice) {
        state_.library.push_notice(*options_.owner_notice);
    }
    services_.install_images(new_image_store());
    set_dirty();
}

void LumeApp::attach_action_host(std::shared_ptr<orvo::actions::ActionHost> host)
{
    if (!host) {
        return;
    }
    // Actions invoked from the action tree are read against this library, so that leaving a
    // channel there leaves every spelling of it, as the Subscribe button does; what they
    // write is mirrored as a change made here is (`take_control_invocation`).
    decoder_ = std::make_shared<DocumentDecoder>(DocumentDecoder {&state_, {}, {}});
    host->action_registry_mut().register_type(std::string(actions::lume_action_type),
        [decoder = std::weak_ptr(decoder_)](std::string_view type_id, std::string_view json)
            -> std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, orvo::actions::ActionError> {
            const auto known = decoder.lock();
            if (!known)
                return actions::decode_document_action(type_id, json);
            auto action = actions::LumeAction::deserialize(json);
            if (!action)
                return std::unexpected(
                    orvo::actions::ActionError::decode(type_id, action.error().to_string()));
            auto applied = actions::expand_for_library(*action, known->state->library);
            const auto& document = known->state->action_host->document();
            if (known->decoded.empty()) {
                known->heads_before = document.heads();
                known->as_whole_read = true;
            }
            for (const auto& step : applied) {
                known->as_whole_read = known->as_whole_read && actions::mirrors_as_whole_read(document, step);
            }
            known->decoded.insert(known->decoded.end(), applied.begin(), applied.end());
            return actions::library_operation(std::move(*action), std::move(applied));
        });
    state_.action_host = std::move(host);
    state_.want_mirrors();
    seed_demonstration_document();
    state_.report_library_open_problem();
    if (state_.read_library_document()) {
        set_dirty();
    }
}

// History and the shared document: the state carries them out; a refusal shows.

bool LumeApp::apply_history_action(const history_store::OwnerHistoryAction& action)
{
    // The library's history follows at once (or the error shows): the view is built again.
    set_dirty();
    return state_.apply_history_action(action);
}

bool LumeApp::apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions)
{
    if (actions.empty()) {
        return false;
    }
    set_dirty();
    return state_.apply_history_actions(actions);
}

bool LumeApp::change_library(const actions::LumeAction& action)
{
    set_dirty();
    return state_.change_library(action);
}

void LumeApp::mirror_dispatched_actions()
{
    if (!decoder_ || decoder_->decoded.empty()) {
        return;
    }
    const auto written = std::exchange(decoder_->decoded, {});
    if (state_.mirror_dispatched(written, decoder_->heads_before)) {
        set_dirty();
    }
    if (!decoder_->as_whole_read) {
        // A map made by these actions: the next frame reads the document whole.
        state_.library_mirrored.reset();
    }
}

// The view: built from the state, laid out by the platform.

ViewSources LumeApp::view_sources() const
{
    return ViewSources {intents_, services_.images(), player_, services_.device_sync()};
}

std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> LumeApp::build_layout(
    orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    refresh_current_controls();
    return view_.build_layout(tree, ctx, state_, view_sources());
}

void LumeApp::apply_layout(
    const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y)
{
    view_.apply_layout(tree, node, x, y);
}

std::optional<orvo_ui::launch::FocusRequest> LumeApp::take_focus_request()
{
    auto ids = view_.take_focus_request();
    if (ids.empty()) {
        return std::nullopt;
    }
    return orvo_ui::launch::FocusRequest {std::move(ids)};
}

// Widget operations with fixed answers, and the player bridge.

std::vector<std::string> LumeApp::operation_kinds() const
{
    return {std::string(actions::lume_operation_type)};
}

orvo_ui::widget::Widget::Children LumeApp::children() const
{
    if (!view_.tree) {
        return {};
    }
    return Children(&view_.tree, 1);
}

std::shared_ptr<const std::vector<orvo::actions::Resource>> LumeApp::action_resources() const
{
    return action_tree_.shared_tree(state_.library, state_.screen(), services_.device_sync().available(),
        services_.device_sync().status());
}

std::optional<orvo::actions::Resource> LumeApp::action_resource(std::string_view id) const
{
    return action_tree::resource_by_id(action_tree_, state_.library, state_.screen(),
        services_.device_sync().available(), services_.device_sync().status(), id);
}

std::optional<bool> LumeApp::toggle_state() const
{
    return player_->toggle_state();
}

void LumeApp::set_toggle_state(bool on)
{
    player_->set_toggle_state(on);
}

orvo_ui::widget::PlayerDimensions LumeApp::dimensions() const
{
    const auto& state = player_->state();
    return {state.frame_width, state.frame_height, false};
}

} // namespace app
