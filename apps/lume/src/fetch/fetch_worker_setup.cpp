/*
 * Builds the default worker setup from the public endpoints with the configured community
 * services, plus a backend factory and setup that share one request scope.
 */
#include "fetch/fetch_worker_setup.hpp"

namespace api {

FetchWorkerSetup FetchWorkerSetup::standard()
{
    model::ServiceEndpoints endpoints = with_configured_community(model::ServiceEndpoints::public_default());
    // Created before the factory so that the factory and the returned setup hold the same scope.
    auto scope = std::make_shared<backend::RequestScope>();
    BackendFactory backends = standard_backend_factory(endpoints, live_client_settings(), scope);
    return FetchWorkerSetup {std::move(endpoints), std::move(backends), std::move(scope)};
}

} // namespace api
