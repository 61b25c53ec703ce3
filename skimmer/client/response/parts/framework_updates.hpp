/*
 * Unwraps {"entityBatchUpdate": {"mutations": [...]}} into typed entity mutations.
 * FrameworkUpdates requires "entityBatchUpdate", EntityBatchUpdate requires "mutations", and that
 * array goes to FrameworkUpdateMutations<T>. That reader turns elements that do not read into
 * warnings instead of failing.
 */
#pragma once

#include "skimmer/client/response/parts/framework_update_mutations.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

#include <expected>

// The wrappers of the entity mutations that come with a page under "frameworkUpdates".
namespace skimmer::client::response {

template<class T> struct EntityBatchUpdate {
    FrameworkUpdateMutations<T> mutations;

    [[nodiscard]] static std::expected<EntityBatchUpdate, ReadError> deserialize(JsonValue value)
    {
        // As a static inside a class template, one layout exists per payload type T, built once
        // and shared by all reads of that type.
        static constexpr auto layout = record_layout<EntityBatchUpdate>(
            "EntityBatchUpdate", required_field<&EntityBatchUpdate::mutations>("mutations"));
        return layout.read(value);
    }
    bool operator==(const EntityBatchUpdate&) const = default;
};

template<class T> struct FrameworkUpdates {
    EntityBatchUpdate<T> entity_batch_update;

    [[nodiscard]] static std::expected<FrameworkUpdates, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout = record_layout<FrameworkUpdates>(
            "FrameworkUpdates", required_field<&FrameworkUpdates::entity_batch_update>("entityBatchUpdate"));
        return layout.read(value);
    }
    bool operator==(const FrameworkUpdates&) const = default;
};

} // namespace skimmer::client::response
