/*
 * Tests json::parse and the Writer together. The parser keeps member order and repeated names,
 * picks a number kind from the value, decodes escapes, and reports each syntax fault with a kind
 * and a line and column. It also caps nesting depth. The writer's output is read back both by
 * parse and by Python's json module.
 */
#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvo::json::ErrorKind;

TEST(JsonParse, KeepsMemberOrderAndRepeatedNames)
{
    auto value = orvo::json::parse(R"( {"b": 1, "a": [true, null, -2, 1.5], "b": "x"} )");
    ASSERT_TRUE(value) << value.error().to_string();
    ASSERT_EQ(value->members().size(), 3u);
    EXPECT_EQ(value->members()[0].name, "b");
    EXPECT_EQ(value->members()[2].value.as_string(), "x");
    // A non-negative integer is read as UInt, so as_uint gives the first "b", while -2 below is
    // read as Int.
    EXPECT_EQ(value->find("b")->as_uint(), 1u);
    auto const& items = value->find("a")->items();
    EXPECT_TRUE(items[0].as_bool());
    EXPECT_TRUE(items[1].is_null());
    EXPECT_EQ(items[2].as_int(), -2);
    EXPECT_EQ(items[3].as_float(), 1.5);
    // Dump drops the whitespace but keeps both "b" members, in their original places.
    EXPECT_EQ(value->dump(), R"({"b":1,"a":[true,null,-2,1.5],"b":"x"})");
}

TEST(JsonParse, NumbersKeepTheirKind)
{
    // UINT64_MAX stays UInt and INT64_MIN stays Int. One past UINT64_MAX becomes Float, and
    // exponent form is always Float, even for an integral 1e2.
    EXPECT_EQ(orvo::json::parse("18446744073709551615")->as_uint(), 18446744073709551615ULL);
    EXPECT_EQ(orvo::json::parse("-9223372036854775808")->as_int(), INT64_MIN);
    // Past 64 bits an integer is read as a float.
    EXPECT_EQ(orvo::json::parse("18446744073709551616")->type(), orvo::json::Value::Type::Float);
    EXPECT_EQ(orvo::json::parse("1e2")->type(), orvo::json::Value::Type::Float);
}

TEST(JsonParse, DecodesEscapesAndSurrogatePairs)
{
    // "\/" decodes to "/", and the surrogate pair joins into one four-byte UTF-8 sequence rather
    // than two three-byte halves.
    auto value = orvo::json::parse(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->as_string(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonParse, RefusesMalformedTextWithItsKind)
{
    struct Case {
        std::string text;
        ErrorKind kind;
        std::string message;
    } const cases[] = {
        {"", ErrorKind::EofWhileParsingValue, "EOF while parsing a value at line 1 column 0"},
        {"[1,", ErrorKind::EofWhileParsingValue, "EOF while parsing a value at line 1 column 3"},
        {"{\"a\":1,", ErrorKind::EofWhileParsingValue, "EOF while parsing a value at line 1 column 7"},
        {"[1", ErrorKind::EofWhileParsingList, "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", ErrorKind::EofWhileParsingObject, "EOF while parsing an object at line 1 column 6"},
        {"\"abc", ErrorKind::EofWhileParsingString, "EOF while parsing a string at line 1 column 4"},
        {"{} x", ErrorKind::TrailingCharacters, "trailing characters at line 1 column 4"},
        {"[1,]", ErrorKind::TrailingComma, "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", ErrorKind::TrailingComma, "trailing comma at line 1 column 8"},
        {"[1 2]", ErrorKind::ExpectedListCommaOrEnd, "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", ErrorKind::ExpectedColon, "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\"}", ErrorKind::ExpectedObjectCommaOrEnd, "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", ErrorKind::KeyMustBeAString, "key must be a string at line 1 column 2"},
        {"tru", ErrorKind::EofWhileParsingValue, "EOF while parsing a value at line 1 column 3"},
        {"nul1", ErrorKind::ExpectedSomeIdent, "expected ident at line 1 column 4"},
        {"x", ErrorKind::ExpectedSomeValue, "expected value at line 1 column 1"},
        {"\n\n  ]", ErrorKind::ExpectedSomeValue, "expected value at line 3 column 3"},
        {"01", ErrorKind::InvalidNumber, "invalid number at line 1 column 2"},
        {"-x", ErrorKind::InvalidNumber, "invalid number at line 1 column 2"},
        {"1e999", ErrorKind::NumberOutOfRange, "number out of range at line 1 column 5"},
        {"\"\\q\"", ErrorKind::InvalidEscape, "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", ErrorKind::InvalidEscape, "invalid escape at line 1 column 6"},
        {"\"\\ud800x\"", ErrorKind::LoneLeadingSurrogateInHexEscape,
            "lone leading surrogate in hex escape at line 1 column 8"},
        {"\"\\udc00\"", ErrorKind::InvalidUnicodeCodePoint, "invalid unicode code point at line 1 column 7"},
        {"\"a\tb\"", ErrorKind::ControlCharacterWhileParsingString,
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xFF\"", ErrorKind::InvalidUnicodeCodePoint, "invalid unicode code point at line 1 column 2"},
    };
    for (auto const& c : cases) {
        auto result = orvo::json::parse(c.text);
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().kind, c.kind) << c.text;
        EXPECT_EQ(result.error().to_string(), c.message) << c.text;
        // Every case here is a syntax error, unlike the record errors tested elsewhere.
        EXPECT_TRUE(result.error().is_syntax());
    }
}

TEST(JsonParse, NestingLimitIs128Levels)
{
    // 127 nested arrays parse, and 128 are refused, which puts the boundary between those two
    // depths.
    std::string const deepest_allowed = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(orvo::json::parse(deepest_allowed));
    std::string const too_deep = std::string(128, '[') + std::string(128, ']');
    auto result = orvo::json::parse(too_deep);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::RecursionLimitExceeded);
    // A long unterminated run must fail cleanly, not exhaust the stack.
    EXPECT_FALSE(orvo::json::parse(std::string(100000, '{')));
    EXPECT_FALSE(orvo::json::parse(std::string(100000, '[')));
}

TEST(JsonWriter, OrderedCompactOutputThatReadsBack)
{
    orvo::json::Writer writer;
    // member() is key() followed by value(). The output keeps insertion order, writes UINT64_MAX
    // exactly, keeps 2.0 as "2.0", and writes an empty object as {}.
    writer.begin_object()
        .member("z", "last first")
        .member("a", std::uint64_t {18446744073709551615ULL})
        .member("n", std::int64_t {-5})
        .member("f", 2.0)
        .key("list")
        .begin_array()
        .value(true)
        .null()
        .begin_object()
        .end_object()
        .end_array()
        .end_object();
    EXPECT_EQ(
        writer.text(), R"({"z":"last first","a":18446744073709551615,"n":-5,"f":2.0,"list":[true,null,{}]})");
    auto back = orvo::json::parse(writer.text());
    ASSERT_TRUE(back);
    // Parsing the text and dumping it again gives the same bytes, so Writer and Value::dump spell
    // every value here alike.
    EXPECT_EQ(back->dump(), writer.text());
}

TEST(JsonWriter, EscapesControlsAndReplacesIllFormedUtf8)
{
    std::string out;
    // The length is passed explicitly. In the expected text, 0x7f passes raw, and the last three
    // input bytes come out as two replacement characters, so the two-byte tail is replaced once
    // rather than once per byte.
    orvo::json::write_string(out, std::string("q\"b\\\x01\x1f\x7f\n\xC3\xA9\xFF\xE2\x82", 13));
    EXPECT_EQ(out, "\"q\\\"b\\\\\\u0001\\u001f\x7f\\n\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\"");
    auto back = orvo::json::parse(out);
    ASSERT_TRUE(back) << back.error().to_string();
}

// Every byte value, alone and inside UTF-8 sequences, must give JSON that another reader
// accepts. Python's json module is the independent reader.
TEST(JsonWriter, OutputOfEveryByteIsAcceptedByPython)
{
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0)
        LUME_MISSING_TOOL("python3 is not available");
    orvo::json::Writer writer;
    writer.begin_array();
    // Each byte gives two elements: the byte alone, and the byte between "x" and 0xC3. That makes
    // 512 elements, so element 510 is byte 255 alone and element 511 is "x", byte 255 and 0xC3.
    for (int byte = 0; byte < 256; ++byte) {
        std::string text(1, static_cast<char>(byte));
        writer.value(text);
        writer.value("x" + text + "\xC3");
    }
    writer.end_array();
    std::string const path = ::testing::TempDir() + "/every_byte.json";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(writer.text().data(), 1, writer.text().size(), file);
    std::fclose(file);
    std::string const command
        = "python3 -c \"import json,sys; v=json.load(open(sys.argv[1], encoding='utf-8', "
          "errors='strict')); assert len(v)==512 and v[0]=='\\x00' and v[510]=='\\ufffd' and "
          "v[511]=='x\\ufffd\\ufffd'\" "
        + path;
    // std::system returns 0 only if Python decoded the file as strict UTF-8, parsed it as JSON,
    // and every assertion held.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
