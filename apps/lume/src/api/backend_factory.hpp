#pragma once

#include "api/live_catalogue.hpp"
#include "backend/backend.hpp"
#include "model/service_endpoints.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace api {

// How the fetch worker builds its backends. Both builders run on the worker thread, so
// whatever they capture moves there with them.
struct BackendFactory {
    // The preferred primary backend: yt-dlp when it runs, else the probe's error.
    std::move_only_function<backend::Answer<std::unique_ptr<backend::Backend>>()> probe_yt_dlp;
    // A live backend, else why none could be built.
    std::move_only_function<std::expected<std::unique_ptr<LiveCatalogue>, std::string>()> new_live;
};

// The program's backends: yt-dlp found on the search path, with addresses on `endpoints`.
// No live backend can be built yet: it answers "the live service client is not built in".
[[nodiscard]] BackendFactory standard_backend_factory(const model::ServiceEndpoints& endpoints);

} // namespace api
