#pragma once

#include "orvo/automerge/model/error.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::actions {

// Why an action could not be dispatched. Nothing of a failed dispatch stays in the document.
struct ActionError {
    enum class Kind : std::uint8_t {
        Automerge, // the document refused an edit
        UnknownType, // no decoder is registered for the action type text
        Decode, // the action's JSON does not read as an action of its type
        Encode, // the action cannot be written as JSON
        Refused, // the action's own rules refuse it
    };

    Kind kind = Kind::Refused;
    // The action type text, for `UnknownType` and `Decode`.
    std::string type_id;
    // The document error, the reader's error, the encoding fault or the refusal text.
    std::string message;

    [[nodiscard]] static ActionError automerge(const orvo::automerge::Error& error);
    [[nodiscard]] static ActionError unknown_type(std::string_view type_id);
    [[nodiscard]] static ActionError decode(std::string_view type_id, std::string source);
    [[nodiscard]] static ActionError encode(std::string message);
    [[nodiscard]] static ActionError refused(std::string message);

    // The text shown to the user. Refusal and decoding texts may quote the action's
    // arguments, so this is not for logs.
    [[nodiscard]] std::string display() const;
    // A text safe for logs: it never carries the action's arguments.
    [[nodiscard]] std::string log_text() const;

    friend bool operator==(const ActionError&, const ActionError&) = default;
};

} // namespace orvo::actions
