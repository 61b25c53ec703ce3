// The application's includes against the layering table of docs/architecture.md: a file may
// include headers of its own layer and of the layers that layer depends on, directly or not.
//
// The include graph of orvo/, skimmer/ and apps/lume/src/ is one-way: no two folders include
// each other, directly or around a longer loop (a folder and its subfolder are two folders),
// no two file pairs (a.hpp with a.cpp) include each other, and no module includes a module
// it does not depend on in the module table of docs/architecture.md (the application's layers
// are held to their own table by the Layering tests).

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// What both checks share: the quoted includes of a source tree and the dependency tables of
// docs/architecture.md.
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

namespace fs = std::filesystem;

std::vector<Source> read_tree(
    const fs::path& root, std::string_view prefix, const std::set<std::string>& skipped)
{
    static const std::regex quoted_include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Source> sources;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && skipped.contains(it->path().filename().string())) {
            it.disable_recursion_pending();
            continue;
        }
        auto const extension = it->path().extension();
        if (!it->is_regular_file() || (extension != ".cpp" && extension != ".hpp"))
            continue;
        Source source {std::string(prefix) + fs::relative(it->path(), root).generic_string(), {}};
        std::ifstream in(it->path());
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

namespace {

std::vector<std::string> backticked(const std::string& cell)
{
    std::vector<std::string> names;
    static const std::regex name("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), name), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

} // namespace

std::vector<Row> parse_table(const std::string& markdown, std::string_view heading)
{
    std::vector<Row> rows;
    std::istringstream in(markdown);
    std::string line;
    bool in_section = false;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line.starts_with("## ")) {
            if (in_section)
                break;
            in_section = line == heading;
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
            continue; // the heading, the separator row, a row standing for several targets
        rows.push_back({target.front(), backticked(cells[1]), backticked(cells[2])});
    }
    return rows;
}

std::vector<Row> module_rows(const std::string& markdown)
{
    std::vector<Row> rows;
    for (auto row : parse_table(markdown, "## Modules")) {
        if (!row.target.starts_with("orvo_") && row.target != "skimmer")
            continue;
        for (auto& place : row.places)
            if (!place.ends_with('/'))
                place += '/';
        rows.push_back(std::move(row));
    }
    return rows;
}

const Row* owner(const std::vector<Row>& rows, const std::string& path)
{
    const Row* best = nullptr;
    std::size_t best_length = 0;
    for (auto const& row : rows)
        for (auto const& place : row.places) {
            bool const holds = place.ends_with('/') ? path.starts_with(place) : path == place;
            if (holds && place.size() > best_length) {
                best = &row;
                best_length = place.size();
            }
        }
    return best;
}

std::set<std::string> reachable(const std::vector<Row>& rows, const std::string& target)
{
    std::map<std::string, const Row*> by_target;
    for (auto const& row : rows)
        by_target[row.target] = &row;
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

} // namespace include_scan

namespace {

namespace fs = std::filesystem;

// How an include is spelled, apart from what it names: from the repository root
// ("apps/lume/src/model/video.hpp") or out of its folder ("../video.hpp"), either of which
// would make a header reachable by its path rather than by the layer that owns it.
std::optional<std::string> misspelling(const std::string& include)
{
    if (include.starts_with("apps/"))
        return "spelled from the repository root";
    if (include.starts_with("../") || include.starts_with("./") || include.find("/../") != std::string::npos
        || include.find("/./") != std::string::npos)
        return "spelled relative to its folder";
    return std::nullopt;
}

// Every problem found, one line each: unplaced files, unknown or circular dependencies,
// includes spelled from the root or with "../", and includes of a header owned by a layer or
// module (`modules`, the orvo and skimmer rows) that the including layer does not depend on.
std::vector<std::string> violations(const std::vector<include_scan::Row>& layers,
    const std::vector<include_scan::Row>& modules, const std::vector<include_scan::Source>& sources)
{
    std::vector<std::string> found;
    std::vector<include_scan::Row> everything = layers;
    everything.insert(everything.end(), modules.begin(), modules.end());
    std::set<std::string> targets;
    for (auto const& row : everything)
        targets.insert(row.target);
    for (auto const& layer : layers) {
        for (auto const& dependency : layer.depends_on) {
            if (!targets.contains(dependency))
                found.push_back(layer.target + " depends on unknown " + dependency);
            else if (include_scan::reachable(everything, dependency).contains(layer.target))
                found.push_back(layer.target + " and " + dependency + " depend on each other");
        }
    }
    for (auto const& source : sources) {
        const include_scan::Row* const from = include_scan::owner(layers, source.path);
        if (from == nullptr) {
            found.push_back(source.path + " is in no layer");
            continue;
        }
        auto const allowed = include_scan::reachable(everything, from->target);
        for (auto const& include : source.includes) {
            if (auto const wrong = misspelling(include)) {
                found.push_back(source.path + " includes " + include + ": " + *wrong);
                continue;
            }
            const include_scan::Row* const to = include_scan::owner(everything, include);
            if (to != nullptr && !allowed.contains(to->target))
                found.push_back(
                    source.path + " (" + from->target + ") includes " + include + " (" + to->target + ")");
        }
    }
    return found;
}

std::vector<include_scan::Row> parse_layers(const std::string& markdown)
{
    return include_scan::parse_table(markdown, "## Application layers");
}

TEST(Layering, SourceTree_FollowsTheTableInArchitectureDoc)
{
    auto const doc = include_scan::read_text(fs::path(LUME_SOURCE_DIR) / "docs" / "architecture.md");
    auto const layers = parse_layers(doc);
    ASSERT_GE(layers.size(), 5u) << "no layering table under \"## Application layers\"";
    for (auto const place : {"model/", "screens/", "widgets/", "app/", "backend/live/", "sync/", "main.cpp",
             "fetch/", "community/", "action_tree/", "sync_handle/"})
        EXPECT_NE(include_scan::owner(layers, place), nullptr)
            << place << " is not placed in the layering table";
    auto const modules = include_scan::module_rows(doc);
    for (auto const module : {"orvo/base/utf8.hpp", "orvo/ui/widget/widget.hpp", "orvo/net/async/runtime.hpp",
             "skimmer/client/skimmer.hpp"})
        EXPECT_NE(include_scan::owner(modules, module), nullptr)
            << module << " is in no module of the module table";

    auto const sources = include_scan::read_tree(fs::path(LUME_SOURCE_DIR) / "apps" / "lume" / "src");
    ASSERT_FALSE(sources.empty());
    for (auto const& problem : violations(layers, modules, sources))
        ADD_FAILURE() << problem;
}

// The table states the dependencies the layers' targets have: those of each lume_layer call
// in apps/lume/CMakeLists.txt, leaving out outside libraries.
TEST(Layering, Table_StatesTheDependenciesOfTheTargets)
{
    auto const layers
        = parse_layers(include_scan::read_text(fs::path(LUME_SOURCE_DIR) / "docs" / "architecture.md"));
    auto const cmake
        = include_scan::read_text(fs::path(LUME_SOURCE_DIR) / "apps" / "lume" / "CMakeLists.txt");
    static const std::regex call(R"(lume_layer\(NAME (\w+)[^)]*?\bDEPS([^)]*)\))");
    static const std::regex name(R"((lume_\w+|orvo_\w+|skimmer)\b)");
    std::size_t seen = 0;
    for (std::sregex_iterator it(cmake.begin(), cmake.end(), call), end; it != end; ++it, ++seen) {
        std::string const target = (*it)[1];
        std::string const deps = (*it)[2];
        std::set<std::string> linked;
        for (std::sregex_iterator dep(deps.begin(), deps.end(), name), none; dep != none; ++dep)
            linked.insert((*dep)[1]);
        auto const row = std::ranges::find(layers, target, &include_scan::Row::target);
        ASSERT_NE(row, layers.end()) << target << " is not in the layering table";
        std::set<std::string> const stated(row->depends_on.begin(), row->depends_on.end());
        EXPECT_EQ(stated, linked) << target << ": the table and apps/lume/CMakeLists.txt differ";
    }
    EXPECT_GE(seen, 5u) << "no lume_layer call found";
}

// The checker itself, on small tables, so that a tree that passes is not passing by accident.
TEST(Layering, Checker_FlagsWhatBreaksTheTable)
{
    auto const doc = std::string(R"(# Title

## Modules

| target | folder | depends on |
|---|---|---|
| `orvo_base` | `orvo/base` | — |
| `orvo_ui` | `orvo/ui` | `orvo_base` |
| `skimmer` | `skimmer` | `orvo_base` |

## Application layers

| target | folders | depends on |
|---|---|---|
| `low` | `model/` | `orvo_base` |
| `mid` | `backend/`, `sample/` | `low`, `skimmer` |
| `live` | `backend/live/` | `mid` |
| `top` | `app/`, `main.cpp` | `mid`, `orvo_ui` |

## Next section

| `ignored` | `app/` | |
)");
    auto const layers = parse_layers(doc);
    auto const modules = include_scan::module_rows(doc);
    ASSERT_EQ(layers.size(), 4u);
    ASSERT_EQ(modules.size(), 3u);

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
        {"model/a.cpp", "b.hpp", true}, // beside the file
        // Modules: only those the layer depends on, directly or through another layer.
        {"model/a.cpp", "orvo/base/utf8.hpp", true},
        {"model/a.cpp", "orvo/ui/widget.hpp", false},
        {"model/a.cpp", "skimmer/client/skimmer.hpp", false},
        {"backend/a.cpp", "skimmer/client/skimmer.hpp", true},
        {"backend/live/a.cpp", "orvo/base/utf8.hpp", true},
        {"app/a.cpp", "orvo/ui/widget.hpp", true},
        {"app/a.cpp", "skimmer/model/items.hpp", true}, // through mid
        {"backend/a.cpp", "orvo/ui/widget.hpp", false},
        // Spelled from the repository root or out of the folder: refused whatever they name.
        {"app/a.cpp", "apps/lume/src/model/b.hpp", false},
        {"model/a.cpp", "apps/lume/src/model/b.hpp", false},
        {"app/a.cpp", "../model/b.hpp", false},
        {"backend/live/a.cpp", "../b.hpp", false},
        {"backend/a.cpp", "live/../b.hpp", false},
        {"model/a.cpp", "./b.hpp", false},
    };
    for (auto const& c : cases) {
        auto const found = violations(layers, modules, {{c.from, {c.include}}});
        EXPECT_EQ(found.empty(), c.allowed) << c.from << " including " << c.include;
    }

    EXPECT_EQ(violations(layers, modules, {{"screens/a.cpp", {}}}),
        std::vector<std::string> {"screens/a.cpp is in no layer"});
    EXPECT_EQ(violations(layers, modules, {{"app/a.cpp", {"apps/lume/src/app/b.hpp"}}}),
        std::vector<std::string> {
            "app/a.cpp includes apps/lume/src/app/b.hpp: spelled from the repository root"});

    auto circular = layers;
    circular[0].depends_on = {"top"};
    EXPECT_FALSE(violations(circular, modules, {}).empty());
    auto unknown = layers;
    unknown[1].depends_on.push_back("nowhere");
    EXPECT_EQ(violations(unknown, modules, {}), std::vector<std::string> {"mid depends on unknown nowhere"});
}

} // namespace

namespace include_graph {

namespace fs = std::filesystem;

// Where a quoted include leads, among `files` (paths from the repository root): the file
// beside the includer, else the path from an include root (the modules' roots expose their
// repository paths, the application's layers the folders under apps/lume/src).
std::optional<std::string> resolve(
    const std::set<std::string>& files, const std::string& from, const std::string& include)
{
    auto const beside = (fs::path(from).parent_path() / include).lexically_normal().generic_string();
    for (auto const& candidate : {beside, include, "apps/lume/src/" + include})
        if (files.contains(candidate))
            return candidate;
    return std::nullopt;
}

enum class Node { Folder, FilePair };

std::string node_of(const std::string& file, Node kind)
{
    return kind == Node::Folder ? fs::path(file).parent_path().generic_string()
                                : fs::path(file).replace_extension().generic_string();
}

// One arrow between two nodes, with the first include that draws it.
struct Arrow {
    std::string file;
    std::string include;
};

using Graph = std::map<std::string, std::map<std::string, Arrow>>;

Graph build_graph(const std::vector<include_scan::Source>& sources, Node kind)
{
    std::set<std::string> files;
    for (auto const& source : sources)
        files.insert(source.path);
    Graph graph;
    for (auto const& source : sources) {
        auto const from = node_of(source.path, kind);
        for (auto const& include : source.includes) {
            auto const target = resolve(files, source.path, include);
            if (!target)
                continue;
            auto const to = node_of(*target, kind);
            if (to != from)
                graph[from].try_emplace(to, Arrow {source.path, include});
        }
    }
    return graph;
}

// The strongly connected parts of the graph with more than one node (Tarjan).
std::vector<std::set<std::string>> tangles(const Graph& graph)
{
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::set<std::string>> found;
    int next = 0;
    auto visit = [&](auto& self, const std::string& node) -> void {
        index[node] = low[node] = next++;
        stack.push_back(node);
        on_stack.insert(node);
        if (auto const arrows = graph.find(node); arrows != graph.end())
            for (auto const& [to, arrow] : arrows->second) {
                if (!index.contains(to)) {
                    self(self, to);
                    low[node] = std::min(low[node], low[to]);
                } else if (on_stack.contains(to)) {
                    low[node] = std::min(low[node], index[to]);
                }
            }
        if (low[node] != index[node])
            return;
        std::set<std::string> part;
        std::string popped;
        do {
            popped = stack.back();
            stack.pop_back();
            on_stack.erase(popped);
            part.insert(popped);
        } while (popped != node);
        if (part.size() > 1)
            found.push_back(std::move(part));
    };
    for (auto const& [node, arrows] : graph)
        if (!index.contains(node))
            visit(visit, node);
    return found;
}

// One loop of each tangle, the shortest through its first node, as
// "a -> b -> a (a/x.cpp includes "b/y.hpp"; b/z.hpp includes "a/w.hpp")".
std::vector<std::string> cycles(const Graph& graph)
{
    std::vector<std::string> found;
    for (auto const& part : tangles(graph)) {
        auto const& start = *part.begin();
        std::map<std::string, std::string> came_from;
        std::deque<std::string> pending {start};
        std::optional<std::string> last;
        while (!pending.empty() && !last) {
            auto const node = pending.front();
            pending.pop_front();
            for (auto const& [to, arrow] : graph.at(node)) {
                if (!part.contains(to))
                    continue;
                if (to == start) {
                    last = node;
                    break;
                }
                if (came_from.try_emplace(to, node).second)
                    pending.push_back(to);
            }
        }
        std::vector<std::string> loop {start};
        for (auto node = *last; node != start; node = came_from.at(node))
            loop.insert(loop.begin() + 1, node);
        loop.push_back(start);
        std::string path;
        std::string evidence;
        for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
            auto const& arrow = graph.at(loop[i]).at(loop[i + 1]);
            path += loop[i] + " -> ";
            evidence += (i == 0 ? "" : "; ") + arrow.file + " includes \"" + arrow.include + "\"";
        }
        found.push_back(path + start + " (" + evidence + ")");
    }
    std::ranges::sort(found);
    return found;
}

// Includes from one module into another that it does not depend on, and dependencies in the
// table that point at a module listed below the one depending on it.
std::vector<std::string> upward_includes(
    const std::vector<include_scan::Row>& modules, const std::vector<include_scan::Source>& sources)
{
    std::vector<std::string> found;
    for (std::size_t i = 0; i < modules.size(); ++i)
        for (auto const& dependency : modules[i].depends_on) {
            auto const listed = std::ranges::find(modules, dependency, &include_scan::Row::target);
            if (listed == modules.end())
                found.push_back(modules[i].target + " depends on unknown " + dependency);
            else if (listed - modules.begin() >= static_cast<std::ptrdiff_t>(i))
                found.push_back(modules[i].target + " depends on " + dependency + ", listed below it");
        }
    std::set<std::string> files;
    for (auto const& source : sources)
        files.insert(source.path);
    for (auto const& source : sources) {
        const include_scan::Row* const from = include_scan::owner(modules, source.path);
        if (from == nullptr)
            continue;
        auto const allowed = include_scan::reachable(modules, from->target);
        for (auto const& include : source.includes) {
            auto const target = resolve(files, source.path, include);
            const include_scan::Row* const to = target ? include_scan::owner(modules, *target) : nullptr;
            if (to != nullptr && !allowed.contains(to->target))
                found.push_back(source.path + " (" + from->target + ") includes " + include + " ("
                    + to->target + "), a module it does not depend on");
        }
    }
    return found;
}

TEST(IncludeGraph, SourceTrees_HaveNoCycleAndNoUpwardInclude)
{
    fs::path const root(LUME_SOURCE_DIR);
    std::set<std::string> const skipped {"tests", "fuzz", "tools"};
    std::vector<include_scan::Source> sources;
    for (auto const* tree : {"orvo", "skimmer", "apps/lume/src"}) {
        auto part = include_scan::read_tree(root / tree, std::string(tree) + "/", skipped);
        ASSERT_FALSE(part.empty()) << tree;
        sources.insert(sources.end(), part.begin(), part.end());
    }
    for (auto const& cycle : cycles(build_graph(sources, Node::Folder)))
        ADD_FAILURE() << "folders include each other: " << cycle;
    for (auto const& cycle : cycles(build_graph(sources, Node::FilePair)))
        ADD_FAILURE() << "files include each other: " << cycle;

    auto const modules
        = include_scan::module_rows(include_scan::read_text(root / "docs" / "architecture.md"));
    ASSERT_GE(modules.size(), 10u) << "no module table under \"## Modules\"";
    for (auto const& problem : upward_includes(modules, sources))
        ADD_FAILURE() << problem;
}

// The checker itself, on small trees, so that a tree that passes is not passing by accident.
TEST(IncludeGraph, Checker_ReportsEachLoopWithItsPath)
{
    std::vector<include_scan::Source> const folders {
        {"apps/lume/src/backend/backend.hpp", {}},
        {"apps/lume/src/backend/factory.cpp", {"backend/ytdlp/yt_dlp_backend.hpp"}},
        {"apps/lume/src/backend/ytdlp/yt_dlp_backend.hpp", {"backend/backend.hpp"}},
        {"apps/lume/src/model/video.hpp", {}},
        {"apps/lume/src/sync/a.hpp", {"model/video.hpp", "transport/b.hpp"}},
        {"apps/lume/src/sync/transport/b.hpp", {"sync/c.hpp"}},
        {"apps/lume/src/sync/c.hpp", {}},
        {"orvo/ui/widget/widget.hpp", {"orvo/ui/launch/frame_context.hpp"}},
        {"orvo/ui/launch/frame_context.hpp", {"orvo/ui/scene/scene.hpp"}},
        {"orvo/ui/launch/run.cpp", {"orvo/ui/widget/widget.hpp", "orvo/ui/scene/scene.hpp"}},
        {"orvo/ui/scene/scene.hpp", {}},
    };
    EXPECT_EQ(cycles(build_graph(folders, Node::Folder)),
        (std::vector<std::string> {
            "apps/lume/src/backend -> apps/lume/src/backend/ytdlp -> apps/lume/src/backend "
            "(apps/lume/src/backend/factory.cpp includes \"backend/ytdlp/yt_dlp_backend.hpp\"; "
            "apps/lume/src/backend/ytdlp/yt_dlp_backend.hpp includes \"backend/backend.hpp\")",
            "apps/lume/src/sync -> apps/lume/src/sync/transport -> apps/lume/src/sync "
            "(apps/lume/src/sync/a.hpp includes \"transport/b.hpp\"; "
            "apps/lume/src/sync/transport/b.hpp includes \"sync/c.hpp\")",
            "orvo/ui/launch -> orvo/ui/widget -> orvo/ui/launch "
            "(orvo/ui/launch/run.cpp includes \"orvo/ui/widget/widget.hpp\"; "
            "orvo/ui/widget/widget.hpp includes \"orvo/ui/launch/frame_context.hpp\")",
        }));

    // A loop of three, and a file pair whose source, not its header, closes the loop.
    std::vector<include_scan::Source> const pairs {
        {"skimmer/a.hpp", {"skimmer/b.hpp"}},
        {"skimmer/b.hpp", {}},
        {"skimmer/b.cpp", {"skimmer/b.hpp", "c.hpp"}},
        {"skimmer/c.hpp", {"skimmer/a.hpp"}},
        {"skimmer/query.hpp", {"skimmer/client.hpp"}},
        {"skimmer/client.hpp", {}},
        {"skimmer/client.cpp", {"skimmer/client.hpp", "skimmer/query.hpp"}},
        {"skimmer/one_way.hpp", {"skimmer/b.hpp"}},
        {"skimmer/one_way.cpp", {"skimmer/one_way.hpp", "skimmer/b.hpp"}},
    };
    EXPECT_TRUE(cycles(build_graph(pairs, Node::Folder)).empty());
    EXPECT_EQ(cycles(build_graph(pairs, Node::FilePair)),
        (std::vector<std::string> {
            "skimmer/a -> skimmer/b -> skimmer/c -> skimmer/a (skimmer/a.hpp includes \"skimmer/b.hpp\"; "
            "skimmer/b.cpp includes \"c.hpp\"; skimmer/c.hpp includes \"skimmer/a.hpp\")",
            "skimmer/client -> skimmer/query -> skimmer/client (skimmer/client.cpp includes "
            "\"skimmer/query.hpp\"; "
            "skimmer/query.hpp includes \"skimmer/client.hpp\")",
        }));

    auto const modules = include_scan::module_rows(R"(## Modules

| target | folder | depends on |
|---|---|---|
| `orvo_base` | `orvo/base` | — |
| `orvo_net` | `orvo/net` | `orvo_base` |
| `orvo_net_async` | `orvo/net/async` | `orvo_net` |
| `orvo_ui` | `orvo/ui` | `orvo_base`, `orvo_ui_late` |
| `orvo_ui_late` | `orvo/late` | — |
)");
    std::vector<include_scan::Source> const layered {
        {"orvo/base/a.hpp", {}},
        {"orvo/net/b.hpp", {"orvo/base/a.hpp"}},
        {"orvo/net/async/c.hpp", {"orvo/net/b.hpp", "orvo/base/a.hpp"}}, // through orvo_net
        {"orvo/net/d.cpp", {"orvo/net/async/c.hpp"}}, // the module above it
        {"orvo/base/e.cpp", {"orvo/net/b.hpp"}},
    };
    EXPECT_EQ(upward_includes(modules, layered),
        (std::vector<std::string> {
            "orvo_ui depends on orvo_ui_late, listed below it",
            "orvo/net/d.cpp (orvo_net) includes orvo/net/async/c.hpp (orvo_net_async), a module it does not "
            "depend on",
            "orvo/base/e.cpp (orvo_base) includes orvo/net/b.hpp (orvo_net), a module it does not depend on",
        }));
}

} // namespace include_graph
