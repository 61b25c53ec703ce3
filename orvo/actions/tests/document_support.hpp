#pragma once

#include "orvo/automerge/document.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>

// Test support for the tests of shared documents, in orvo/actions and in the application:
// a compact JSON form of a document, and the reference Automerge implementation under Node
// (tools/automerge-node) to compare with.
namespace orvo::actions::testing {

// The winning value of every key as compact JSON: maps as objects, booleans and strings as
// themselves, a text object as {"text": ...}, a list as an array.
inline orvo::json::Value tree(const orvo::automerge::Document& document, const orvo::automerge::Value& value)
{
    using orvo::json::Value;
    if (value.is_map()) {
        Value out = Value::object();
        for (auto const& key : document.keys(value.object().id))
            out.push_member(key, tree(document, *document.get(value.object().id, key)));
        return out;
    }
    if (value.is_text()) {
        Value out = Value::object();
        out.push_member("text", Value(document.text(value.object().id)));
        return out;
    }
    if (value.is_list()) {
        Value out = Value::array();
        for (std::size_t i = 0; i < document.length(value.object().id); ++i)
            out.push_back(tree(document, *document.get(value.object().id, i)));
        return out;
    }
    if (const bool* flag = value.as_bool())
        return Value(*flag);
    if (const std::string* text = value.as_string())
        return Value(*text);
    return Value("?");
}

// The JSON of the whole document under the root map.
inline std::string dump(const orvo::automerge::Document& document)
{
    return tree(document, orvo::automerge::Value {orvo::automerge::ObjectRef {}}).dump();
}

inline std::filesystem::path node_tools()
{
    return std::filesystem::path(LUME_SOURCE_DIR) / "tools" / "automerge-node";
}

inline bool node_available()
{
    return std::filesystem::exists(node_tools() / "node_modules" / "@automerge" / "automerge")
        && std::system("node --version >/dev/null 2>&1") == 0;
}

// Runs `node SCRIPT ARG` in the reference tools folder; its standard output, or none when it fails.
inline std::optional<std::string> run_node(std::string_view script, const std::filesystem::path& arg)
{
    std::string const command = "cd '" + node_tools().string() + "' && node " + std::string(script) + " '"
        + arg.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int const status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace orvo::actions::testing
