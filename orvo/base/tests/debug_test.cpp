/*
 * Tests the debug formatter and the three float spellings of write_float. Point and its debug_fmt
 * overload give a user type its debug_string text through the Struct helper. The tests then check
 * text escaping, records, optionals and lists, and a table of floats in the Debug, Decimal and
 * Json styles.
 */
#include "orvo/base/debug.hpp"
#include "orvo/base/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Point {
    std::int64_t x = 0;
    std::optional<std::string> label;
    std::vector<double> weights;
};

// Fields print in the order they are added here, and finish closes the record.
void debug_fmt(std::string& out, const Point& point)
{
    orvo::debug::Struct(out, "Point")
        .field("x", point.x)
        .field("label", point.label)
        .field("weights", point.weights)
        .finish();
}

TEST(Debug, QuotesAndEscapesTexts)
{
    struct Case {
        std::string input;
        std::string expected;
    } const cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"\\", R"("say \"hi\"\\")"},
        {"it's", R"("it's")"},
        {"a\nb\tc\r", R"("a\nb\tc\r")"},
        {std::string("\0", 1), R"("\0")"},
        {"\x01\x7f", R"("\u{1}\u{7f}")"},
        {"\xE2\x80\x8B", R"("\u{200b}")"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(orvo::debug::debug_string(c.input), c.expected);
}

TEST(Debug, RecordsOptionalsAndLists)
{
    Point const point {-3, "p", {1.0, 0.5}};
    // An optional with a value prints as Some(...), an empty one as None, and doubles use the
    // Debug style, so 1.0 keeps its ".0".
    EXPECT_EQ(orvo::debug::debug_string(point), R"(Point { x: -3, label: Some("p"), weights: [1.0, 0.5] })");
    EXPECT_EQ(orvo::debug::debug_string(Point {}), "Point { x: 0, label: None, weights: [] }");
    EXPECT_EQ(orvo::debug::debug_string(std::vector<Point> {{}, {}}),
        "[Point { x: 0, label: None, weights: [] }, Point { x: 0, label: None, weights: [] }]");
    std::string unit;
    // A Struct with no fields prints only its name, with no braces; Tuple wraps its fields in
    // parentheses.
    orvo::debug::Struct(unit, "Unit").finish();
    EXPECT_EQ(unit, "Unit");
    std::string tuple;
    orvo::debug::Tuple(tuple, "Watch").field(std::string("id")).finish();
    EXPECT_EQ(tuple, R"(Watch("id"))");
}

// These rows pin where each style uses an exponent. Debug uses one for 1e16 and 1.5e-7, while
// Decimal never does. Json keeps 1e-5 and 1e16 plain but writes 1.5e-7 and 1e21 with one.
TEST(FloatText, StylesMatchTheirReferenceSpellings)
{
    struct Case {
        double value;
        const char* debug;
        const char* decimal;
        const char* json;
    } const cases[] = {
        {1.0, "1.0", "1.0", "1.0"},
        {0.5, "0.5", "0.5", "0.5"},
        {-2.25, "-2.25", "-2.25", "-2.25"},
        {0.0, "0.0", "0.0", "0.0"},
        {-0.0, "-0.0", "-0.0", "-0.0"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {1e16, "1e16", "10000000000000000.0", "10000000000000000.0"},
        {1.5e-7, "1.5e-7", "0.00000015", "1.5e-7"},
        {0.0001, "0.0001", "0.0001", "0.0001"},
        {1e-5, "1e-5", "0.00001", "0.00001"},
        {1e21, "1e21", "1000000000000000000000.0", "1e21"},
        {18446744073709551616.0, "1.8446744073709552e19", "18446744073709552000.0", "18446744073709552000.0"},
        {123456.789, "123456.789", "123456.789", "123456.789"},
    };
    for (auto const& c : cases) {
        std::string debug, decimal, json;
        orvo::write_float(debug, c.value, orvo::FloatStyle::Debug);
        orvo::write_float(decimal, c.value, orvo::FloatStyle::Decimal);
        orvo::write_float(json, c.value, orvo::FloatStyle::Json);
        EXPECT_EQ(debug, c.debug);
        EXPECT_EQ(decimal, c.decimal);
        EXPECT_EQ(json, c.json);
    }
    // Unlike Value and Writer, which write non-finite floats as null, debug_string spells them
    // out.
    EXPECT_EQ(orvo::debug::debug_string(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(orvo::debug::debug_string(-std::numeric_limits<double>::infinity()), "-inf");
}

} // namespace
