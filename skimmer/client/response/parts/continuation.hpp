#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

// The shapes in which a continuation token reaches the readers: the item at the end of a
// list that continues on the next page, an endpoint used by a button or a sort menu, and the
// continuation data of recommendation lists.
namespace skimmer::client::response {

struct ContinuationCommand {
    // The text that, sent back to the service, returns the next page.
    std::string token;

    [[nodiscard]] static std::expected<ContinuationCommand, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationCommand&) const = default;
};

struct ContinuationCommandWrap {
    ContinuationCommand continuation_command;

    [[nodiscard]] static std::expected<ContinuationCommandWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationCommandWrap&) const = default;
};

// A bundle of commands; commands of other kinds are dropped, so the list may be empty.
struct CommandExecutorCommand {
    std::vector<ContinuationCommandWrap> commands;

    [[nodiscard]] static std::expected<CommandExecutorCommand, ReadError> deserialize(JsonValue value);
    bool operator==(const CommandExecutorCommand&) const = default;
};

struct CommandExecutorCommandWrap {
    CommandExecutorCommand command_executor_command;

    [[nodiscard]] static std::expected<CommandExecutorCommandWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const CommandExecutorCommandWrap&) const = default;
};

// A continuation command, or else a command executor; the first form that reads is kept.
struct ContinuationEndpoint {
    std::variant<ContinuationCommandWrap, CommandExecutorCommandWrap> value;

    [[nodiscard]] static std::expected<ContinuationEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationEndpoint&) const = default;
};

// The last item of a list that continues on the next page.
struct ContinuationItemRenderer {
    ContinuationEndpoint continuation_endpoint;

    [[nodiscard]] static std::expected<ContinuationItemRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationItemRenderer&) const = default;
};

struct MusicContinuationDataInner {
    std::string continuation;

    [[nodiscard]] static std::expected<MusicContinuationDataInner, ReadError> deserialize(JsonValue value);
    bool operator==(const MusicContinuationDataInner&) const = default;
};

// One element of the continuation list of recommendations, under "nextContinuationData"
// or "nextRadioContinuationData".
struct MusicContinuationData {
    MusicContinuationDataInner next_continuation_data;

    [[nodiscard]] static std::expected<MusicContinuationData, ReadError> deserialize(JsonValue value);
    bool operator==(const MusicContinuationData&) const = default;
};

} // namespace skimmer::client::response
