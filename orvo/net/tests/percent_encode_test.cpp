#include "orvo/net/http/percent_encode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using orvo::net::http::percent_encode;
using namespace std::string_view_literals;

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte)
{
    struct Case {
        std::string_view text;
        std::string_view encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d?e#f/g", "a%20b%26c%3Dd%3Fe%23f%2Fg"},
        // Base64's own symbols, which search parameters carry.
        {"ab+/cd==", "ab%2B%2Fcd%3D%3D"},
        {"100%", "100%25"},
        // Every byte of a multi-byte character, upper-case hex.
        {"\xC3\xA9", "%C3%A9"},
        // Control bytes and the NUL byte cannot slip through.
        {"a\r\nb\0c"sv, "a%0D%0Ab%00c"},
        {"\x7F\xFF", "%7F%FF"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(percent_encode(text), encoded) << text;
    }
}

} // namespace
