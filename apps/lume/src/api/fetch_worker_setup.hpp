#pragma once

#include "api/backend_factory.hpp"
#include "model/service_endpoints.hpp"

namespace api {

// What a fetch worker is started with; moved to the worker thread whole.
struct FetchWorkerSetup {
    model::ServiceEndpoints endpoints; // community services and stream proxies
    BackendFactory backends;

    // The public services and the program's backends; the live service's address can be
    // replaced through ORVO_LUME_LIVE_ORIGIN.
    [[nodiscard]] static FetchWorkerSetup standard();
};

} // namespace api
