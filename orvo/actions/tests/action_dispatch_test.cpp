/*
 * Tests dispatching a NoteOperation in two ways. The first goes through the executor with a
 * LocalTransport, where a success makes exactly one change and queues the encoded action with the
 * resulting heads. The second goes through dispatch_typed with a DispatchHostState, where a
 * success updates baseline_heads and last_action, while a refusal or an encode failure leaves the
 * document bytes, its heads and the state unchanged. The remaining cases check that
 * ActionContext::enriched_by fills only empty fields, that ActionRegistry decodes only registered
 * type ids, and that ActionError log text drops the arguments that display keeps.
 */
#include "orvo/actions/action_registry.hpp"
#include "orvo/actions/executor.hpp"
#include "orvo/actions/local_transport.hpp"
#include "orvo/actions/typed_dispatch.hpp"
#include "test_operation.hpp"

#include <gtest/gtest.h>

namespace {

using orvo::actions::ActionContext;
using orvo::actions::ActionError;
using orvo::actions::dispatch_typed;
using orvo::actions::DispatchHostState;
using orvo::actions::EncodedAction;
using orvo::actions::testing::note;
using orvo::actions::testing::NoteOperation;
using orvo::automerge::Document;

// Fixes the second and third context fields, so the tests vary only the label.
ActionContext ui_context(std::string label)
{
    return {std::move(label), "org.orvo.Lume", "Lume"};
}

TEST(ActionDispatch, Executor_AppliesOneChangeAndReplicatesLocally)
{
    auto document = Document::create();
    NoteOperation const operation("a", "1");
    EncodedAction const encoded {"test.note", R"({"Note":{"key":"a","value":"1"}})"};
    orvo::actions::LocalTransport transport;

    // The actor passed is the document's own, so this dispatch changes no actor, unlike the
    // dispatch_by case below.
    auto const done = orvo::actions::executor::dispatch_by_with_context(
        document, operation, encoded, transport, document.actor(), ui_context("Note"));

    ASSERT_TRUE(done.has_value()) << done.error().display();
    EXPECT_EQ(note(document, "a"), "1");
    // One dispatch yields exactly one change, so all writes of an operation land in a single
    // commit.
    EXPECT_EQ(document.changes().size(), 1U);
    ASSERT_EQ(transport.pending().size(), 1U);
    EXPECT_EQ(transport.pending()[0].action, encoded);
    // The queued entry carries the heads after the change, which lets a receiver match the action
    // to the document state it produced.
    EXPECT_EQ(transport.pending()[0].heads, document.heads());
}

TEST(ActionDispatch, Executor_UsesTheGivenActor)
{
    auto document = Document::create();
    // A 16-byte actor; after the dispatch the document's actor equals it, so dispatch_by sets the
    // actor before committing.
    std::vector<std::uint8_t> const actor(16, 0xab);
    orvo::actions::LocalTransport transport;
    auto const done = orvo::actions::executor::dispatch_by(
        document, NoteOperation("a", "1"), EncodedAction {"test.note", "{}"}, transport, actor);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(document.actor(), actor);
}

TEST(ActionDispatch, Refusal_LeavesNoPartialWriteAndKeepsHostState)
{
    auto document = Document::create();
    DispatchHostState state;
    ASSERT_TRUE(dispatch_typed(state, document, "test.note", NoteOperation("a", "1"), ui_context("Note")));
    auto const heads = document.heads();
    auto const saved = document.save();
    auto const baseline = state.baseline_heads;
    auto const last = state.last_action;

    // The third NoteOperation argument makes it refuse with "notes are closed", as the next
    // assertion shows.
    auto const refused
        = dispatch_typed(state, document, "test.note", NoteOperation("b", "2", true), ui_context("Note"));

    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ActionError::refused("notes are closed"));
    EXPECT_EQ(note(document, "b"), "");
    EXPECT_EQ(document.heads(), heads);
    // Comparing saved bytes as well as heads also catches writes made to the document but never
    // committed.
    EXPECT_EQ(document.save(), saved);
    EXPECT_EQ(state.baseline_heads, baseline);
    EXPECT_EQ(state.last_action, last);
}

TEST(ActionDispatch, Refusal_OfFirstActionCreatesNothing)
{
    auto document = Document::create();
    DispatchHostState state;
    ASSERT_FALSE(dispatch_typed(state, document, "test.note", NoteOperation("a", "1", true), std::nullopt));
    EXPECT_FALSE(document.get(orvo::automerge::ObjId::root(), "notes").has_value());
    // Empty heads after a refused first action mean not even the notes map was committed.
    EXPECT_TRUE(document.heads().empty());
    EXPECT_FALSE(state.baseline_heads.has_value());
    EXPECT_FALSE(state.last_action.has_value());
}

TEST(ActionDispatch, BaselineHeads_SetByFirstSuccessOnly)
{
    auto document = Document::create();
    DispatchHostState state;
    // baseline_heads records the heads from before the first successful dispatch; for a new
    // document those heads are empty.
    ASSERT_TRUE(dispatch_typed(state, document, "test.note", NoteOperation("a", "1"), std::nullopt));
    ASSERT_TRUE(state.baseline_heads.has_value());
    EXPECT_TRUE(state.baseline_heads->empty()); // the heads of the empty document
    auto const after_first = document.heads();

    ASSERT_TRUE(dispatch_typed(state, document, "test.note", NoteOperation("b", "2"), std::nullopt));
    EXPECT_TRUE(state.baseline_heads->empty());
    EXPECT_NE(document.heads(), after_first);
    ASSERT_TRUE(state.last_action.has_value());
    EXPECT_EQ(state.last_action->action_type, "test.note");
    // last_action holds the type and JSON of the most recent success, here the second note rather
    // than the first.
    EXPECT_EQ(state.last_action->json, R"({"Note":{"key":"b","value":"2"}})");
}

TEST(ActionDispatch, EnrichedBy_FillsOnlyMissingFields)
{
    ActionContext const defaults {"Default", "org.example", "Default source"};
    ActionContext own;
    own.label = "Mine";
    // Only the label is set, so the other two fields come from defaults, giving {"Mine",
    // "org.example", "Default source"}. An empty context takes all three fields.
    auto const combined = own.enriched_by(defaults);
    EXPECT_EQ(combined, (ActionContext {"Mine", "org.example", "Default source"}));
    EXPECT_EQ(ActionContext {}.enriched_by(defaults), defaults);
}

TEST(ActionDispatch, Encode_RefusesTextThatIsNotUtf8)
{
    auto document = Document::create();
    DispatchHostState state;
    auto const refused
        = dispatch_typed(state, document, "test.note", NoteOperation("a", "bad\xff"), std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ActionError::Kind::Encode);
    EXPECT_TRUE(document.heads().empty());
    EXPECT_FALSE(state.last_action.has_value());
}

TEST(ActionDispatch, Registry_DecodesRegisteredTypesOnly)
{
    orvo::actions::ActionRegistry registry;
    // The decoder gets the type id and the JSON text, and here it accepts only the text "ok".
    registry.register_type("test.note",
        [](std::string_view type_id, std::string_view json)
            -> std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, ActionError> {
            if (json != "ok")
                return std::unexpected(ActionError::decode(type_id, "not ok"));
            return std::make_unique<NoteOperation>("a", "1");
        });

    EXPECT_TRUE(registry.decode({"test.note", "ok"}).has_value());
    auto const bad = registry.decode({"test.note", "nope"});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), ActionError::decode("test.note", "not ok"));
    // An unregistered type id gives unknown_type without reaching any decoder.
    auto const unknown = registry.decode({"test.other", "ok"});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), ActionError::unknown_type("test.other"));
}

TEST(ActionDispatch, ErrorLogText_NeverCarriesArguments)
{
    // display returns the full message. log_text omits the parts that come from arguments, such as
    // the quality value or the decoded string, but keeps the type id.
    auto const refused = ActionError::refused("unsupported preferred quality: 1440p");
    auto const decode = ActionError::decode("lume.action", R"(invalid type: string "secret", expected u64)");
    EXPECT_EQ(refused.display(), "unsupported preferred quality: 1440p");
    EXPECT_EQ(refused.log_text().find("1440p"), std::string::npos);
    EXPECT_NE(decode.display().find("secret"), std::string::npos);
    EXPECT_EQ(decode.log_text().find("secret"), std::string::npos);
    EXPECT_NE(decode.log_text().find("lume.action"), std::string::npos);
}

} // namespace
