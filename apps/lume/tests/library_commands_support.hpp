#pragma once

// A library command carried out as the running application carries out a click
// (`AppState::change_library`): the command's action for the library as it is, expanded for
// it, goes into a shared document that already holds the library's likes and subscriptions,
// and the library mirrors the document.

#include "action_tree/library_commands.hpp"
#include "actions/dispatch.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_action_operation.hpp"
#include "actions/read_library_document.hpp"
#include "model/channel_identity.hpp"
#include "model/library.hpp"
#include "orvo/actions/action_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace library_commands_test {

inline void carry_out(model::Library& library, const actions::LumeAction& action)
{
    auto host = orvo::actions::ActionHost::in_memory();
    const orvo::actions::ActionContext context {"Test", std::nullopt, "test"};
    auto write = [&](const orvo::actions::DocumentOperation& operation) {
        EXPECT_TRUE(host.dispatch_operation(actions::lume_action_type, operation, context));
    };
    for (auto const& entry : library.subscriptions)
        write(actions::LumeActionOperation(actions::LumeAction::SetSubscription {entry, true}));
    for (auto const& id : library.likes)
        write(actions::LumeActionOperation(actions::LumeAction::SetVideoLiked {id, true}));
    write(*actions::library_operation(action, actions::expand_for_library(action, library)));
    static_cast<void>(actions::read_library_document(library, host.document()));
}

// The channel's Subscribe button; none for an empty channel id.
inline void press_subscribe(model::Library& library, std::string_view channel_id)
{
    auto const action = action_tree::subscribe_action(library, model::SubscriptionIndex(library), channel_id);
    ASSERT_TRUE(action.has_value()) << "no subscribe command for '" << channel_id << "'";
    carry_out(library, *action);
}

// The video's Like button.
inline void press_like(model::Library& library, std::string_view video_id)
{
    carry_out(library, action_tree::like_action(library, video_id));
}

} // namespace library_commands_test
