#pragma once

#include "backend/backend.hpp"
#include "backend/request_scope.hpp"
#include "fetch/live_catalogue.hpp"
#include "model/service_endpoints.hpp"
#include "skimmer/client/settings.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace api {

// How the fetch worker builds its backends. Both builders run on the worker thread, so
// whatever they capture moves there with them.
struct BackendFactory {
    // The preferred primary backend: yt-dlp when it runs, else the probe's error.
    std::move_only_function<backend::Answer<std::unique_ptr<backend::Backend>>()> probe_yt_dlp;
    // A live backend, else why none could be built.
    std::move_only_function<std::expected<std::unique_ptr<LiveCatalogue>, std::string>()> new_live;
};

// Names one origin ("http://127.0.0.1:8080") that takes the place of every address of the
// live service: how tests and local stand-ins run the program without reaching the service.
inline constexpr const char* kLiveOriginVariable = "ORVO_LUME_LIVE_ORIGIN";

// Names one origin that takes the place of the community services (segments and titles,
// their thumbnails, dislike counts), as ORVO_LUME_LIVE_ORIGIN does for the live service.
inline constexpr const char* kCommunityOriginVariable = "ORVO_LUME_COMMUNITY_ORIGIN";

// The community services' origins of `endpoints` replaced by the one that
// ORVO_LUME_COMMUNITY_ORIGIN names, when it holds a valid origin (one that does not is logged
// and ignored).
[[nodiscard]] model::ServiceEndpoints with_configured_community(model::ServiceEndpoints endpoints);

// An origin for the live service: "http://" or "https://", then a host with an optional
// port; a trailing slash is dropped. Anything else (a path, a query, another scheme,
// white space, an empty host) gives none.
[[nodiscard]] std::optional<std::string> live_origin(std::string_view text);

// The live client's settings for the program: the public service, or every origin at the
// address that ORVO_LUME_LIVE_ORIGIN names when it holds a valid origin (one that does not
// is logged and ignored).
[[nodiscard]] skimmer::client::ClientSettings live_client_settings();

// The program's backends: yt-dlp found on the search path, with addresses on `endpoints`,
// and live backends (metadata only) built with `live`. The live backends watch `scope`
// (when given) and share what separate clients may share: one asynchronous runtime, made
// with the first of them, the answers fetched for the
// request being served, the client cache, and the client versions (one lookup, running
// or done, serves every client).
[[nodiscard]] BackendFactory standard_backend_factory(const model::ServiceEndpoints& endpoints,
    skimmer::client::ClientSettings live, std::shared_ptr<const backend::RequestScope> scope = nullptr);

} // namespace api
