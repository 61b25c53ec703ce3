#pragma once

#include "skimmer/client/response/parts/continuation.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

// Where the comments of a watch page begin: the item sections with the comment count and
// the first comment continuation, and the sort menu of the comments panel.
namespace skimmer::client::response::video_details {

struct CommentsEntryPointHeaderRenderer {
    // The count as the service writes it.
    std::string comment_count;

    [[nodiscard]] static std::expected<CommentsEntryPointHeaderRenderer, ReadError> deserialize(
        JsonValue value);
    bool operator==(const CommentsEntryPointHeaderRenderer&) const = default;
};

struct ItemSectionCommentCount {
    CommentsEntryPointHeaderRenderer comments_entry_point_header_renderer;

    [[nodiscard]] static std::expected<ItemSectionCommentCount, ReadError> deserialize(JsonValue value);
    bool operator==(const ItemSectionCommentCount&) const = default;
};

struct ItemSectionComments {
    // Leads to the first comments page.
    ContinuationItemRenderer continuation_item_renderer;

    [[nodiscard]] static std::expected<ItemSectionComments, ReadError> deserialize(JsonValue value);
    bool operator==(const ItemSectionComments&) const = default;
};

// An item section of the watch page's results, chosen by its "sectionIdentifier" (a name,
// or the position of the variant); an unknown name fails it. Elements of the two lists
// that do not read are dropped.
struct ItemSection {
    struct CommentsEntryPoint {
        std::vector<ItemSectionCommentCount> contents;

        [[nodiscard]] static std::expected<CommentsEntryPoint, ReadError> deserialize(
            JsonValue value, ReadOptions options);
        bool operator==(const CommentsEntryPoint&) const = default;
    };
    struct CommentItemSection {
        std::vector<ItemSectionComments> contents;

        [[nodiscard]] static std::expected<CommentItemSection, ReadError> deserialize(
            JsonValue value, ReadOptions options);
        bool operator==(const CommentItemSection&) const = default;
    };
    struct None {
        [[nodiscard]] static std::expected<None, ReadError> deserialize(JsonValue value, ReadOptions options);
        bool operator==(const None&) const = default;
    };

    std::variant<CommentsEntryPoint, CommentItemSection, None> value;

    [[nodiscard]] static std::expected<ItemSection, ReadError> deserialize(JsonValue value);
    bool operator==(const ItemSection&) const = default;
};

// One sort order of the comments.
struct CommentItemSectionHeaderMenuItem {
    // Loads the comments in this order.
    ContinuationEndpoint service_endpoint;

    [[nodiscard]] static std::expected<CommentItemSectionHeaderMenuItem, ReadError> deserialize(
        JsonValue value);
    bool operator==(const CommentItemSectionHeaderMenuItem&) const = default;
};

// The sort menu; one item that does not read fails it.
struct CommentItemSectionHeaderMenuRenderer {
    std::vector<CommentItemSectionHeaderMenuItem> sub_menu_items;

    [[nodiscard]] static std::expected<CommentItemSectionHeaderMenuRenderer, ReadError> deserialize(
        JsonValue value);
    bool operator==(const CommentItemSectionHeaderMenuRenderer&) const = default;
};

struct CommentItemSectionHeaderMenu {
    CommentItemSectionHeaderMenuRenderer sort_filter_sub_menu_renderer;

    [[nodiscard]] static std::expected<CommentItemSectionHeaderMenu, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentItemSectionHeaderMenu&) const = default;
};

struct CommentItemSectionHeaderRenderer {
    CommentItemSectionHeaderMenu menu;

    [[nodiscard]] static std::expected<CommentItemSectionHeaderRenderer, ReadError> deserialize(
        JsonValue value);
    bool operator==(const CommentItemSectionHeaderRenderer&) const = default;
};

// The header of the comments panel; every level is required.
struct CommentItemSectionHeader {
    CommentItemSectionHeaderRenderer engagement_panel_title_header_renderer;

    [[nodiscard]] static std::expected<CommentItemSectionHeader, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentItemSectionHeader&) const = default;
};

} // namespace skimmer::client::response::video_details
