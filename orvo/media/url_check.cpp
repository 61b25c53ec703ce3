#include "orvo/media/url_check.hpp"

#include "orvo/base/text.hpp"

namespace orvo::media {

bool is_http_url(std::string_view url)
{
    return orvo::text::starts_with_ignoring_ascii_case(url, "http://")
        || orvo::text::starts_with_ignoring_ascii_case(url, "https://");
}

} // namespace orvo::media
