/*
 * Scans source trees for quoted includes and reads the dependency tables of a markdown document
 * for the layering and include-graph tests. read_tree and read_text load the inputs. parse_table
 * finds the first table under a heading, and module_rows narrows it to module targets whose places
 * end in '/'. owner maps a path to its row by the longest matching place, and reachable closes a
 * target over its dependencies.
 */
#include "include_scan.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace include_scan {

namespace fs = std::filesystem;

std::vector<Source> read_tree(
    const fs::path& root, std::string_view prefix, const std::set<std::string>& skipped)
{
    // Only quoted includes match, with optional spaces around #; angle-bracket includes never
    // enter the results.
    static const std::regex quoted_include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Source> sources;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && skipped.contains(it->path().filename().string())) {
            // A skipped folder name matches at any depth and stops the iterator from descending
            // into that folder.
            it.disable_recursion_pending();
            continue;
        }
        auto const extension = it->path().extension();
        if (!it->is_regular_file() || (extension != ".cpp" && extension != ".hpp"))
            continue;
        // The path is the prefix plus the relative path with forward slashes, so root orvo with
        // prefix "orvo/" gives orvo/base/a.hpp.
        Source source {std::string(prefix) + fs::relative(it->path(), root).generic_string(), {}};
        std::ifstream in(it->path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, quoted_include))
                source.includes.push_back(match[1]);
        sources.push_back(std::move(source));
    }
    // Sorting by path makes the result independent of directory iteration order.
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
        // Once inside the matching section, the next heading ends the scan; before that, each
        // heading only decides whether its own section matches.
        if (line.starts_with("## ")) {
            if (in_section)
                break;
            in_section = line == heading;
            continue;
        }
        if (!in_section)
            continue;
        // Lines before the table are skipped, but the first non-table line after it ends the scan,
        // so only the first table counts.
        if (!line.starts_with("|")) {
            if (in_table)
                break;
            continue;
        }
        in_table = true;
        std::vector<std::string> cells;
        std::string cell;
        // Dropping the leading bar makes cells[0] the first cell.
        std::istringstream row(line.substr(1));
        while (std::getline(row, cell, '|'))
            cells.push_back(cell);
        // Rows with fewer than three cells are ignored.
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
        // Only orvo_ targets and skimmer count as modules.
        if (!row.target.starts_with("orvo_") && row.target != "skimmer")
            continue;
        // Each place gets a closing slash so that owner treats it as a folder: orvo/base becomes
        // orvo/base/ and no longer matches orvo/baseline.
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
            // A folder place holds every path under it and a file place only itself. The longest
            // match wins, so orvo/net/async/c.hpp goes to orvo/net/async/ rather than orvo/net/,
            // and on a tie the first row is kept.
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
    // The target itself is in the result. Unknown dependencies are added but not expanded, and
    // seen keeps a dependency loop from being walked twice.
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
