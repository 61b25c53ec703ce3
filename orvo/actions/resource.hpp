#pragma once

#include "orvo/actions/action_spec.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::actions {

// A node of an application's action tree: something the user can act on, its actions and
// the resources below it, each in order.
struct Resource {
    std::string id;
    std::string kind;
    std::string title;
    std::optional<std::string> description;
    std::vector<ActionSpec> actions;
    std::vector<Resource> children;

    Resource() = default;
    Resource(std::string id, std::string kind, std::string title);

    [[nodiscard]] Resource with_description(std::string text) &&;
    [[nodiscard]] Resource with_action(ActionSpec action) &&;
    [[nodiscard]] Resource with_child(Resource child) &&;

    // The first action or child with the id; nullptr when there is none.
    [[nodiscard]] const ActionSpec* find_action(std::string_view action_id) const;
    [[nodiscard]] const Resource* find_child(std::string_view child_id) const;
};

} // namespace orvo::actions
