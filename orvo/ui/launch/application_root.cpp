#include "orvo/ui/launch/application_root.hpp"

#include <utility>

namespace orvo_ui::launch {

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
    if (answer.result) {
        return {widget::OperationOutcome::Kind::Result, std::move(answer.result)};
    }
    if (answer.stop) {
        return {widget::OperationOutcome::Kind::Handled, std::nullopt};
    }
    return {};
}

} // namespace orvo_ui::launch
