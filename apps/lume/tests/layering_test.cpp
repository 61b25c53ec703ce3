// The application's includes against the layering table of docs/architecture.md: a file may
// include headers of its own layer and of the layers that layer depends on, directly or not.

#include "include_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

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
    for (auto const place : {"model/", "screens/", "widgets/", "app/", "backend/live/", "sync/", "main.cpp"})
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
