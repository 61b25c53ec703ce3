/*
 * Generic single-key wrappers that let a page type spell out its nesting as nested templates, as
 * PlaylistContents does: TwoColumnBrowseResults, then ContentsRenderer of Tab, ContentRenderer,
 * SectionList and so on down to the items. Each deserialize reads its one key with a static
 * constexpr layout. That layout belongs to the member of a class template, so every instantiation
 * gets its own layout, built at compile time. Every key here is required. ContentsRendererLogged
 * is the only wrapper whose member is a list rather than a bare T.
 */
#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

#include <expected>

// The one-key wrappers through which the browse pages reach their content. Each carries one
// field of the type its parent names and nothing else.
namespace skimmer::client::response {

template<class T> struct ContentRenderer {
    // Value-initialized, so a default-constructed ContentRenderer holds a value-initialized T.
    T content {};

    [[nodiscard]] static std::expected<ContentRenderer, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout = record_layout<ContentRenderer>(
            "ContentRenderer", required_field<&ContentRenderer::content>("content"));
        return layout.read(value);
    }
    bool operator==(const ContentRenderer&) const = default;
};

// In PlaylistContents each entry of the tabs list is one Tab around a ContentRenderer.
template<class T> struct Tab {
    T tab_renderer {};

    [[nodiscard]] static std::expected<Tab, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout
            = record_layout<Tab>("Tab", required_field<&Tab::tab_renderer>("tabRenderer"));
        return layout.read(value);
    }
    bool operator==(const Tab&) const = default;
};

template<class T> struct SectionList {
    T section_list_renderer {};

    [[nodiscard]] static std::expected<SectionList, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout = record_layout<SectionList>(
            "SectionList", required_field<&SectionList::section_list_renderer>("sectionListRenderer"));
        return layout.read(value);
    }
    bool operator==(const SectionList&) const = default;
};

// This is the outermost wrapper of PlaylistContents, and its key must appear exactly as
// twoColumnBrowseResultsRenderer.
template<class T> struct TwoColumnBrowseResults {
    T two_column_browse_results_renderer {};

    [[nodiscard]] static std::expected<TwoColumnBrowseResults, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout = record_layout<TwoColumnBrowseResults>("TwoColumnBrowseResults",
            required_field<&TwoColumnBrowseResults::two_column_browse_results_renderer>(
                "twoColumnBrowseResultsRenderer"));
        return layout.read(value);
    }
    bool operator==(const TwoColumnBrowseResults&) const = default;
};

// Header's pageHeaderRenderer kind uses this inside ContentRenderer, so the path runs content,
// then pageHeaderViewModel.
template<class T> struct PageHeaderRendererContent {
    T page_header_view_model {};

    [[nodiscard]] static std::expected<PageHeaderRendererContent, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout = record_layout<PageHeaderRendererContent>("PageHeaderRendererContent",
            required_field<&PageHeaderRendererContent::page_header_view_model>("pageHeaderViewModel"));
        return layout.read(value);
    }
    bool operator==(const PageHeaderRendererContent&) const = default;
};

// A logged lenient list under "contents" or "items"; both keys at once are a duplicate.
template<class T> struct ContentsRendererLogged {
    LenientList<T> contents;

    [[nodiscard]] static std::expected<ContentsRendererLogged, ReadError> deserialize(JsonValue value)
    {
        // The key is required: an object with neither key fails. Failures of single elements are
        // left to LenientList.
        static constexpr auto layout = record_layout<ContentsRendererLogged>("ContentsRendererLogged",
            required_field<&ContentsRendererLogged::contents>("contents").alias("items"));
        return layout.read(value);
    }
    bool operator==(const ContentsRendererLogged&) const = default;
};

} // namespace skimmer::client::response
