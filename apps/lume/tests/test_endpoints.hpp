#pragma once

#include "model/service_endpoints.hpp"

namespace lume_test {

// Service endpoints on made-up hosts, for the yt-dlp backend's tests.
inline model::ServiceEndpoints test_endpoints()
{
    model::ServiceEndpoints endpoints;
    endpoints.main_host = "site.test";
    endpoints.site = "https://www.site.test";
    endpoints.thumbnail_host = "img.test";
    return endpoints;
}

} // namespace lume_test
