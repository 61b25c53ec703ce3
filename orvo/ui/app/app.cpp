/*
 * Holds the given action host, or a new in-memory one when passed null, so host_ is never null.
 */
#include "orvo/ui/app/app.hpp"

#include <utility>

namespace orvo_ui::app {

App::App(std::shared_ptr<orvo::actions::ActionHost> host)
    : host_(host ? std::move(host)
                 : std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory()))
{ }

} // namespace orvo_ui::app
