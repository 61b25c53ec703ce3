/*
 * Builds action specs with rvalue-chained setters and turns a spec plus user arguments into the
 * invocation JSON. build_json refuses an unavailable action, then check_arguments rejects unknown,
 * missing or non-text arguments and check_length enforces each parameter's length bounds. An
 * optional arguments handler may then replace the encoded action before the JSON is written. Error
 * texts carry parameter names and limits, not argument values.
 */
#include "orvo/actions/action_spec.hpp"

#include "orvo/base/json/writer.hpp"
#include "orvo/base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo::actions {
namespace {

std::expected<void, ActionError> check_length(const ActionParam& param, std::string_view text)
{
    // Length is counted in characters, not bytes: "héllo" is 5 characters though 6 bytes.
    auto const length = orvo::utf8::count_chars(text);
    // A bound applies only when stored as an unsigned integer; a limit of any other JSON type is
    // skipped.
    if (const auto* min = param.schema.find("minLength");
        min != nullptr && min->type() == orvo::json::Value::Type::UInt && length < min->as_uint())
        return std::unexpected(ActionError::refused(
            fmt::format("argument {} must be at least {} characters long", param.name, min->as_uint())));
    if (const auto* max = param.schema.find("maxLength");
        max != nullptr && max->type() == orvo::json::Value::Type::UInt && length > max->as_uint())
        return std::unexpected(ActionError::refused(
            fmt::format("argument {} must be at most {} characters long", param.name, max->as_uint())));
    return {};
}

std::expected<void, ActionError> check_arguments(
    const std::vector<ActionParam>& params, const ActionArgs& args)
{
    auto const& values = args.values();
    // Null is let through as well as an object; anything else, such as an array, is refused before
    // any name is checked.
    if (!values.is_null() && !values.is_object())
        return std::unexpected(ActionError::refused("the arguments must be a JSON object"));
    // Unknown names are checked first, so arguments with both an extra and a missing entry report
    // the extra one.
    for (auto const& member : values.members()) {
        bool const known = std::any_of(
            params.begin(), params.end(), [&](const ActionParam& p) { return p.name == member.name; });
        if (!known)
            return std::unexpected(ActionError::refused(fmt::format("unexpected argument {}", member.name)));
    }
    for (auto const& param : params) {
        // Parameters are checked in declaration order, and the first one that fails is the one
        // reported.
        auto const text = args.text(param.name);
        if (!text)
            return std::unexpected(ActionError::refused(fmt::format("missing text argument {}", param.name)));
        auto checked = check_length(param, *text);
        if (!checked)
            return checked;
    }
    return {};
}

} // namespace

ActionSpec::ActionSpec(std::string id, std::string title, EncodedAction encoded)
    : id(std::move(id))
    , title(std::move(title))
    , encoded(std::move(encoded))
{ }

ActionSpec ActionSpec::with_description(std::string text) &&
{
    description = std::move(text);
    return std::move(*this);
}

ActionSpec ActionSpec::with_param(ActionParam param) &&
{
    params.push_back(std::move(param));
    return std::move(*this);
}

ActionSpec ActionSpec::with_contract(OperationContract new_contract) &&
{
    contract = std::move(new_contract);
    return std::move(*this);
}

ActionSpec ActionSpec::privileged() &&
{
    is_privileged = true;
    return std::move(*this);
}

ActionSpec ActionSpec::destructive() &&
{
    is_destructive = true;
    return std::move(*this);
}

ActionSpec ActionSpec::unavailable_because(std::string reason_code, std::string message) &&
{
    unavailable = Unavailability {std::move(reason_code), std::move(message)};
    return std::move(*this);
}

ActionSpec ActionSpec::with_effect(std::uint8_t new_effect_class, bool new_kind_flag) &&
{
    effect_class = new_effect_class;
    kind_flag = new_kind_flag;
    return std::move(*this);
}

ActionSpec ActionSpec::with_arguments_handler(ArgumentsHandler handler) &&
{
    arguments_handler = std::move(handler);
    return std::move(*this);
}

orvo::json::Value ActionSpec::input() const
{
    return derive_input(params);
}

std::expected<std::string, ActionError> ActionSpec::build_json(const ActionArgs& args) const
{
    // Unavailability is checked before the arguments, so its message wins even when the arguments
    // are also wrong.
    if (unavailable)
        return std::unexpected(
            ActionError::refused(fmt::format("{} is unavailable: {}", title, unavailable->message)));
    auto checked = check_arguments(params, args);
    if (!checked)
        return std::unexpected(std::move(checked.error()));

    // The handler works on a copy, so the const spec's own encoded action is never altered.
    EncodedAction built = encoded;
    if (arguments_handler) {
        auto handled = arguments_handler(encoded, args);
        if (!handled)
            return std::unexpected(std::move(handled.error()));
        built = std::move(*handled);
    }

    // The id and type are written as escaped JSON strings, while the payload is spliced in as raw
    // JSON text. An empty payload becomes null:
    // {"action":"like","action_type":"t","payload":null}.
    std::string json = "{\"action\":";
    orvo::json::write_string(json, id);
    json += ",\"action_type\":";
    orvo::json::write_string(json, built.action_type);
    json += ",\"payload\":";
    json += built.json.empty() ? std::string("null") : built.json;
    json += '}';
    return json;
}

} // namespace orvo::actions
