#include "api/backend_factory.hpp"

#include "backend/yt_dlp_backend.hpp"

namespace api {

BackendFactory standard_backend_factory(const model::ServiceEndpoints& endpoints)
{
    return BackendFactory {
        .probe_yt_dlp = [endpoints]() -> backend::Answer<std::unique_ptr<backend::Backend>> {
            auto probed = backend::YtDlpBackend::probe(endpoints);
            if (!probed) {
                return std::unexpected(std::move(probed.error()));
            }
            return std::make_unique<backend::YtDlpBackend>(std::move(*probed));
        },
        .new_live = []() -> std::expected<std::unique_ptr<LiveCatalogue>, std::string> {
            return std::unexpected(std::string("the live service client is not built in"));
        },
    };
}

} // namespace api
