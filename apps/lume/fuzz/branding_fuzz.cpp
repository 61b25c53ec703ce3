// libFuzzer target: the reader of the branding service's answer. Whatever the answer, a
// chosen thumbnail becomes an address on the thumbnail service whose time is a plain
// decimal number (no exponent, no "inf" or "nan") that reads back as a finite number.

#include "community/branding.hpp"
#include "orvo/base/json/parse.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kService = "https://thumbs.example/";
constexpr std::string_view kPrefix = "https://thumbs.example/api/v1/getThumbnail?videoID=Kq3vTz8LmP0&time=";

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void check_time(std::string_view time)
{
    check(!time.empty() && time.find_first_not_of("-.0123456789") == std::string_view::npos);
    double value = 0;
    const auto read
        = std::from_chars(time.data(), time.data() + time.size(), value, std::chars_format::fixed);
    check(read.ec == std::errc() && read.ptr == time.data() + time.size() && std::isfinite(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = orvo::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!body)
        return 0;
    const api::Branding branding = api::pick_branding(*body, "Kq3vTz8LmP0", kService);
    if (branding.thumbnail_url) {
        const std::string_view url = *branding.thumbnail_url;
        check(url.starts_with(kPrefix));
        check_time(url.substr(kPrefix.size()));
    }
    return 0;
}
