#pragma once

#include <cstdint>

namespace skimmer::client::response {

enum class JsonKind : std::uint8_t { null, boolean, number, string, array, object };

// One value of a parsed document. A document is a flat array of nodes in document order:
// a container is followed by its subtree (for an object, each member is a string node for
// the key followed by the value's subtree), and `span` counts the nodes of the subtree,
// the node itself included, so any value is skipped in constant time.
struct JsonNode {
    static constexpr std::uint8_t integer_flag = 1; // a number without fraction or exponent
    static constexpr std::uint8_t negative_flag = 2;
    static constexpr std::uint8_t true_flag = 4;

    // String: its decoded UTF-8 bytes. Number: its text as received.
    const char* text = nullptr;
    // String and number: byte length. Array: element count. Object: member count.
    std::uint32_t length = 0;
    std::uint32_t span = 1;
    // Byte offset of the value in the parsed text, for error positions.
    std::uint32_t offset = 0;
    JsonKind kind = JsonKind::null;
    std::uint8_t flags = 0;
};

} // namespace skimmer::client::response
