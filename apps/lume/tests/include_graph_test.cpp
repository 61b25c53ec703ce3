// The include graph of orvo/, skimmer/ and apps/lume/src/ is one-way: no two folders include
// each other, directly or around a longer loop (a folder and its subfolder are two folders),
// no two file pairs (a.hpp with a.cpp) include each other, and no module includes a module
// it does not depend on in the module table of docs/architecture.md. The application's layers
// are held to their own table by layering_test.cpp.

#include "include_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
