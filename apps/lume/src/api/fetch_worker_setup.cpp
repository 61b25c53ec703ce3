/*
 * Assembles the default worker setup from the public endpoints.
 */
#include "api/fetch_worker_setup.hpp"

namespace api {

FetchWorkerSetup FetchWorkerSetup::standard()
{
    model::ServiceEndpoints endpoints = model::ServiceEndpoints::public_default();
    // Builds the factory before `endpoints` is moved below, because the yt-dlp builder keeps its
    // own copy of them.
    BackendFactory backends = standard_backend_factory(endpoints, live_client_settings());
    return FetchWorkerSetup {std::move(endpoints), std::move(backends)};
}

} // namespace api
