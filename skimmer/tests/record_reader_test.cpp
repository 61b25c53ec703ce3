/*
 * Checks the reader building blocks that the response types are made of. record_layout fields come
 * in four presences: required with an alias, optional, default and default on error. Records read
 * from object and array forms, lists come in lenient, silent and plain kinds, and ContentsRenderer
 * takes its list from one of several keys. FrameworkUpdateMutations is keyed by entityKey, and
 * enums are chosen by key, by tag, by value or by the first form that reads, with and without a
 * catch-all. Each test reads JSON text through read_response or a layout's read and compares the
 * values, or the exact error message and position.
 */
#include "skimmer/client/response/parts/contents_renderer.hpp"
#include "skimmer/client/response/parts/framework_update_mutations.hpp"
#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/tagged_enum.hpp"
#include "skimmer/client/response/reader/untagged_enum.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skimmer::client::response {
namespace {

// A record with one field of each presence.
struct Sample {
    // Required field that is also accepted under "title". Both spellings count as one field, so
    // having both is a duplicate.
    std::string name;
    // An absent or null note gives nullopt.
    std::optional<std::string> note;
    // When the key is absent the initializer 7 stays. A null or wrongly typed value is still an
    // error.
    std::uint32_t count = 7;
    // Any value that does not read, such as "big" or -3, becomes nullopt instead of failing the
    // record.
    std::optional<std::uint64_t> size;

    static std::expected<Sample, ReadError> deserialize(JsonValue value)
    {
        // Built once as a constant. The array form follows this field order: name, note, count,
        // size.
        static constexpr auto layout = record_layout<Sample>("Sample",
            required_field<&Sample::name>("name").alias("title"), optional_field<&Sample::note>("note"),
            default_field<&Sample::count>("count"), default_on_error_field<&Sample::size>("size"));
        return layout.read(value);
    }
};

// The result each case expects. Its defaults match Sample, so a case lists only the fields it
// sets.
struct Outcome {
    std::string error; // empty: the read succeeds
    std::string name;
    std::optional<std::string> note;
    std::uint32_t count = 7;
    std::optional<std::uint64_t> size;
};

TEST(RecordLayout, Read_Presences)
{
    struct Case {
        const char* json;
        Outcome expected;
    };
    // Unknown keys are skipped however deep their values go. An array may leave out trailing
    // default fields, as in ["a",null], but not the optional `note`, as in ["a"]. More than four
    // elements fails with a different message.
    const std::vector<Case> cases = {
        {R"({"name":"a"})", {"", "a"}},
        {R"({"title":"a","note":"n","count":3,"size":9})", {"", "a", "n", 3, 9}},
        {R"({"x":{"deep":[[[{"name":1}]]]},"name":"a","y":null})", {"", "a"}},
        {R"({"note":"n"})", {"missing field `name`"}},
        {R"({"name":"a","name":"b"})", {"duplicate field `name`"}},
        {R"({"title":"a","name":"b"})", {"duplicate field `name`"}},
        {R"({"name":"a","note":null})", {"", "a"}},
        {R"({"name":null})", {"invalid type: null, expected a string"}},
        {R"({"name":"a","count":null})", {"invalid type: null, expected u32"}},
        {R"({"name":"a","count":5.0})", {"invalid type: floating point `5.0`, expected u32"}},
        {R"({"name":"a","count":-1})", {"invalid value: integer `-1`, expected u32"}},
        {R"({"name":"a","count":4294967296})", {"invalid value: integer `4294967296`, expected u32"}},
        {R"({"name":"a","count":4294967295})", {"", "a", std::nullopt, 4294967295U}},
        {R"({"name":"a","size":"big"})", {"", "a"}},
        {R"({"name":"a","size":-3})", {"", "a"}},
        {R"(["a","n",3,9])", {"", "a", "n", 3, 9}},
        {R"(["a",null])", {"", "a"}},
        {R"(["a"])", {"invalid length 1, expected struct Sample with 4 elements"}},
        {R"([])", {"invalid length 0, expected struct Sample with 4 elements"}},
        {R"(["a",null,1,2,3])", {"invalid length 5, expected 4 elements in sequence"}},
        {R"("a")", {"invalid type: string \"a\", expected struct Sample"}},
    };
    for (const auto& c : cases) {
        // Labels each failure with the JSON input of its case.
        SCOPED_TRACE(c.json);
        auto read = read_response<Sample>(c.json);
        if (!c.expected.error.empty()) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message(), c.expected.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(read->name, c.expected.name);
        EXPECT_EQ(read->note, c.expected.note);
        EXPECT_EQ(read->count, c.expected.count);
        EXPECT_EQ(read->size, c.expected.size);
    }
}

// Every field here has a default, so even an empty array reads and `flag` keeps its initializer
// true.
TEST(RecordLayout, Read_ShortArrayTakesDefaultsOfDefaultFields)
{
    struct Defaults {
        std::string text;
        bool flag = true;
        static std::expected<Defaults, ReadError> deserialize(JsonValue value)
        {
            static constexpr auto layout = record_layout<Defaults>(
                "Defaults", default_field<&Defaults::text>("text"), default_field<&Defaults::flag>("flag"));
            return layout.read(value);
        }
    };
    auto read = read_response<Defaults>("[]");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->flag);
}

// Lines and columns count from 1. In `  "count": true`, the value `true` starts at column 12,
// after two spaces, the quoted key, the colon and a space.
TEST(RecordLayout, Read_ErrorIsLocatedAtTheFailingValue)
{
    auto read = read_response<Sample>("{\n  \"name\": \"a\",\n  \"count\": true\n}");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().to_string(), "invalid type: boolean `true`, expected u32 at line 3 column 12");
}

// The element that fails, which lacks `name`, becomes one warning that holds its compact JSON with
// keys in received order. The unknown `z` in the third element is ignored.
TEST(LenientList, NoisyElementBecomesOneWarningWithTheElementAsReceived)
{
    auto read
        = read_response<LenientList<Sample>>(R"([{"name":"a"}, {"b": 1, "a": 2}, {"name":"c","z":[{}]}])");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->items.size(), 2U);
    EXPECT_EQ(read->items[0].name, "a");
    EXPECT_EQ(read->items[1].name, "c");
    EXPECT_EQ(read->warnings, std::vector<std::string> {R"(error deserializing item: {"b":1,"a":2})"});
}

TEST(LenientList, EdgeCases)
{
    // When every element fails, the list still succeeds with no items and one warning per element.
    // Escapes in a string element are written back escaped.
    auto all_bad = read_response<LenientList<Sample>>(R"([1, "x\"y\n", {"name":"a","name":"a"}, null])");
    ASSERT_TRUE(all_bad);
    EXPECT_TRUE(all_bad->items.empty());
    EXPECT_EQ(all_bad->warnings,
        (std::vector<std::string> {
            "error deserializing item: 1",
            R"(error deserializing item: "x\"y\n")",
            R"(error deserializing item: {"name":"a","name":"a"})",
            "error deserializing item: null",
        }));
    // The lenient list only forgives bad elements; a value that is not an array fails the whole
    // read.
    for (const char* not_array : {"null", "{}", R"({"name":"a"})"}) {
        auto read = read_response<LenientList<Sample>>(not_array);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().message().ends_with("expected a sequence")) << read.error().message();
    }
    // silent_list drops `{}` without any warning and yields a plain vector.
    auto silent
        = read_response<std::vector<Sample>, silent_list<Sample>>(R"([{"name":"a"},{},{"name":"b"}])");
    ASSERT_TRUE(silent);
    ASSERT_EQ(silent->size(), 2U);
    EXPECT_EQ((*silent)[1].name, "b");
    // Without a list reader, one bad element fails the whole vector with that element's error.
    auto plain = read_response<std::vector<Sample>>(R"([{"name":"a"},{}])");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().message(), "missing field `name`");
}

// The list may sit under `contents`, `tabs` or `items`, which count as one field. The later key
// wins without a duplicate error, elements that do not read such as 7 are dropped, and a missing
// list is reported as `contents`.
TEST(ContentsRenderer, ListKeysAreOneFieldAndTheLaterWins)
{
    struct Case {
        const char* json;
        std::string error;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {R"({"contents":[{"name":"a"},7]})", "", {"a"}},
        {R"({"tabs":[{"name":"a"}],"contents":[{"name":"b"}]})", "", {"b"}},
        {R"({"items":[{"name":"a"}],"x":1})", "", {"a"}},
        {R"({"x":[]})", "missing field `contents`", {}},
        {R"({"contents":{}})", "invalid type: map, expected a sequence", {}},
        {R"([[]])", "invalid type: sequence, expected map", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto read = read_response<ContentsRenderer<Sample>>(c.json);
        if (!c.error.empty()) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error().to_string();
        std::vector<std::string> names;
        for (const auto& item : read->contents) {
            names.push_back(item.name);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST(FrameworkUpdateMutations, LaterKeyWinsAndBadMutationsWarn)
{
    // Mutations are stored by entityKey. The second `k1` replaces the first, the mutation without
    // a payload becomes a warning, and unknown keys such as `extra` are ignored.
    auto read = read_response<FrameworkUpdateMutations<Sample>>(R"([
        {"entityKey":"k1","payload":{"name":"first"}},
        {"entityKey":"k2"},
        {"entityKey":"k1","payload":{"name":"second"},"extra":{"deep":[1]}}
    ])");
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_EQ(read->items.size(), 1U);
    EXPECT_EQ(read->items.at("k1").name, "second");
    EXPECT_EQ(read->warnings, std::vector<std::string> {R"(error deserializing item: {"entityKey":"k2"})"});

    auto not_array = read_response<FrameworkUpdateMutations<Sample>>("{}");
    ASSERT_FALSE(not_array);
    EXPECT_EQ(not_array.error().message(), "invalid type: map, expected sequence of entity mutations");
    // A mutation is an object: the array form, short or whole, is not a good mutation and
    // stays a warning in the list.
    for (const std::string_view array_form : {R"(["k"])", R"(["k",{"name":"n"}])"}) {
        // A single good mutation must be an object, so both array forms fail here.
        auto good = read_response<MutationOrErrorGood<Sample>>(array_form);
        ASSERT_FALSE(good) << array_form;
        EXPECT_EQ(
            good.error().message(), "invalid type: sequence, expected struct variant MutationOrError::Good");
    }
    // Inside the full list, the array-form mutation only adds a warning and leaves the map empty.
    auto listed = read_response<FrameworkUpdateMutations<Sample>>(R"([["k",{"name":"n"}]])");
    ASSERT_TRUE(listed) << listed.error().to_string();
    EXPECT_TRUE(listed->items.empty());
    EXPECT_EQ(listed->warnings, std::vector<std::string> {R"(error deserializing item: ["k",{"name":"n"}])"});
}

// Enumerations of each kind, with and without a catch-all.
enum class Colour { Red, Green, Other };

// Unknown is the alternative that the catch-all factories below construct.
struct Shape {
    struct Circle {
        std::uint32_t radius = 0;
        static std::expected<Circle, ReadError> deserialize(JsonValue value, ReadOptions options = {})
        {
            // The name given to variant_layout appears in error messages. Options are passed
            // through to the layout read.
            static constexpr auto layout
                = variant_layout<Circle>("Shape::Circle", required_field<&Circle::radius>("radius"));
            return layout.read(value, options);
        }
    };
    struct Square {
        std::string side;
        static std::expected<Square, ReadError> deserialize(JsonValue value, ReadOptions options = {})
        {
            static constexpr auto layout
                = variant_layout<Square>("Shape::Square", required_field<&Square::side>("side"));
            return layout.read(value, options);
        }
    };
    struct Unknown { };
    std::variant<Circle, Square, Unknown> value;
};

// Turns a result into text so that a case can state success and failure as single strings.
std::string describe(const std::expected<Shape, ReadError>& shape)
{
    if (!shape) {
        return "error: " + shape.error().message();
    }
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Shape::Circle>) {
                return "circle " + std::to_string(v.radius);
            } else if constexpr (std::is_same_v<V, Shape::Square>) {
                return "square " + v.side;
            } else {
                return "unknown";
            }
        },
        shape->value);
}

// A parse failure returns "syntax", which no case expects, so a malformed input stands out.
template<class Layout> std::string read_with(const Layout& layout, const char* json)
{
    auto document = JsonDocument::parse(json);
    if (!document) {
        return "syntax";
    }
    return describe(layout.read(document->root()));
}

TEST(KeyedEnum, VariantChosenByItsOneKey)
{
    // Two keys, "square" and "box", choose the same Square alternative.
    static constexpr auto rejecting = keyed_enum<Shape>(keyed_variant<Shape, Shape::Circle>("circle"),
        keyed_variant<Shape, Shape::Square>("square"), keyed_variant<Shape, Shape::Square>("box"));
    static constexpr auto catching = keyed_enum_with_catch_all<Shape>(
        +[] { return Shape {Shape::Unknown {}}; }, keyed_variant<Shape, Shape::Circle>("circle"));
    struct Case {
        const char* json;
        std::string rejecting;
        std::string catching;
    };
    // The catch-all turns any unknown key, even "box", into Unknown. It does not cover several
    // keys, an empty map, a bare string, a number or a failing inner value.
    const std::vector<Case> cases = {
        {R"({"circle":{"radius":2}})", "circle 2", "circle 2"},
        {R"({"box":{"side":"s"}})", "square s", "unknown"},
        {R"({"hexagon":{"any":[1,{"x":2}]}})",
            "error: unknown variant `hexagon`, expected one of `circle`, `square`, `box`", "unknown"},
        {R"({"circle":{"radius":2},"square":{"side":"s"}})",
            "error: invalid value: map, expected map with a single key",
            "error: invalid value: map, expected map with a single key"},
        {R"({})", "error: invalid value: map, expected map with a single key",
            "error: invalid value: map, expected map with a single key"},
        {R"("hexagon")", "error: unknown variant `hexagon`, expected one of `circle`, `square`, `box`",
            "error: invalid type: unit variant, expected newtype variant"},
        {R"(5)", "error: invalid type: integer `5`, expected string or map",
            "error: invalid type: integer `5`, expected string or map"},
        {R"({"circle":{}})", "error: missing field `radius`", "error: missing field `radius`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read_with(rejecting, c.json), c.rejecting);
        EXPECT_EQ(read_with(catching, c.json), c.catching);
    }
}

TEST(TaggedEnum, VariantChosenByTagKey)
{
    // The variant is chosen by the "kind" key, which may appear anywhere among the fields.
    static constexpr TaggedEnumLayout<Shape, 2> rejecting {"Shape", "kind",
        {tagged_variant<Shape, Shape::Circle>("circle"), tagged_variant<Shape, Shape::Square>("square")}};
    static constexpr TaggedEnumLayout<Shape, 2> catching {"Shape", "kind",
        {tagged_variant<Shape, Shape::Circle>("circle"), tagged_variant<Shape, Shape::Square>("square")},
        +[] { return Shape {Shape::Unknown {}}; }};
    struct Case {
        const char* json;
        std::string rejecting;
        std::string catching;
    };
    // An integer tag picks by index, so 1 selects square and 7 is out of range. The array form
    // puts the tag first and the fields after it. A missing or duplicate tag fails even with the
    // catch-all.
    const std::vector<Case> cases = {
        {R"({"radius":3,"kind":"circle","x":{}})", "circle 3", "circle 3"},
        {R"({"kind":1,"side":"s"})", "square s", "square s"},
        {R"({"kind":"hexagon","radius":[{}]})",
            "error: unknown variant `hexagon`, expected `circle` or `square`", "unknown"},
        {R"({"kind":7})", "error: invalid value: integer `7`, expected variant index 0 <= i < 2", "unknown"},
        {R"({"radius":3})", "error: missing field `kind`", "error: missing field `kind`"},
        {R"({"kind":"circle","kind":"circle","radius":1})", "error: duplicate field `kind`",
            "error: duplicate field `kind`"},
        {R"(["circle",4])", "circle 4", "circle 4"},
        {R"({"kind":"circle"})", "error: missing field `radius`", "error: missing field `radius`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read_with(rejecting, c.json), c.rejecting);
        EXPECT_EQ(read_with(catching, c.json), c.catching);
    }
}

TEST(ValueEnum, NamesAndCatchAll)
{
    // "GREEN" and "LIME" both give Green. Matching is case-sensitive, so "lime" fails.
    static constexpr auto rejecting = value_enum<Colour>(EnumName<Colour> {"RED", Colour::Red},
        EnumName<Colour> {"GREEN", Colour::Green}, EnumName<Colour> {"LIME", Colour::Green});
    static constexpr auto catching
        = value_enum_with_catch_all<Colour>(Colour::Other, EnumName<Colour> {"RED", Colour::Red});
    auto read = [](const auto& layout, const char* json) -> std::expected<Colour, ReadError> {
        auto document = JsonDocument::parse(json);
        return layout.read(document->root());
    };
    EXPECT_EQ(read(rejecting, R"("LIME")"), Colour::Green);
    EXPECT_EQ(read(rejecting, R"("lime")").error().message(),
        "unknown variant `lime`, expected one of `RED`, `GREEN`, `LIME`");
    // The catch-all maps any unknown name to Other.
    EXPECT_EQ(read(catching, R"("BLUE")"), Colour::Other);
    // The catch-all applies only to strings; numbers, booleans, null and arrays still fail.
    for (const char* not_text : {"1", "true", "null", "[]"}) {
        EXPECT_FALSE(read(catching, not_text)) << not_text;
    }
}

TEST(UntaggedEnum, FirstFormThatReadsWins)
{
    // The forms are tried in template order, Circle first, and the first form that reads is kept.
    auto as_circle = [](JsonValue v) { return Shape::Circle::deserialize(v); };
    auto as_square = [](JsonValue v) { return Shape::Square::deserialize(v); };
    auto read = [&](const char* json) {
        auto document = JsonDocument::parse(json);
        return describe(read_untagged<Shape, as_circle, as_square>(document->root(), "Shape"));
    };
    // An object that fits both forms reads as a circle because Circle is tried first. A radius of
    // "x" fails Circle, so Square reads it.
    EXPECT_EQ(read(R"({"side":"s","radius":1})"), "circle 1");
    EXPECT_EQ(read(R"({"side":"s","radius":"x"})"), "square s");
    // When no form reads, the error names the type passed to read_untagged.
    EXPECT_EQ(read(R"({})"), "error: data did not match any variant of untagged enum Shape");
}

// integer_text reads a decimal string into an integer. A leading '+' is accepted, while commas, an
// empty string, a '-' for an unsigned type and a bare JSON number are rejected.
TEST(IntegerText, ParsesDecimalTextOnly)
{
    struct Case {
        const char* json;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"("42")", "42"},
        {R"("+7")", "7"},
        {R"("")", "cannot parse integer from empty string"},
        {R"("1,000")", "invalid digit found in string"},
        {R"("-1")", "invalid digit found in string"},
        {R"("4294967296")", "number too large to fit in target type"},
        {"42", "invalid type: integer `42`, expected a string"},
    };
    for (const auto& c : cases) {
        auto read = read_response<std::uint32_t, integer_text<std::uint32_t>>(c.json);
        EXPECT_EQ(read ? std::to_string(*read) : read.error().message(), c.expected) << c.json;
    }
    // Signed targets accept '-' down to the minimum, -2147483648. One below that reports "too
    // small" instead of "too large".
    auto negative = read_response<std::int32_t, integer_text<std::int32_t>>(R"("-2147483648")");
    ASSERT_TRUE(negative);
    EXPECT_EQ(*negative, -2147483648LL);
    EXPECT_EQ((read_response<std::int32_t, integer_text<std::int32_t>>(R"("-2147483649")").error().message()),
        "number too small to fit in target type");
}

} // namespace
} // namespace skimmer::client::response
