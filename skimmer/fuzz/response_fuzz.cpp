// libFuzzer target: every entry reader of the service's answers turns arbitrary bytes into
// a record or an error that points inside the body; it never crashes, hangs or reads out of
// bounds. Each input goes through every reader, so one corpus covers them all.

#include "skimmer/client/response/error_response.hpp"
#include "skimmer/client/response/oauth_token_response.hpp"
#include "skimmer/client/response/read_error.hpp"
#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/trends.hpp"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace skimmer::client::response;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    check(search::Search::deserialize(body), body);
    check(trends::Trending::deserialize(body), body);
    check(ErrorResponse::deserialize(body), body);
    check(OauthTokenResponse::deserialize(body), body);
    return 0;
}
