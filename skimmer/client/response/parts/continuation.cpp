/*
 * Reads continuation tokens from the shapes they arrive in. ContinuationItemRenderer reads its
 * endpoint through ContinuationEndpoint. That endpoint tries a single continuationCommand first,
 * then a commandExecutorCommand that holds a list of them. MusicContinuationData reads one token
 * under either of two keys. Every layout is static constexpr and built once, and each record
 * requires its one key.
 */
#include "skimmer/client/response/parts/continuation.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/untagged_enum.hpp"

namespace skimmer::client::response {

std::expected<ContinuationCommand, ReadError> ContinuationCommand::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ContinuationCommand>(
        "ContinuationCommand", required_field<&ContinuationCommand::token>("token"));
    return layout.read(value);
}

std::expected<ContinuationCommandWrap, ReadError> ContinuationCommandWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ContinuationCommandWrap>("ContinuationCommandWrap",
        required_field<&ContinuationCommandWrap::continuation_command>("continuationCommand"));
    return layout.read(value);
}

std::expected<CommandExecutorCommand, ReadError> CommandExecutorCommand::deserialize(JsonValue value)
{
    // The "commands" key stays required. Its elements pass through silent_list, so the executor
    // can read with an empty list.
    static constexpr auto layout = record_layout<CommandExecutorCommand>("CommandExecutorCommand",
        required_field<&CommandExecutorCommand::commands, silent_list<ContinuationCommandWrap>>("commands"));
    return layout.read(value);
}

std::expected<CommandExecutorCommandWrap, ReadError> CommandExecutorCommandWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CommandExecutorCommandWrap>("CommandExecutorCommandWrap",
        required_field<&CommandExecutorCommandWrap::command_executor_command>("commandExecutorCommand"));
    return layout.read(value);
}

std::expected<ContinuationEndpoint, ReadError> ContinuationEndpoint::deserialize(JsonValue value)
{
    // Example: {"continuationCommand": {"token": "t"}} reads as the first form.
    // {"commandExecutorCommand": {"commands": [...]}} has no "continuationCommand", so the first
    // reader fails and the second is tried.
    return read_untagged<ContinuationEndpoint, &ContinuationCommandWrap::deserialize,
        &CommandExecutorCommandWrap::deserialize>(value, "ContinuationEndpoint");
}

std::expected<ContinuationItemRenderer, ReadError> ContinuationItemRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ContinuationItemRenderer>("ContinuationItemRenderer",
        required_field<&ContinuationItemRenderer::continuation_endpoint>("continuationEndpoint"));
    return layout.read(value);
}

std::expected<MusicContinuationDataInner, ReadError> MusicContinuationDataInner::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<MusicContinuationDataInner>("MusicContinuationDataInner",
        required_field<&MusicContinuationDataInner::continuation>("continuation"));
    return layout.read(value);
}

std::expected<MusicContinuationData, ReadError> MusicContinuationData::deserialize(JsonValue value)
{
    // The alias lets the same field come from another key: {"nextRadioContinuationData":
    // {"continuation": "c"}} gives next_continuation_data.continuation == "c".
    static constexpr auto layout = record_layout<MusicContinuationData>("MusicContinuationData",
        required_field<&MusicContinuationData::next_continuation_data>("nextContinuationData")
            .alias("nextRadioContinuationData"));
    return layout.read(value);
}

} // namespace skimmer::client::response
