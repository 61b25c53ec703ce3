// The application's state and the operations that touch nothing else: the shared document,
// the owner's history, the legacy migration and the notices' lifetime.

#include "app/app_state.hpp"

#include "actions/dispatch.hpp"
#include "actions/lume_action_operation.hpp"
#include "actions/read_library_document.hpp"
#include "app/log.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/legacy_migration.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>

namespace app {
namespace {

constexpr std::chrono::milliseconds kMigrationFirstBackoff {1000};
constexpr std::chrono::milliseconds kMigrationMaxBackoff {300'000};

} // namespace

AppState::AppState(model::Library library_value, history_store::OwnerHistoryStore history_value)
    : library(std::move(library_value))
    , history(std::move(history_value))
    , action_host(std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory()))
    , search_cell(orvo_ui::local_state::new_text_state(""))
    , palette_cell(orvo_ui::local_state::new_text_state(""))
{
    // From here on the history file is written by a thread of its own.
    history.write_in_background();
    history_opened = !history.persistence_disabled();
    if (!history_opened) {
        library.history_error = std::string(kHistoryOpenErrorText);
    }
}

bool AppState::read_library_document()
{
    if (!actions::read_library_document(library, action_host->document())) {
        return false;
    }
    palette_index.mark_stale();
    return true;
}

bool AppState::dispatch_library_action(const actions::LumeAction& action)
{
    const auto context
        = actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, action);
    auto dispatched = action_host->dispatch_operation(
        actions::lume_action_type, actions::LumeActionOperation(action), context);
    if (!dispatched) {
        library.push_notice("That change could not be saved to your library. Please try again.");
        return false;
    }
    return true;
}

bool AppState::apply_pulled_sync_action(const actions::LumeAction& action)
{
    const auto context
        = actions::encode_action_for_dispatch(actions::application_id, actions::device_sync_source, action);
    auto dispatched = action_host->dispatch_operation(
        actions::lume_action_type, actions::LumeActionOperation(action), context);
    if (!dispatched) {
        logger()->warn("refused a pulled Lume device-sync action: {}", dispatched.error().log_text());
        return false;
    }
    return true;
}

std::size_t AppState::apply_pulled_sync_actions(const std::vector<actions::LumeAction>& pulled)
{
    std::vector<actions::LumeActionOperation> operations(pulled.begin(), pulled.end());
    std::vector<orvo::actions::ActionHost::BatchItem> items;
    items.reserve(pulled.size());
    for (std::size_t index = 0; index < pulled.size(); ++index) {
        items.emplace_back(&operations[index],
            actions::encode_action_for_dispatch(
                actions::application_id, actions::device_sync_source, pulled[index]));
    }
    std::size_t applied = 0;
    for (const auto& dispatched : action_host->dispatch_batch(actions::lume_action_type, items)) {
        if (!dispatched) {
            logger()->warn("refused a pulled Lume device-sync action: {}", dispatched.error().log_text());
            continue;
        }
        ++applied;
    }
    return applied;
}

bool AppState::apply_history_action(const history_store::OwnerHistoryAction& action)
{
    if (history.apply(history_actions, action)) {
        return true;
    }
    library.history_error = std::string(history_opened ? kHistorySaveErrorText : kHistoryOpenErrorText);
    return false;
}

bool AppState::apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions_value)
{
    if (actions_value.empty()) {
        return false;
    }
    if (history.apply_all(history_actions, actions_value) > 0) {
        return true;
    }
    library.history_error = std::string(history_opened ? kHistorySaveErrorText : kHistoryOpenErrorText);
    return false;
}

bool AppState::sync_history_from_store()
{
    const auto& doc = history.document();
    const auto maps = history_store::owner_history_maps(doc);
    std::map<std::string, std::uint64_t> entries;
    if (!maps.empty()) {
        const auto reading = history_store::read_history_maps(doc, maps);
        for (const auto& [video_id, record] : reading.records) {
            if (reading.is_visible(record)) {
                entries.emplace(video_id, record.watched_at_ms);
            }
        }
    }
    const auto before = library.history;
    library.set_history(entries);
    return before != library.history;
}

bool AppState::run_legacy_migration()
{
    if (history_store::legacy_migration_done(history.document())) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (migration_retry_at && now < *migration_retry_at) {
        return false;
    }
    const auto outcome = history_store::migrate_legacy_history(
        history, history_actions, action_host->document(), library.profile);
    switch (outcome) {
    case history_store::LegacyMigrationOutcome::AlreadyDone:
        return false;
    case history_store::LegacyMigrationOutcome::Completed:
        migration_retry_at.reset();
        return true;
    case history_store::LegacyMigrationOutcome::PersistenceDisabled:
    case history_store::LegacyMigrationOutcome::NoLegacyHistory:
    case history_store::LegacyMigrationOutcome::Incomplete:
        break;
    }
    // It cannot complete now; try again later, less and less often, and say so once.
    migration_backoff = migration_backoff.count() == 0
        ? kMigrationFirstBackoff
        : std::min(migration_backoff * 2, kMigrationMaxBackoff);
    migration_retry_at = now + migration_backoff;
    if (outcome != history_store::LegacyMigrationOutcome::NoLegacyHistory && !migration_reported) {
        migration_reported = true;
        logger()->warn(
            "the legacy watch history could not be moved to the local history yet; retrying later");
    }
    return false;
}

bool AppState::expire_notices()
{
    const auto now = std::chrono::steady_clock::now();
    const auto& notices = library.notices;
    // No two notices are alike, so a notice keeps the stamp of its text; a text without one
    // is new (or came back to the front after it was stamped further back).
    std::vector<NoticeStamp> stamps;
    stamps.reserve(notices.size());
    bool changed = notices.size() != notice_stamps.size();
    // A push since the last look put its notice in front: shown again, it starts afresh.
    const bool pushed = library.notice_pushes != notice_pushes_seen;
    notice_pushes_seen = library.notice_pushes;
    for (std::size_t i = 0; i < notices.size(); ++i) {
        const auto known = std::ranges::find(notice_stamps, notices[i], &NoticeStamp::text);
        const bool fresh = known == notice_stamps.end() || (i == 0 && pushed);
        stamps.push_back(NoticeStamp {notices[i], fresh ? now : known->shown});
        changed = changed || fresh;
    }
    // A notice pushed again keeps its place in front with a new stamp, so the stamps are not
    // in order: each goes at its own time.
    for (std::size_t i = stamps.size(); i-- > 0;) {
        if (stamps[i].shown + notice_lifetime <= now) {
            stamps.erase(stamps.begin() + static_cast<std::ptrdiff_t>(i));
            library.notices.erase(library.notices.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    notice_stamps = std::move(stamps);
    return changed;
}

std::optional<std::chrono::steady_clock::time_point> AppState::next_notice_expiry() const
{
    std::optional<std::chrono::steady_clock::time_point> soonest;
    for (const auto& stamp : notice_stamps) {
        const auto at = stamp.shown + notice_lifetime;
        if (!soonest || at < *soonest) {
            soonest = at;
        }
    }
    return soonest;
}

void AppState::publish_search(std::string query)
{
    library.search_query = query;
    static_cast<void>(orvo_ui::local_state::publish_text(search_cell, std::move(query)));
}

bool AppState::follow_palette_text()
{
    auto text = orvo_ui::local_state::local_state_text(palette_cell);
    if (text == library.palette_query) {
        return false;
    }
    library.palette_query = std::move(text);
    palette_selection = 0;
    return true;
}

} // namespace app
