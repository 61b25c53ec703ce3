// libFuzzer target: every entry reader of the service's answers turns arbitrary bytes into
// a record or an error that points inside the body; it never crashes, hangs or reads out of
// bounds.
//
// An input whose first byte is below the number of readers goes, without that byte, to the
// one reader it names, so the fuzzer can follow each reader's paths on their own. Any other
// input (a JSON text as the test fixtures hold them) goes through every reader, so the
// fixtures seed them all.

#include "skimmer/client/response/channel.hpp"
#include "skimmer/client/response/error_response.hpp"
#include "skimmer/client/response/oauth_token_response.hpp"
#include "skimmer/client/response/playlist.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/trends.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <string_view>

namespace {

using skimmer::client::response::ReadError;

template<class T>
void check(const std::expected<T, ReadError>& result, std::string_view body)
{
    if (result) {
        return;
    }
    const auto& error = result.error();
    // A reader's error names a place in the body: its offset lies within it and, once
    // located, its line and column count from one.
    if (error.offset() > body.size() || (error.located() && error.column() == 0)) {
        std::abort();
    }
    (void)error.to_string();
}

template<class T> void read_as(std::string_view body)
{
    check(T::deserialize(body), body);
}

using Reader = void (*)(std::string_view);

namespace r = skimmer::client::response;

constexpr std::array<Reader, 10> kReaders {
    &read_as<r::search::Search>,
    &read_as<r::trends::Trending>,
    &read_as<r::video_details::VideoDetails>,
    &read_as<r::video_details::VideoComments>,
    &read_as<r::channel::Channel>,
    &read_as<r::playlist::Playlist>,
    &read_as<r::video_item::YouTubeListRenderer>,
    &read_as<r::video_item::YouTubeListRendererWrap>,
    &read_as<r::ErrorResponse>,
    &read_as<r::OauthTokenResponse>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] < kReaders.size()) {
        kReaders[data[0]](input.substr(1));
        return 0;
    }
    for (const Reader reader : kReaders) {
        reader(input);
    }
    return 0;
}
