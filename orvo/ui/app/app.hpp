#pragma once

#include "orvo/actions/action_host.hpp"
#include "orvo/actions/action_registry.hpp"

#include <memory>

namespace orvo_ui::app {

// The platform's side of a running application: the action host that keeps the
// application's shared document, with the registry of its action types. The launch hook
// that registers action types fills the registry; the root widget is attached to the same
// host, so actions from controls and from the application land in one document. UI
// thread only.
class App {
public:
    explicit App(std::shared_ptr<orvo::actions::ActionHost> host);

    orvo::actions::ActionRegistry& action_registry_mut() { return host_->action_registry_mut(); }
    const orvo::actions::ActionRegistry& action_registry() const { return host_->action_registry(); }
    orvo::actions::ActionHost& action_host() { return *host_; }
    const std::shared_ptr<orvo::actions::ActionHost>& shared_action_host() const { return host_; }

private:
    std::shared_ptr<orvo::actions::ActionHost> host_; // never null
};

} // namespace orvo_ui::app
