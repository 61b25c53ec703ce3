/*
 * Locates the reference Automerge tools that run under Node, checks that they can run, and runs a
 * script there, capturing its standard output. Tests call node_available() first, so a missing
 * Node setup can be skipped rather than failed.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace orvo::actions::testing {

inline std::filesystem::path node_tools()
{
    return std::filesystem::path(LUME_SOURCE_DIR) / "tools" / "automerge-node";
}

inline bool node_available()
{
    return std::filesystem::exists(node_tools() / "node_modules" / "@automerge" / "automerge")
        && std::system("node --version >/dev/null 2>&1") == 0;
}

// Runs `node SCRIPT FILE` in the reference tools folder; its standard output, or none when it fails.
inline std::optional<std::string> run_node(std::string_view script, const std::filesystem::path& file)
{
    std::string const command = "cd '" + node_tools().string() + "' && node " + std::string(script) + " '"
        + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int const status = pclose(pipe);
    // A script killed by a signal or exiting non-zero yields nullopt, even if it wrote some output
    // first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace orvo::actions::testing
