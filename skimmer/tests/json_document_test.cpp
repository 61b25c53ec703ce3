/*
 * Checks JsonDocument::parse on valid and malformed text. On valid text, key order, repeated keys
 * and number spelling survive and strings are decoded. On malformed text, the error must carry a
 * message with a 1-based line and column. Nesting is bounded at 128 levels, and every truncated
 * prefix of a valid document must fail.
 */
#include "skimmer/client/response/reader/json_document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skimmer::client::response {
namespace {

TEST(JsonDocument, Parse_KeepsKeyOrderAndRepeatedKeys)
{
    // Key "b" appears twice and the document has padding around it; both entries must survive in
    // source order rather than the later one replacing the earlier.
    const std::string text = R"( {"b": 1, "a": [true, null, "x\ny"], "b": {"z": -2.5e3}} )";
    auto document = JsonDocument::parse(text);
    ASSERT_TRUE(document) << document.error().to_string();
    std::string keys;
    for (auto [key, value] : document->root().members()) {
        keys += key;
    }
    EXPECT_EQ(keys, "bab");
    // compact() drops the whitespace but keeps the number as written, -2.5e3 rather than -2500,
    // and the string's \n escape.
    EXPECT_EQ(document->root().compact(), R"({"b":1,"a":[true,null,"x\ny"],"b":{"z":-2.5e3}})");
}

TEST(JsonDocument, Parse_DecodesEscapesAndSurrogatePairs)
{
    const std::string text = R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "plain é"])";
    auto document = JsonDocument::parse(text);
    ASSERT_TRUE(document) << document.error().to_string();
    std::vector<std::string> strings;
    for (JsonValue element : document->root().elements()) {
        strings.emplace_back(element.text());
    }
    ASSERT_EQ(strings.size(), 3U);
    EXPECT_EQ(strings[0], "a\"\\/\b\f\n\r\t");
    // The surrogate pair must combine into one four-byte sequence, not two encoded halves.
    EXPECT_EQ(strings[1], "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(strings[2], "plain \xC3\xA9");
}

// One malformed input with the expected message and the 1-based line and byte column of the
// failure.
struct SyntaxCase {
    const char* name;
    std::string text;
    const char* message;
    std::size_t line;
    std::size_t column;
};

TEST(JsonDocument, Parse_SyntaxErrorsCarryPositionNotInput)
{
    // Columns count bytes from 1 at the failing spot. In {"a" 1} the 1 at column 6 stands where
    // the colon belongs. In ["secret the input ends after 8 bytes, so EOF is reported at column 9.
    const std::vector<SyntaxCase> cases = {
        {"empty", "", "EOF while parsing a value", 1, 1},
        {"trailing", "{} x", "trailing characters", 1, 4},
        {"second line", "{\n  \"a\": tru }", "expected ident", 2, 8},
        {"missing colon", R"({"a" 1})", "expected `:`", 1, 6},
        {"bad separator", R"([1 2])", "expected `,` or `]`", 1, 4},
        {"trailing comma", R"({"a":1,})", "trailing comma", 1, 8},
        {"key not string", R"({1:2})", "key must be a string", 1, 2},
        {"leading zero", R"([01])", "invalid number", 1, 3},
        {"bare fraction", R"([1.])", "invalid number", 1, 4},
        {"unterminated", R"(["secret)", "EOF while parsing a string", 1, 9},
        {"control char", "[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string", 1,
            4},
        {"bad escape", R"(["\x"])", "invalid escape", 1, 5},
        {"lone surrogate", R"(["\ud800x"])", "lone leading surrogate in hex escape", 1, 9},
        {"lone trailing surrogate", R"(["\udc00"])", "invalid unicode code point", 1, 9},
        {"invalid utf8", "[\"a\xFF\"]", "invalid UTF-8 in string", 1, 4},
        {"overlong utf8", "[\"\xC0\xAF\"]", "invalid UTF-8 in string", 1, 3},
        {"encoded surrogate", "[\"\xED\xA0\x80\"]", "invalid UTF-8 in string", 1, 3},
        {"truncated utf8", "[\"\xE2\x82", "invalid UTF-8 in string", 1, 3},
        {"utf8 outside string", "\xC3\xA9", "expected value", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = JsonDocument::parse(c.text);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().message(), c.message);
        EXPECT_EQ(document.error().line(), c.line);
        EXPECT_EQ(document.error().column(), c.column);
        // Errors expose position only: the unterminated case's string content must never appear in
        // to_string().
        EXPECT_EQ(document.error().to_string().find("secret"), std::string::npos);
    }
}

TEST(JsonDocument, Parse_NestingIsBoundedWithoutRecursion)
{
    // 128 nested arrays is exactly the depth limit and must parse.
    const std::string at_limit = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(JsonDocument::parse(at_limit));

    // Arrays and object members 100000 deep with no closers must both stop with the depth error
    // rather than run on to end of input.
    for (const std::string open : {"[", "{\"a\":"}) {
        std::string deep;
        for (int i = 0; i < 100000; ++i) {
            deep += open;
        }
        auto document = JsonDocument::parse(deep);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().message(), "recursion limit exceeded");
        EXPECT_EQ(document.error().line(), 1U);
    }
    auto over = JsonDocument::parse(std::string(129, '[') + std::string(129, ']'));
    ASSERT_FALSE(over);
    // The 129th bracket is the one that passes the limit, so the error points there.
    EXPECT_EQ(over.error().column(), 129U);
}

TEST(JsonDocument, Parse_EveryPrefixOfAValidDocumentFailsCleanly)
{
    const std::string text = R"({"a":[1,-2.5e+3,"\u00e9x",{"b":null}],"c":true,"d":"é"})";
    // Cuts the text at each length from 0 to one byte short, landing mid-token, mid-escape and mid
    // UTF-8 sequence; none of the cuts may yield a value.
    for (std::size_t length = 0; length < text.size(); ++length) {
        EXPECT_FALSE(JsonDocument::parse(std::string_view(text).substr(0, length))) << length;
    }
    EXPECT_TRUE(JsonDocument::parse(text));
}

} // namespace
} // namespace skimmer::client::response
