#pragma once

#include "orvo/actions/action_error.hpp"
#include "orvo/actions/document_operation.hpp"
#include "orvo/actions/encoded_action.hpp"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace orvo::actions {

// Turns an action's JSON back into the operation that applies it.
using ActionDecoder = std::function<std::expected<std::unique_ptr<DocumentOperation>, ActionError>(
    std::string_view type_id, std::string_view json)>;

// The decoders an application registers, one per action type text. Owned by the action host
// on the UI thread.
class ActionRegistry {
public:
    // Registers `decoder` for `type_id`, replacing an earlier one.
    void register_type(std::string type_id, ActionDecoder decoder);
    [[nodiscard]] bool contains(std::string_view type_id) const;

    // The operation of an encoded action; `UnknownType` for a type nobody registered.
    [[nodiscard]] std::expected<std::unique_ptr<DocumentOperation>, ActionError> decode(
        const EncodedAction& encoded) const;

private:
    std::map<std::string, ActionDecoder, std::less<>> decoders_;
};

} // namespace orvo::actions
