/*
 * Tests ActionSpec. humanize_identifier turns identifiers into labels, and build_json emits an
 * object with action, action_type and payload, either copied from a unit action's encoded payload
 * or rebuilt by an arguments handler. Arguments are checked against each parameter's schema, and
 * refusal messages name the parameter but never quote its value. The tests also cover unavailable
 * actions, the input schema derived from the parameters, ActionBinding lookup on a Resource, and
 * enforce_operation_type.
 */
#include "orvo/actions/action_address.hpp"
#include "orvo/actions/action_binding.hpp"
#include "orvo/actions/encoded_action.hpp"
#include "orvo/actions/humanize.hpp"
#include "orvo/actions/resource.hpp"
#include "orvo/base/json/parse.hpp"

#include <gtest/gtest.h>

namespace {

using orvo::actions::ActionArgs;
using orvo::actions::ActionBinding;
using orvo::actions::ActionError;
using orvo::actions::ActionParam;
using orvo::actions::ActionSpec;
using orvo::actions::EncodedAction;
using orvo::actions::Resource;
using orvo::json::Value;

// A parse failure records a test failure and returns a default Value, so the test keeps running.
Value parse(std::string_view text)
{
    auto parsed = orvo::json::parse(text);
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(Value());
}

// The spec has one text parameter, "invite", limited to 1–5 characters. Its handler rebuilds the
// payload as {"Pair":{"invite":…}} from the argument, replacing the base payload's empty invite.
ActionSpec invite_spec()
{
    return ActionSpec("pair", "Pair", EncodedAction {"test.op", R"({"Pair":{"invite":""}})"})
        .with_param(
            ActionParam::text("invite", "Invite").with_schema(parse(R"({"minLength":1,"maxLength":5})")))
        .with_arguments_handler([](const EncodedAction& base,
                                    const ActionArgs& args) -> std::expected<EncodedAction, ActionError> {
            Value fields = Value::object();
            fields.push_member("invite", Value(*args.text("invite")));
            Value tagged = Value::object();
            tagged.push_member("Pair", std::move(fields));
            return EncodedAction::from_value(base.action_type, tagged);
        })
        .privileged();
}

// Camel, snake and kebab case all split into words, and only the first word is capitalized. A run
// of capitals such as HTTP stays whole, and a digit stays with the word before it, so "video2Id"
// becomes "Video2 id".
TEST(ActionSpec, HumanizeIdentifier_Table)
{
    struct Case {
        std::string_view identifier;
        std::string_view label;
    };
    for (auto const& c : std::initializer_list<Case> {
             {"CyclePreferredQuality", "Cycle preferred quality"},
             {"SetVideoLiked", "Set video liked"},
             {"set_video_liked", "Set video liked"},
             {"play-pause", "Play pause"},
             {"DeArrow", "De arrow"},
             {"HTTPServer", "HTTP server"},
             {"video2Id", "Video2 id"},
             {"", ""},
         }) {
        EXPECT_EQ(orvo::actions::humanize_identifier(c.identifier), c.label) << c.identifier;
    }
}

TEST(ActionSpec, BuildJson_UnitActionGivesTheEncodedPayload)
{
    ActionSpec const spec("open", "Open", EncodedAction {"test.op", R"({"Open":{"id":"a\"b"}})"});
    auto const json = spec.build_json(ActionArgs());
    ASSERT_TRUE(json.has_value());
    // The payload text, escaped quote included, is copied verbatim, and the whole result still
    // parses.
    EXPECT_EQ(*json, R"({"action":"open","action_type":"test.op","payload":{"Open":{"id":"a\"b"}}})");
    EXPECT_TRUE(orvo::json::parse(*json).has_value());
}

TEST(ActionSpec, BuildJson_ArgumentsGoThroughTheHandler)
{
    // "abc" is 3 characters, within 1–5, so it passes validation and the handler's output becomes
    // the payload.
    auto const json = invite_spec().build_json(ActionArgs(parse(R"({"invite":"abc"})")));
    ASSERT_TRUE(json.has_value()) << json.error().display();
    EXPECT_EQ(*json, R"({"action":"pair","action_type":"test.op","payload":{"Pair":{"invite":"abc"}}})");
}

TEST(ActionSpec, BuildJson_RefusesBadArgumentsWithoutQuotingThem)
{
    struct Case {
        std::string_view args;
        std::string_view message;
    };
    // Null, or a non-string value, reads as a missing text argument, and a non-object fails first
    // with its own message. "secret" appears in no message, even when it is the bad value or an
    // extra key's value.
    for (auto const& c : std::initializer_list<Case> {
             {"null", "missing text argument invite"},
             {R"({"invite":7})", "missing text argument invite"},
             {R"({"invite":""})", "argument invite must be at least 1 characters long"},
             {R"({"invite":"secret"})", "argument invite must be at most 5 characters long"},
             {R"({"invite":"ab","extra":"secret"})", "unexpected argument extra"},
             {R"(["secret"])", "the arguments must be a JSON object"},
         }) {
        auto const json = invite_spec().build_json(ActionArgs(parse(c.args)));
        ASSERT_FALSE(json.has_value()) << c.args;
        EXPECT_EQ(json.error(), ActionError::refused(std::string(c.message))) << c.args;
    }
    // Five characters of two bytes each are within a limit of five characters.
    EXPECT_TRUE(invite_spec().build_json(ActionArgs(parse(R"({"invite":"ééééé"})"))).has_value());
}

TEST(ActionSpec, BuildJson_RefusesAnUnavailableAction)
{
    // The refusal message combines the spec's label with the reason, giving "Sync is unavailable:
    // Locked.".
    auto const spec = ActionSpec("sync", "Sync", EncodedAction {"test.op", R"("Sync")"})
                          .unavailable_because("sync_unavailable", "Locked.");
    auto const json = spec.build_json(ActionArgs());
    ASSERT_FALSE(json.has_value());
    EXPECT_EQ(json.error().message, "Sync is unavailable: Locked.");
}

TEST(ActionSpec, DeriveInput_DescribesRequiredTextParameters)
{
    // Each text parameter becomes a string property titled with its label, with its schema
    // keywords merged in. It is listed as required, and no other properties are allowed.
    auto const input = invite_spec().input();
    EXPECT_EQ(input.dump(),
        R"({"type":"object","properties":{"invite":{"type":"string","title":"Invite","minLength":1,"maxLength":5}},)"
        R"("required":["invite"],"additionalProperties":false})");
}

TEST(ActionSpec, Binding_UnitAndStatic)
{
    auto const resource = Resource("lume.video:a#1", "lume.video", "A")
                              .with_action(ActionSpec("open", "Open", EncodedAction {"test.op", R"("Open")"}))
                              .with_action(invite_spec());

    // The binding's address is the resource id, then "/", then the action id.
    auto const unit = ActionBinding::unit_for(resource, "open");
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->address.encode(), "lume.video:a#1/open");
    EXPECT_TRUE(unit->spec.build_json(unit->args()).has_value());

    EXPECT_FALSE(ActionBinding::unit_for(resource, "missing").has_value());
    EXPECT_FALSE(ActionBinding::unit_for(resource, "pair").has_value()); // takes an argument

    // static_json binds fixed JSON arguments; building from them puts "xyz" into the payload.
    auto const pair = ActionBinding::static_json(resource, "pair", parse(R"({"invite":"xyz"})"));
    ASSERT_TRUE(pair.has_value());
    auto const json = pair->spec.build_json(pair->args());
    ASSERT_TRUE(json.has_value());
    EXPECT_NE(json->find("xyz"), std::string::npos);
}

TEST(ActionSpec, EnforceOperationType)
{
    EncodedAction const encoded {"lume.action", "{}"};
    EXPECT_TRUE(orvo::actions::enforce_operation_type(encoded, "lume.action").has_value());
    // An action whose action_type differs from the expected type is refused.
    auto const refused = orvo::actions::enforce_operation_type(encoded, "lume.operation");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ActionError::Kind::Refused);
}

} // namespace
