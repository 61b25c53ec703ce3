/*
 * Supplies the defaults of ApplicationRoot: an empty action tree, a depth-first lookup of a
 * resource by id in whatever tree action_resources returns, no operations handled, and the folding
 * of an operation's answer into one of three outcomes.
 */
#include "orvo/ui/launch/application_root.hpp"

#include <span>
#include <utility>

namespace orvo_ui::launch {
namespace {

// Pre-order: a resource is compared before its children and earlier siblings before later ones, so
// with a duplicated id only the first one met is ever returned.
const orvo::actions::Resource* find_resource(
    std::span<const orvo::actions::Resource> resources, std::string_view id)
{
    for (const auto& resource : resources) {
        if (resource.id == id) {
            return &resource;
        }
        if (const auto* found = find_resource(resource.children, id)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const std::vector<orvo::actions::Resource>> ApplicationRoot::action_resources() const
{
    // A fresh empty tree on each call, so the default never answers null.
    return std::make_shared<const std::vector<orvo::actions::Resource>>();
}

std::optional<orvo::actions::Resource> ApplicationRoot::action_resource(std::string_view id) const
{
    const auto resources = action_resources();
    // An override of action_resources may answer null; that is taken as no tree.
    if (resources == nullptr) {
        return std::nullopt;
    }
    if (const auto* found = find_resource(*resources, id)) {
        // Copied out, since the local shared pointer is the only thing keeping the tree alive
        // within this call.
        return *found;
    }
    return std::nullopt;
}

widget::OperationAnswer ApplicationRoot::execute_operation(
    std::uint8_t kind, const widget::OperationRecord& operation)
{
    (void)kind;
    (void)operation;
    return {};
}

widget::OperationOutcome ApplicationRoot::operation_outcome(
    std::uint8_t kind, const widget::OperationRecord& operation)
{
    widget::OperationAnswer answer = execute_operation(kind, operation);
    // A result, success or failure, wins over stop; stop alone means handled with no result, and
    // an answer with neither falls through to the default outcome.
    if (answer.result) {
        return {widget::OperationOutcome::Kind::Result, std::move(answer.result)};
    }
    if (answer.stop) {
        return {widget::OperationOutcome::Kind::Handled, std::nullopt};
    }
    return {};
}

} // namespace orvo_ui::launch
