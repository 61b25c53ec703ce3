/*
 * Pumps the application's sync step with a throwaway dark-theme context, sleeping 15 ms between
 * pumps, until the player stops reporting that it is settling.
 */
#include "entry/settle_player.hpp"

#include "orvo/ui/presence/presence_ctx.hpp"

#include <chrono>
#include <thread>

namespace entry {

void settle_player(app::LumeApp& app)
{
    const auto theme = orvo_ui::theme::Theme::dark();
    const auto presence = orvo_ui::presence::PresenceCtx::empty();
    orvo_ui::text::TextRenderer text(1.0f);
    orvo_ui::state::State state;
    while (app.player_settling()) {
        orvo_ui::widget::FrameContext ctx {theme, text, presence, state, false, nullptr, {}};
        app.sync(ctx);
        // Checked right after sync so a player that settled there returns without a last sleep.
        if (!app.player_settling()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

} // namespace entry
