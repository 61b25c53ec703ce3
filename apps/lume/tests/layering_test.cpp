// The application's includes against the layering table of docs/architecture.md: a file may
// include headers of its own layer and of the layers that layer depends on, directly or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string target;
    std::vector<std::string> places; // "model/" for a folder, "main.cpp" for a single file
    std::vector<std::string> depends_on;
};

struct Source {
    std::string path; // relative to apps/lume/src, with forward slashes
    std::vector<std::string> includes; // the quoted includes, as written
};

std::vector<std::string> backticked(const std::string& cell)
{
    std::vector<std::string> names;
    static const std::regex name("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), name), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

// The rows of the first table under the heading "## Application layers".
std::vector<Layer> parse_layers(const std::string& markdown)
{
    std::vector<Layer> layers;
    std::istringstream in(markdown);
    std::string line;
    bool in_section = false;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line.starts_with("## ")) {
            if (in_section)
                break;
            in_section = line == "## Application layers";
            continue;
        }
        if (!in_section)
            continue;
        if (!line.starts_with("|")) {
            if (in_table)
                break;
            continue;
        }
        in_table = true;
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream row(line.substr(1));
        while (std::getline(row, cell, '|'))
            cells.push_back(cell);
        if (cells.size() < 3)
            continue;
        auto const target = backticked(cells[0]);
        if (target.size() != 1)
            continue; // the heading and the separator row
        layers.push_back({target.front(), backticked(cells[1]), backticked(cells[2])});
    }
    return layers;
}

// The layer that owns a source path: the longest folder that holds it, or its exact file entry.
const Layer* owner(const std::vector<Layer>& layers, const std::string& path)
{
    const Layer* best = nullptr;
    std::size_t best_length = 0;
    for (auto const& layer : layers)
        for (auto const& place : layer.places) {
            bool const holds = place.ends_with('/') ? path.starts_with(place) : path == place;
            if (holds && place.size() > best_length) {
                best = &layer;
                best_length = place.size();
            }
        }
    return best;
}

std::set<std::string> reachable(const std::vector<Layer>& layers, const std::string& target)
{
    std::map<std::string, const Layer*> by_target;
    for (auto const& layer : layers)
        by_target[layer.target] = &layer;
    std::set<std::string> seen {target};
    std::vector<std::string> pending {target};
    while (!pending.empty()) {
        auto const current = pending.back();
        pending.pop_back();
        auto const found = by_target.find(current);
        if (found == by_target.end())
            continue;
        for (auto const& next : found->second->depends_on)
            if (seen.insert(next).second)
                pending.push_back(next);
    }
    return seen;
}

// Every problem found, one line each: unplaced files, unknown or circular dependencies, and
// includes of a header owned by a layer that the including layer does not depend on.
std::vector<std::string> violations(const std::vector<Layer>& layers, const std::vector<Source>& sources)
{
    std::vector<std::string> found;
    std::set<std::string> targets;
    for (auto const& layer : layers)
        targets.insert(layer.target);
    for (auto const& layer : layers) {
        for (auto const& dependency : layer.depends_on) {
            if (!targets.contains(dependency))
                found.push_back(layer.target + " depends on unknown " + dependency);
            else if (reachable(layers, dependency).contains(layer.target))
                found.push_back(layer.target + " and " + dependency + " depend on each other");
        }
    }
    for (auto const& source : sources) {
        const Layer* const from = owner(layers, source.path);
        if (from == nullptr) {
            found.push_back(source.path + " is in no layer");
            continue;
        }
        auto const allowed = reachable(layers, from->target);
        for (auto const& include : source.includes) {
            const Layer* const to = owner(layers, include);
            if (to != nullptr && !allowed.contains(to->target))
                found.push_back(source.path + " (" + from->target + ") includes " + include + " (" + to->target + ")");
        }
    }
    return found;
}

std::vector<Source> read_tree(const fs::path& root)
{
    static const std::regex quoted_include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Source> sources;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        auto const extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp"))
            continue;
        Source source {fs::relative(entry.path(), root).generic_string(), {}};
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, quoted_include))
                source.includes.push_back(match[1]);
        sources.push_back(std::move(source));
    }
    std::ranges::sort(sources, {}, &Source::path);
    return sources;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Layering, SourceTree_FollowsTheTableInArchitectureDoc)
{
    auto const layers = parse_layers(read_text(fs::path(LUME_SOURCE_DIR) / "docs" / "architecture.md"));
    ASSERT_GE(layers.size(), 5u) << "no layering table under \"## Application layers\"";
    for (auto const place : {"model/", "screens/", "widgets/", "app/", "backend/live/", "sync/", "main.cpp",
            "fetch/", "community/", "action_tree/"})
        EXPECT_NE(owner(layers, place), nullptr) << place << " is not placed in the layering table";

    auto const sources = read_tree(fs::path(LUME_SOURCE_DIR) / "apps" / "lume" / "src");
    ASSERT_FALSE(sources.empty());
    for (auto const& problem : violations(layers, sources))
        ADD_FAILURE() << problem;
}

// The checker itself, on a small table, so that a tree that passes is not passing by accident.
TEST(Layering, Checker_FlagsWhatBreaksTheTable)
{
    auto const layers = parse_layers(R"(# Title

## Application layers

| target | folders | depends on |
|---|---|---|
| `low` | `model/` | — |
| `mid` | `backend/`, `sample/` | `low` |
| `live` | `backend/live/` | `mid` |
| `top` | `app/`, `main.cpp` | `mid` |

## Next section

| `ignored` | `app/` | |
)");
    ASSERT_EQ(layers.size(), 4u);

    struct Case {
        const char* from;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"model/a.cpp", "model/b.hpp", true},
        {"model/a.cpp", "backend/b.hpp", false},
        {"backend/a.cpp", "model/b.hpp", true},
        {"backend/a.cpp", "sample/b.hpp", true},
        {"app/a.cpp", "model/b.hpp", true}, // through mid
        {"app/a.cpp", "backend/live/b.hpp", false}, // the longest folder owns the header
        {"backend/live/a.cpp", "backend/b.hpp", true},
        {"backend/a.cpp", "backend/live/b.hpp", false},
        {"main.cpp", "app/b.hpp", true},
        {"model/a.cpp", "orvo/base/utf8.hpp", true}, // outside the table
        {"model/a.cpp", "b.hpp", true},
    };
    for (auto const& c : cases) {
        auto const found = violations(layers, {{c.from, {c.include}}});
        EXPECT_EQ(found.empty(), c.allowed) << c.from << " including " << c.include;
    }

    EXPECT_EQ(violations(layers, {{"screens/a.cpp", {}}}), std::vector<std::string> {"screens/a.cpp is in no layer"});

    auto circular = layers;
    circular[0].depends_on = {"top"};
    EXPECT_FALSE(violations(circular, {}).empty());
    auto unknown = layers;
    unknown[1].depends_on.push_back("nowhere");
    EXPECT_EQ(violations(unknown, {}), std::vector<std::string> {"mid depends on unknown nowhere"});
}

} // namespace
