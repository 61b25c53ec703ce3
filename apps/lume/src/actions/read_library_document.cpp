#include "actions/read_library_document.hpp"

#include "actions/document.hpp"
#include "model/sponsor_category.hpp"

namespace actions {
namespace {

using orvo::automerge::Document;
using orvo::automerge::ObjId;

template<class T> bool replace_if_different(T& target, T&& value)
{
    if (target == value)
        return false;
    target = std::move(value);
    return true;
}

std::vector<std::string> true_keys(const Document& document, ObjId map)
{
    std::vector<std::string> keys;
    for (auto& key : document.keys(map)) {
        // An empty key names nothing; one stored by an earlier version is passed over.
        if (!key.empty() && document::read_bool(document.get(map, key)) == true)
            keys.push_back(std::move(key));
    }
    return keys;
}

// The keys of a map of times whose value is a whole number of seconds; others are skipped.
std::map<std::string, std::int64_t> change_times(const Document& document, ObjId map)
{
    std::map<std::string, std::int64_t> times;
    for (auto& key : document.keys(map)) {
        auto const value = document.get(map, key);
        if (key.empty() || !value || !value->is_scalar())
            continue;
        if (auto const* seconds = std::get_if<std::int64_t>(&value->scalar()))
            times.emplace(std::move(key), *seconds);
    }
    return times;
}

bool read_settings(model::Settings& settings, const Document& document, ObjId map)
{
    bool changed = false;
    for (auto const flag : model::all_setting_flags) {
        auto const value = document::read_bool(document.get(map, model::setting_key(flag)));
        if (value && *value != settings.flag(flag)) {
            settings.set_flag(flag, *value);
            changed = true;
        }
    }
    auto quality = document::read_text(document, document.get(map, "preferred_quality"));
    if (quality && model::is_preferred_quality(*quality))
        changed |= replace_if_different(settings.preferred_quality, std::move(*quality));

    if (auto categories = document::map_at(document, map, "sponsor_categories")) {
        for (auto const category : model::all_sponsor_categories) {
            auto const key = std::string(model::category_key(category));
            auto const text = document::read_text(document, document.get(*categories, key));
            auto const mode = text ? model::segment_mode_from_document_text(*text) : std::nullopt;
            if (!mode)
                continue;
            auto [entry, inserted] = settings.sponsor_categories.try_emplace(key, *mode);
            if (inserted || entry->second != *mode) {
                entry->second = *mode;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

bool read_library_document(model::Library& library, const Document& document)
{
    auto const lume = document::map_at(document, ObjId::root(), "lume");
    if (!lume)
        return false;
    bool changed = false;

    if (auto likes = document::map_at(document, *lume, "likes")) {
        std::vector<std::string> liked;
        for (auto const& video : library.videos) {
            if (!video.id.empty() && document::read_bool(document.get(*likes, video.id)) == true)
                liked.push_back(video.id);
        }
        changed |= replace_if_different(library.likes, std::move(liked));
    }
    if (auto comment_likes = document::map_at(document, *lume, "comment_likes")) {
        std::map<std::string, bool> states;
        for (auto& key : document.keys(*comment_likes)) {
            if (auto const liked = document::read_bool(document.get(*comment_likes, key)))
                states.emplace(std::move(key), *liked);
        }
        changed |= replace_if_different(library.comment_likes, std::move(states));
    }
    if (auto subscriptions = document::map_at(document, *lume, "subscriptions"))
        changed |= replace_if_different(library.subscriptions, true_keys(document, *subscriptions));
    if (auto changes = document::map_at(document, *lume, "subscription_changes"))
        changed |= replace_if_different(library.subscription_changes, change_times(document, *changes));
    if (auto queue = document::map_at(document, *lume, "queue"))
        changed |= replace_if_different(library.queue, true_keys(document, *queue));
    if (auto settings = document::map_at(document, *lume, "settings"))
        changed |= read_settings(library.settings, document, *settings);
    return changed;
}

} // namespace action
