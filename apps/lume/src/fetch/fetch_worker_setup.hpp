#pragma once

#include "backend/request_scope.hpp"
#include "fetch/backend_factory.hpp"
#include "model/service_endpoints.hpp"

#include <memory>

namespace api {

// What a fetch worker is started with; moved to the worker thread whole.
struct FetchWorkerSetup {
    model::ServiceEndpoints endpoints; // community services and stream proxies
    BackendFactory backends;
    // The request being served, shared with the live backends the factory
    // builds and with the application's handle, which stops it. None: a new
    // scope that no backend watches.
    std::shared_ptr<backend::RequestScope> scope;

    // The public services and the program's backends; the live service's address can be
    // replaced through ORVO_LUME_LIVE_ORIGIN.
    [[nodiscard]] static FetchWorkerSetup standard();
};

} // namespace api
