/*
 * Tests the UTF-8 helpers, the text helpers and the FNV-1a hashes, mostly as tables of cases
 * checked in a loop. The UTF-8 cases run ill-formed, overlong, surrogate, out-of-range and cut
 * sequences through decoding, lossy repair, counting, truncation and encoding. The text cases
 * cover Unicode trimming and byte-set trimming, ASCII case folding, Unicode lower-casing,
 * control-character detection and one-line cleanup with its bidirectional bookkeeping. Each case
 * streams its input as the failure message, so a failing row names itself.
 */
#include "orvo/base/fnv.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

using namespace std::string_literals;

namespace {

// Pairs a raw input with the output `to_lossy` must give; the loop below also reads input ==
// expected as "the input is valid UTF-8".
struct LossyCase {
    std::string input;
    std::string expected;
};

TEST(Utf8, ToLossy_ReplacesEachMaximalIllFormedSubpart)
{
    // Traced through `decode`: for "\xED\xA0\x80", lead ED caps the second byte at 0x9F, so A0
    // fails with length 1; A0 and 80 are then each refused as lone leads, giving three
    // replacements. A cut "\xF0\x9F\x98" runs out of bytes after length 3 and yields one.
    LossyCase const cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
            "a\xEF\xBF\xBD"
            "b"},
        // A truncated three-byte sequence is one subpart, then the next byte starts afresh.
        {"\xE2\x82"
         "x",
            "\xEF\xBF\xBD"
            "x"},
        // Overlong forms and surrogates are refused byte by byte.
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(orvo::utf8::to_lossy(c.input), c.expected) << c.input;
        // Holds because every ill-formed row's expected output differs from its input.
        EXPECT_EQ(orvo::utf8::is_valid(c.input), c.input == c.expected) << c.input;
        // Whatever the input, the lossy output must itself pass `is_valid`.
        EXPECT_TRUE(orvo::utf8::is_valid(orvo::utf8::to_lossy(c.input)));
    }
}

TEST(Utf8, TruncateChars_NeverSplitsASequence)
{
    // Five scalar values in 1+2+3+4+1 = 11 bytes, so a count of 2 keeps 3 bytes and a count of 4
    // keeps 10.
    std::string const text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z
    EXPECT_EQ(orvo::utf8::count_chars(text), 5u);
    EXPECT_EQ(orvo::utf8::truncate_chars(text, 0), "");
    EXPECT_EQ(orvo::utf8::truncate_chars(text, 2), "a\xC3\xA9");
    EXPECT_EQ(orvo::utf8::truncate_chars(text, 4), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(orvo::utf8::truncate_chars(text, 99), text);
    // Each lone 0xFF decodes as an invalid step of length 1, so it counts as one character and a
    // count of 2 keeps exactly those two bytes.
    EXPECT_EQ(orvo::utf8::truncate_chars("\xFF\xFFx", 2), "\xFF\xFF");
}

TEST(Utf8, Append_ReplacesSurrogatesAndOutOfRange)
{
    std::string out;
    // 4 bytes for the emoji, then 3 for each of the two replacements, so 10 bytes in all.
    orvo::utf8::append(out, U'\U0001F600');
    orvo::utf8::append(out, static_cast<char32_t>(0xD800));
    orvo::utf8::append(out, static_cast<char32_t>(0x110000));
    EXPECT_EQ(out, "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The rows sit on the edges of each sequence length (0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000,
// 0x10FFFF) and on both sides of the surrogate gap (0xD7FF/0xE000).
TEST(Utf8, Encode_WritesEachSequenceLengthAndDecodesBack)
{
    struct Case {
        char32_t code_point;
        std::string expected;
    } const cases[] = {
        {U'\0', "\0"s},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (auto const& c : cases) {
        char buffer[orvo::utf8::max_sequence_length];
        // The string is built from the buffer start and the end pointer `encode` returns, so its
        // size is the sequence length.
        std::string const written(buffer, orvo::utf8::encode(c.code_point, buffer));
        EXPECT_EQ(written, c.expected) << static_cast<std::uint32_t>(c.code_point);
        auto const decoded = orvo::utf8::decode(written, 0);
        EXPECT_TRUE(decoded.valid);
        EXPECT_EQ(decoded.code_point, c.code_point);
        // Decoding must consume exactly the bytes that were written.
        EXPECT_EQ(decoded.length, written.size());
    }
}

TEST(Utf8, SurrogatePairs_CombineIntoTheCharacterBeyondTheBasicPlane)
{
    EXPECT_TRUE(orvo::utf8::is_high_surrogate(0xD800) && orvo::utf8::is_high_surrogate(0xDBFF));
    EXPECT_TRUE(orvo::utf8::is_low_surrogate(0xDC00) && orvo::utf8::is_low_surrogate(0xDFFF));
    EXPECT_FALSE(orvo::utf8::is_high_surrogate(0xDC00) || orvo::utf8::is_low_surrogate(0xDBFF));
    EXPECT_FALSE(orvo::utf8::is_high_surrogate(0xD7FF) || orvo::utf8::is_low_surrogate(0xE000));
    // For 0xD83D, 0xDE00: (0x3D << 10) = 0xF400, plus 0x200, plus 0x10000, gives 0x1F600.
    EXPECT_EQ(orvo::utf8::combine_surrogates(0xD800, 0xDC00), char32_t {0x10000});
    EXPECT_EQ(orvo::utf8::combine_surrogates(0xD83D, 0xDE00), U'\U0001F600');
    EXPECT_EQ(orvo::utf8::combine_surrogates(0xDBFF, 0xDFFF), char32_t {0x10FFFF});
}

TEST(Text, Trim_RemovesUnicodeWhiteSpaceOnly)
{
    struct Case {
        std::string input;
        std::string expected;
    } const cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\v\f\r x \r\n", "x"},
        {"\xC2\xA0\xE3\x80\x80name\xE2\x80\xA8", "name"}, // no-break space, ideographic space, line separator
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"}, // zero-width space is not white space
        {"   ", ""},
        {"\xFF ", "\xFF"},
        // A cut sequence before a last ASCII byte keeps both; a text ending in non-ASCII white
        // space loses it.
        {" \xE2\x80"
         "a",
            "\xE2\x80"
            "a"},
        {"x\xE2\x80\xA8", "x"},
        {"x\xE2\x80\xA8y", "x\xE2\x80\xA8y"},
    };
    // Examples: "\xFF " loses its trailing space, but `trim_start` stops at once on the invalid
    // FF, so the FF stays. " \xE2\x80a" ends in ASCII 'a', so `trim_end` returns at once and the
    // cut sequence is kept.
    for (auto const& c : cases)
        EXPECT_EQ(orvo::text::trim(c.input), c.expected) << c.input;
}

TEST(Text, TrimCharacters_RemovesOnlyTheGivenBytes)
{
    // An empty `characters` keeps the whole text, because `find_first_not_of("")` answers 0; an
    // empty input takes the npos branch and gives an empty view.
    struct Case {
        std::string_view input;
        std::string_view characters;
        std::string_view expected;
    } const cases[] = {
        {"\t\n\v\f\r x y \r\n", orvo::text::ascii_whitespace, "x y"},
        {" \t\r\n", orvo::text::ascii_whitespace, ""},
        {"", orvo::text::ascii_whitespace, ""},
        // Unicode white space is text to an ASCII format.
        {"\xC2\xA0x\xC2\xA0", orvo::text::ascii_whitespace, "\xC2\xA0x\xC2\xA0"},
        // An HTTP header line: optional white space and the line end go, a form feed is content.
        {" text/html \r\n", " \t\r\n", "text/html"},
        {"\fvalue\v", " \t\r\n", "\fvalue\v"},
        // Cookie pairs are separated by "; ": only spaces go.
        {"  SID=a\t ", " ", "SID=a\t"},
        {"xx", "", "xx"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(orvo::text::trim(c.input, c.characters), c.expected) << c.input;
}

TEST(Text, AsciiCase_FoldsOnlyAsciiLetters)
{
    struct Case {
        std::string_view input;
        std::string_view lower;
    } const cases[] = {
        {"Content-Length", "content-length"},
        {"HTTPS://Example.COM/Path", "https://example.com/path"},
        {"@[]`{}09_", "@[]`{}09_"}, // the neighbours of the letter ranges stay
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"}, // bytes above ASCII stay, in any locale
        {"", ""},
    };
    // Each input is compared with its own lower form, and as a prefix with half of it; for "" the
    // prefix is empty and always matches.
    for (auto const& c : cases) {
        EXPECT_EQ(orvo::text::ascii_lower(c.input), c.lower) << c.input;
        EXPECT_TRUE(orvo::text::equals_ignoring_ascii_case(c.input, c.lower)) << c.input;
        EXPECT_TRUE(
            orvo::text::starts_with_ignoring_ascii_case(c.input, c.lower.substr(0, c.lower.size() / 2)))
            << c.input;
    }
    EXPECT_FALSE(orvo::text::equals_ignoring_ascii_case("abc", "abcd"));
    EXPECT_FALSE(orvo::text::equals_ignoring_ascii_case("\xC3\x89", "\xC3\xA9")); // É and é differ
    // '[' and '{' differ by the same 0x20 as a case pair, but neither is a letter, so neither is
    // folded.
    EXPECT_FALSE(orvo::text::equals_ignoring_ascii_case("a[", "a{"));
    // The text is shorter than the prefix, so the size check fails before any byte is compared.
    EXPECT_FALSE(orvo::text::starts_with_ignoring_ascii_case("http", "https://"));
    EXPECT_FALSE(orvo::text::starts_with_ignoring_ascii_case("ftp://x", "http"));

    std::string_view link = "HTTPS://Host/x";
    // A failed removal must leave the view untouched.
    EXPECT_FALSE(orvo::text::remove_prefix_ignoring_ascii_case(link, "http://"));
    EXPECT_EQ(link, "HTTPS://Host/x");
    EXPECT_TRUE(orvo::text::remove_prefix_ignoring_ascii_case(link, "https://"));
    // Matching works in both directions: "hOST" removes "Host", leaving "/x".
    EXPECT_TRUE(orvo::text::remove_prefix_ignoring_ascii_case(link, "hOST"));
    EXPECT_EQ(link, "/x");
}

TEST(Text, ToLower_IsUnicodeAwareAndLocaleFree)
{
    EXPECT_EQ(orvo::text::to_lower("MiXeD Case"), "mixed case");
    EXPECT_EQ(
        orvo::text::to_lower("\xC3\x89LAN \xCE\xA3\xCE\x9F\xCE\xA6"), "\xC3\xA9lan \xCF\x83\xCE\xBF\xCF\x86");
    EXPECT_EQ(orvo::text::to_lower("\xD0\x9C\xD0\x98\xD0\xA0"), "\xD0\xBC\xD0\xB8\xD1\x80"); // МИР
    // 'I' folds on the ASCII path, while U+0130 takes the special case that writes i plus a
    // combining dot.
    EXPECT_EQ(orvo::text::to_lower("I\xC4\xB0"), "ii\xCC\x87");
    // 'A' folds; the lone FF decodes invalid and becomes the three-byte replacement.
    EXPECT_EQ(orvo::text::to_lower("A\xFF"), "a\xEF\xBF\xBD");
}

TEST(Text, HasControlCharacter_CountsC0DelAndC1)
{
    // "\xC2\x85" decodes to 0x85, which is inside the 0x7F–0x9F range. A bare 0x85 byte is an
    // invalid step and is skipped, so it never counts.
    struct Case {
        std::string_view input;
        bool control;
    } const cases[] = {
        {"@name/videos", false}, {"", false}, {"a\nb", true}, {std::string_view("a\0b", 3), true},
        {"\x1F", true}, {"a\x7f", true}, {"a\xC2\x85", true}, // next line, C1
        {"\xC2\x9F", true}, // the last C1
        {"\xC2\xA0", false}, // no-break space follows C1
        {"caf\xC3\xA9 \xE2\x80\xA8", false}, // a line separator is white space, not a control
        {"\x85\x9F\xFF", false}, // bare continuation bytes are ill-formed, not C1
    };
    for (auto const& c : cases)
        EXPECT_EQ(orvo::text::has_control_character(c.input), c.control) << c.input;
}

TEST(Text, OneLine_BreaksNoLineAndLeaksNoDirection)
{
    // RLO, LRE, PDF, RLI, FSI, PDI spelled out.
    const std::string rlo = "\u202E", lre = "\u202A", pdf = "\u202C", rli = "\u2067", fsi = "\u2068",
                      pdi = "\u2069";
    // `name` serves as the failure message, since many inputs are invisible marks.
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } const cases[] = {
        {"plain text is kept", "Caf\u00e9 \u05e9\u05dc\u05d5\u05dd", "Caf\u00e9 \u05e9\u05dc\u05d5\u05dd"},
        {"empty", "", ""},
        {"newline, tab, return", "a\nb\tc\r\nd", "a b c  d"},
        {"NUL, DEL and C1", std::string("a\0b\x7f", 4) + "c\u0085d", "a b c d"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
        {"an override left open is closed", "abc" + rlo + "evil", "abc" + rlo + "evil" + pdf},
        {"a closed override stays as it is", rlo + "x" + pdf + "y", rlo + "x" + pdf + "y"},
        {"a stray PDF is dropped", "x" + pdf + "y", "xy"},
        {"a stray PDI is dropped", pdi + "x", "x"},
        {"nested: closed innermost first", lre + rli + rlo + "x", lre + rli + rlo + "x" + pdf + pdi + pdf},
        {"a PDI closes the embeddings inside its isolate", fsi + rlo + "x" + pdi + "y",
            fsi + rlo + "x" + pdi + "y"},
        {"a PDF does not reach out of an isolate", rlo + fsi + "x" + pdf + "y", rlo + fsi + "xy" + pdi + pdf},
        {"ill-formed bytes", "a\xFF\xC3", "a\uFFFD\uFFFD"},
    };
    // Every row checks three things: the expected output, that a second pass changes nothing, and
    // that no control character survives.
    for (const auto& c : cases) {
        // Traces: "a\nb\tc\r\nd" gives two spaces between c and d, one for each of \r and \n. In
        // the isolate row, RLO pushes PDF and FSI pushes PDI; the PDF then sees PDI on top and is
        // dropped, and the end appends PDI, then PDF.
        EXPECT_EQ(orvo::text::one_line(c.input), c.expected) << c.name;
        const std::string once = orvo::text::one_line(c.input);
        EXPECT_EQ(orvo::text::one_line(once), once) << c.name << ": cleaning twice changes nothing";
        EXPECT_FALSE(orvo::text::has_control_character(once)) << c.name;
    }
}

// Published FNV test vectors.
TEST(Fnv, KnownVectors)
{
    EXPECT_EQ(orvo::fnv1a32(""), 0x811c9dc5U);
    EXPECT_EQ(orvo::fnv1a32("a"), 0xe40c292cU);
    EXPECT_EQ(orvo::fnv1a32("foobar"), 0xbf9cf968U);
    EXPECT_EQ(orvo::fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(orvo::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(orvo::fnv1a64("foobar"), 0x85944171f73967e8ULL);
    // The same two non-UTF-8 bytes must hash alike whether passed as a std::string or as a sized
    // string_view.
    EXPECT_EQ(orvo::fnv1a32("\xFF\x80"s), orvo::fnv1a32(std::string_view("\xFF\x80", 2)));
}

} // namespace
