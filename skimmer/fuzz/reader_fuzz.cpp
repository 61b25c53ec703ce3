// libFuzzer target: one entry reader of the service's answers turns arbitrary bytes into a
// record or an error that points inside the body; it never crashes, hangs or reads out of
// bounds. The build makes one program per reader, naming its type in SKIMMER_FUZZ_READER
// (relative to skimmer::client::response), so that each reader's corpus follows its own
// paths.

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

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#ifndef SKIMMER_FUZZ_READER
#error "SKIMMER_FUZZ_READER names the reader this program runs"
#endif

namespace {

using Reader = skimmer::client::response::SKIMMER_FUZZ_READER;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto result = Reader::deserialize(body);
    if (result) {
        return 0;
    }
    const auto& error = result.error();
    // A reader's error names a place in the body: its offset lies within it and, once
    // located, its line and column count from one.
    if (error.offset() > body.size() || (error.located() && error.column() == 0)) {
        std::abort();
    }
    (void)error.to_string();
    return 0;
}
