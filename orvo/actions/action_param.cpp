/*
 * Builds parameter descriptions with rvalue-chained setters and turns a list of them into one JSON
 * schema for an action's input. Each setter moves the parameter out of itself, so chains work on
 * temporaries only. derive_input reads every field except hint.
 */
#include "orvo/actions/action_param.hpp"

namespace orvo::actions {

ActionParam ActionParam::text(std::string name, std::string title)
{
    ActionParam param;
    param.name = std::move(name);
    param.title = std::move(title);
    return param;
}

ActionParam ActionParam::with_description(std::string text) &&
{
    description = std::move(text);
    return std::move(*this);
}

ActionParam ActionParam::with_hint(std::string text) &&
{
    hint = std::move(text);
    return std::move(*this);
}

ActionParam ActionParam::with_schema(const orvo::json::Value& keywords) &&
{
    for (auto const& member : keywords.members())
        schema.push_member(member.name, member.value);
    return std::move(*this);
}

orvo::json::Value derive_input(std::span<const ActionParam> params)
{
    using orvo::json::Value;
    Value properties = Value::object();
    Value required = Value::array();
    for (auto const& param : params) {
        Value property = Value::object();
        property.push_member("type", Value("string"));
        property.push_member("title", Value(param.title));
        if (param.description)
            property.push_member("description", Value(*param.description));
        // Schema keywords follow the fixed type, title and description members, in the order
        // with_schema added them.
        for (auto const& member : param.schema.members())
            property.push_member(member.name, member.value);
        properties.push_member(param.name, std::move(property));
        // Every parameter is listed as required, in the order given: parameters a and b give
        // required ["a","b"].
        required.push_back(Value(param.name));
    }
    Value input = Value::object();
    input.push_member("type", Value("object"));
    input.push_member("properties", std::move(properties));
    input.push_member("required", std::move(required));
    // Forbidding extra properties matches check_arguments, which refuses any argument no parameter
    // names.
    input.push_member("additionalProperties", Value(false));
    return input;
}

} // namespace orvo::actions
