#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

#include <expected>
#include <string>
#include <unordered_map>
#include <vector>

namespace skimmer::client::response {

// The good form of one entity mutation: an object, never the array form.
template<class T> struct MutationOrErrorGood {
    std::string entity_key;
    T payload {};

    [[nodiscard]] static std::expected<MutationOrErrorGood, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout = variant_form_layout<MutationOrErrorGood>("MutationOrError::Good",
            required_field<&MutationOrErrorGood::entity_key>("entityKey"),
            required_field<&MutationOrErrorGood::payload>("payload"));
        return layout.read(value);
    }
};

// The mutations of one entity batch: a map from entity key to payload (a later mutation of
// the same key replaces the earlier payload) and one warning per element that did not read,
// holding that element as compact JSON.
template<class T> struct FrameworkUpdateMutations {
    std::unordered_map<std::string, T> items;
    std::vector<std::string> warnings;

    [[nodiscard]] static std::expected<FrameworkUpdateMutations, ReadError> deserialize(JsonValue value)
    {
        if (!value.is_array()) {
            return std::unexpected(ReadError::invalid_type(value, "sequence of entity mutations"));
        }
        FrameworkUpdateMutations mutations;
        for (JsonValue element : value.elements()) {
            auto good = MutationOrErrorGood<T>::deserialize(element);
            if (good) {
                mutations.items.insert_or_assign(std::move(good->entity_key), std::move(good->payload));
                continue;
            }
            std::string warning(lenient_warning_prefix);
            element.write_compact(warning);
            mutations.warnings.push_back(std::move(warning));
        }
        return mutations;
    }
    bool operator==(const FrameworkUpdateMutations&) const = default;
};

} // namespace skimmer::client::response
