#pragma once

#include "backend/request_scope.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch/fetch_request.hpp"
#include "model/service_endpoints.hpp"

#include <chrono>
#include <memory>
#include <string_view>

namespace api {

// The user agent of the worker's own HTTP clients.
inline constexpr std::string_view kFetchUserAgent = "lume/0.1 (+orvo)";

// What a fetch worker is started with; moved to the worker thread whole.
struct FetchWorkerSetup {
    model::ServiceEndpoints endpoints; // community services and stream proxies
    BackendFactory backends;
    // The request being served, shared with the live backends the factory
    // builds and with the application's handle, which stops it. None: a new
    // scope that no backend watches.
    std::shared_ptr<backend::RequestScope> scope;
    // How long a request may take from the user's ask (`FetchRequest::asked_at`), across
    // every backend it tries; past it the request ends with a failure.
    std::chrono::milliseconds request_deadline = kRequestDeadline;
    // How long one community lookup may take: the worker's HTTP time-out.
    std::chrono::milliseconds community_timeout = std::chrono::seconds(8);

    // The public services and the program's backends; the live service's address can be
    // replaced through ORVO_LUME_LIVE_ORIGIN.
    [[nodiscard]] static FetchWorkerSetup standard();
};

} // namespace api
