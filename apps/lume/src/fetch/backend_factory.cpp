/*
 * Reads origin overrides for the live service and the community services from the environment, and
 * builds the factory that makes yt-dlp and live backends. live_origin accepts only an http or
 * https URL whose host part is plain, and both override readers keep their defaults, with a
 * warning, when it is not. standard_backend_factory fills in a memory cache, a client version
 * share and a service wait where none are given, then hands out closures: every live backend from
 * one factory shares one runtime, answers store and scope, and each yt-dlp backend gets that scope
 * through stop_with.
 */
#include "fetch/backend_factory.hpp"

#include "backend/ytdlp/yt_dlp_backend.hpp"
#include "community/logger.hpp"
#include "fetch/live_service_catalogue.hpp"
#include "orvo/base/text.hpp"
#include "skimmer/client/service_wait.hpp"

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
    if (!plain || rest.front() == ':') {
        return std::nullopt;
    }
    // Returns the original text with its scheme, minus only the single trailing slash removed
    // above.
    return std::string(text.substr(0, text.size() - (text.ends_with('/') ? 1 : 0)));
}

skimmer::client::ClientSettings live_client_settings()
{
    skimmer::client::ClientSettings settings;
    const char* configured = std::getenv(kLiveOriginVariable);
    // An unset variable keeps the default settings; a set but invalid one keeps them too, with a
    // warning.
    if (configured == nullptr) {
        return settings;
    }
    if (auto origin = live_origin(orvo::text::trim(configured))) {
        // The one configured origin fills all four origin slots.
        settings.origins = {*origin, *origin, *origin, *origin};
    } else {
        logger()->warn("{} is not an http or https origin; the public service is used", kLiveOriginVariable);
    }
    return settings;
}

model::ServiceEndpoints with_configured_community(model::ServiceEndpoints endpoints)
{
    const char* configured = std::getenv(kCommunityOriginVariable);
    if (configured == nullptr) {
        return endpoints;
    }
    if (auto origin = live_origin(orvo::text::trim(configured))) {
        // One origin replaces all three community endpoints together.
        endpoints.sponsorblock = *origin;
        endpoints.dearrow_thumbnails = *origin;
        endpoints.return_youtube_dislike = *origin;
    } else {
        logger()->warn(
            "{} is not an http or https origin; the public services are used", kCommunityOriginVariable);
    }
    return endpoints;
}

BackendFactory standard_backend_factory(const model::ServiceEndpoints& endpoints,
    skimmer::client::ClientSettings live, std::shared_ptr<const backend::RequestScope> scope)
{
    if (!live.cache_storage) {
        // Kept in memory only: the document can hold a login.
        live.cache_storage = std::make_shared<skimmer::client::MemoryCacheStorage>();
    }
    if (!live.versions) {
        // The worker's live clients look each client version up once between them.
        live.versions = skimmer::client::new_client_version_share();
    }
    if (!live.service_wait) {
        // A wait the service asked of one of them holds them all.
        live.service_wait = std::make_shared<skimmer::client::ServiceWait>();
    }
    // The scope, a fresh answers store and a runtime not yet made; new_live holds its own copy
    // and, being mutable, keeps the runtime in it once created.
    backend::live::LiveShare share {
        std::move(scope), std::make_shared<backend::live::SharedAnswers>(), nullptr};
    return BackendFactory {
        .probe_yt_dlp
        = [endpoints, scope = share.scope]() -> backend::Answer<std::unique_ptr<backend::Backend>> {
            auto probed = backend::YtDlpBackend::probe(endpoints);
            if (!probed) {
                return std::unexpected(std::move(probed.error()));
            }
            // Ties the probed yt-dlp backend to the same request scope the live backends share.
            probed->stop_with(scope);
            return std::make_unique<backend::YtDlpBackend>(std::move(*probed));
        },
        .new_live = [live = std::move(live),
                        share]() mutable -> std::expected<std::unique_ptr<LiveCatalogue>, std::string> {
            if (!share.runtime) {
                // Made with the first live backend and kept for every later one.
                auto runtime = backend::live::LiveBackend::new_runtime();
                if (!runtime) {
                    return std::unexpected(std::move(runtime.error()));
                }
                share.runtime = std::move(*runtime);
            }
            // Each backend gets its own copy of the settings; when the cache is the in-memory
            // store and it has text, that text becomes the starting cache document.
            skimmer::client::ClientSettings settings = live;
            if (auto* memory
                = dynamic_cast<skimmer::client::MemoryCacheStorage*>(settings.cache_storage.get())) {
                if (auto document = memory->text()) {
                    settings.cache_document = std::move(document);
                }
            }
            return LiveServiceCatalogue::create(std::move(settings), share);
        },
    };
}

} // namespace api
