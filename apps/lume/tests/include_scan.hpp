#pragma once

// What the layering and include-graph tests share: the quoted includes of a source tree and
// the dependency tables of docs/architecture.md.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace include_scan {

struct Source {
    std::string path; // with forward slashes, relative to the folder it was read under (plus a prefix)
    std::vector<std::string> includes; // the quoted includes, as written
};

// Every .cpp and .hpp under `root`, sorted by path; each path is `prefix` followed by the path
// relative to `root`. Folders named in `skipped` (tests/, fuzz/, ...) are left out at any depth.
std::vector<Source> read_tree(const std::filesystem::path& root, std::string_view prefix = {},
    const std::set<std::string>& skipped = {});

std::string read_text(const std::filesystem::path& path);

// A row of a dependency table: a target, the places it owns ("model/" a folder, "main.cpp"
// a file) and the targets it depends on.
struct Row {
    std::string target;
    std::vector<std::string> places;
    std::vector<std::string> depends_on;
};

// The rows of the first table under the heading line `heading` ("## Modules"). Only rows
// whose first cell names one target in backticks count; the places are the backticked
// names of the second cell, the dependencies those of the third.
std::vector<Row> parse_table(const std::string& markdown, std::string_view heading);

// The rows of the module table (orvo_* and skimmer), each folder given with a closing "/".
std::vector<Row> module_rows(const std::string& markdown);

// The row that owns a path: the longest folder that holds it, or its exact file entry.
const Row* owner(const std::vector<Row>& rows, const std::string& path);

// `target` and every target it depends on, directly or not.
std::set<std::string> reachable(const std::vector<Row>& rows, const std::string& target);

} // namespace include_scan
