/*
 * Reads an optional live service origin from the environment and builds the fetch worker's two
 * backend builders. `live_origin` accepts only a bare http or https origin, `live_client_settings`
 * turns the variable into client settings, and `standard_backend_factory` captures the endpoints
 * and those settings in move-only builders that run later, on the worker.
 */
#include "api/backend_factory.hpp"

#include "api/live_service_catalogue.hpp"
#include "api/logger.hpp"
#include "backend/yt_dlp_backend.hpp"
#include "orvo/base/text.hpp"

#include <algorithm>
#include <cstdlib>

namespace api {

std::optional<std::string> live_origin(std::string_view text)
{
    std::string_view rest;
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (text.starts_with(scheme)) {
            rest = text.substr(scheme.size());
            break;
        }
    }
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    const bool plain = !rest.empty() && std::ranges::all_of(rest, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && c != '/' && c != '?' && c != '#' && c != '@' && c != '\\';
    });
    // The leading colon check refuses a port with no host.
    if (!plain || rest.front() == ':') {
        return std::nullopt;
    }
    return std::string(text.substr(0, text.size() - (text.ends_with('/') ? 1 : 0)));
}

// With the variable unset, or set to a refused value after trimming, the settings stay at their
// defaults. An accepted origin fills all four origin entries with the same value.
skimmer::client::ClientSettings live_client_settings()
{
    skimmer::client::ClientSettings settings;
    const char* configured = std::getenv(kLiveOriginVariable);
    if (configured == nullptr) {
        return settings;
    }
    if (auto origin = live_origin(orvo::text::trim(configured))) {
        settings.origins = {*origin, *origin, *origin, *origin};
    } else {
        logger()->warn("{} is not an http or https origin; the public service is used", kLiveOriginVariable);
    }
    return settings;
}

// The yt-dlp builder keeps a copy of `endpoints` and the live builder takes `live`. Neither runs
// here.
BackendFactory standard_backend_factory(
    const model::ServiceEndpoints& endpoints, skimmer::client::ClientSettings live)
{
    return BackendFactory {
        .probe_yt_dlp = [endpoints]() -> backend::Answer<std::unique_ptr<backend::Backend>> {
            auto probed = backend::YtDlpBackend::probe(endpoints);
            if (!probed) {
                return std::unexpected(std::move(probed.error()));
            }
            return std::make_unique<backend::YtDlpBackend>(std::move(*probed));
        },
        .new_live = [live = std::move(live)]() -> std::expected<std::unique_ptr<LiveCatalogue>, std::string> {
            return LiveServiceCatalogue::create(live);
        },
    };
}

} // namespace api
