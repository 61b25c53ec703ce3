/*
 * Shared helpers for the tests: running a shell command and capturing its output and exit status,
 * writing and reading whole files, locating the source and build trees, and dumping a document
 * file to JSON through either this project's tool or the Node reference. The dump helpers build on
 * run_command and the directory lookups.
 */
#pragma once

#include "orvo/runtime/tests/temp_folder.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvo::automerge::testing {

using orvo::testing::TempFolder;

struct CommandResult {
    // Stays -1 when popen fails or the command does not exit normally.
    int status = -1;
    std::string output;
};

inline CommandResult run_command(const std::string& command)
{
    CommandResult result;
    // Standard error of the whole command goes to /dev/null, so only standard output is captured;
    // callers that need error messages redirect them inside the command.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string quote(const std::filesystem::path& path)
{
    // Single quotes keep spaces and shell characters in the path from being interpreted.
    return "'" + path.string() + "'";
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path source_dir()
{
    // The environment variable overrides the directory fixed at compile time by LUME_SOURCE_DIR.
    if (const char* env = std::getenv("LUME_SOURCE_DIR")) {
        return env;
    }
    return LUME_SOURCE_DIR;
}

inline std::filesystem::path binary_dir()
{
    if (const char* env = std::getenv("LUME_BINARY_DIR")) {
        return env;
    }
    return LUME_BINARY_DIR;
}

inline std::filesystem::path node_tools()
{
    return source_dir() / "tools" / "automerge-node";
}

inline bool node_available()
{
    // Both the installed package and a runnable node are needed.
    return std::filesystem::exists(node_tools() / "node_modules" / "@automerge" / "automerge")
        && run_command("node --version").status == 0;
}

// The canonical JSON of a document file as printed by our dump tool, or nullopt on failure.
inline std::optional<nlohmann::json> our_dump(const std::filesystem::path& file)
{
    auto result = run_command(quote(binary_dir() / "bin" / "automerge-dump") + " " + quote(file));
    if (result.status != 0) {
        return std::nullopt;
    }
    // Parses with exceptions turned off, so unparsable output does not throw here.
    return nlohmann::json::parse(result.output, nullptr, false);
}

// The same JSON as printed by the reference implementation under Node.
inline std::optional<nlohmann::json> node_dump(const std::filesystem::path& file)
{
    auto result = run_command("cd " + quote(node_tools()) + " && node dump.js " + quote(file));
    if (result.status != 0) {
        return std::nullopt;
    }
    return nlohmann::json::parse(result.output, nullptr, false);
}

} // namespace orvo::automerge::testing
