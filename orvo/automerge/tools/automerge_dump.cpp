// automerge-dump FILE: prints an Automerge document as one JSON value,
// {"heads": [hex...], "root": MAP}, where a MAP lists every key's concurrent values,
// winner first. Exit status 1 with a message on standard error when the file is unreadable.

#include "orvo/automerge/document.hpp"
#include "orvo/runtime/read_file.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

namespace am = orvo::automerge;
using nlohmann::json;

namespace {

// Two lowercase hex digits per byte, so the bytes 0, 7, 255 become "0007ff".
std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    for (uint8_t b : bytes) {
        out += fmt::format("{:02x}", b);
    }
    return out;
}

// Documents larger than this are refused unread.
constexpr std::size_t kMaxDocumentBytes = std::size_t {1} << 30;

// Nesting deeper than this is refused rather than risking the stack.
constexpr int max_depth = 500;

// Declared ahead because maps and values recurse into each other.
json to_json(const am::Document& doc, const am::Value& value, int depth, bool& too_deep);

// Every key maps to an array of all its values as get_all returns them; too_deep is shared by the
// whole walk and set once any object sits deeper than max_depth, whose own output becomes null.
json map_to_json(const am::Document& doc, am::ObjId obj, int depth, bool& too_deep)
{
    if (depth > max_depth) {
        too_deep = true;
        return nullptr;
    }
    json out = json::object();
    for (const auto& key : doc.keys(obj)) {
        json values = json::array();
        for (const auto& v : doc.get_all(obj, key)) {
            values.push_back(to_json(doc, v, depth + 1, too_deep));
        }
        out[key] = std::move(values);
    }
    return out;
}

json scalar_to_json(const am::ScalarValue& scalar)
{
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, am::Null>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, am::Bytes>) {
                // Kinds that plain JSON cannot tell apart are wrapped in a one-key object naming
                // the kind, so a counter of 3 prints as {"counter": 3} rather than a bare 3.
                return json {{"bytes", hex(v.data)}};
            } else if constexpr (std::is_same_v<T, am::Timestamp>) {
                return json {{"timestamp", v.millis}};
            } else if constexpr (std::is_same_v<T, am::Counter>) {
                return json {{"counter", v.value}};
            } else if constexpr (std::is_same_v<T, am::UnknownScalar>) {
                return json {{"unknown", hex(v.bytes)}};
            } else {
                // Every other alternative goes through nlohmann's direct conversion.
                return json(v);
            }
        },
        scalar);
}

json to_json(const am::Document& doc, const am::Value& value, int depth, bool& too_deep)
{
    if (value.is_scalar()) {
        return scalar_to_json(value.scalar());
    }
    const auto& ref = value.object();
    switch (ref.type) {
    case am::ObjType::Map:
    case am::ObjType::Table:
        // Tables print as maps, so the two types read the same in the output.
        return json {{"map", map_to_json(doc, ref.id, depth, too_deep)}};
    case am::ObjType::Text:
        return json {{"text", doc.text(ref.id)}};
    case am::ObjType::List: {
        json items = json::array();
        size_t n = doc.length(ref.id);
        for (size_t i = 0; i < n; ++i) {
            // A position with no value prints as null, keeping later items at their positions.
            auto item = doc.get(ref.id, i);
            if (depth > max_depth) {
                too_deep = true;
                return nullptr;
            }
            items.push_back(item ? to_json(doc, *item, depth + 1, too_deep) : json(nullptr));
        }
        return json {{"list", std::move(items)}};
    }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: automerge-dump FILE\n");
        return 1;
    }
    // Read failures, including a file over the limit above, come back as an error whose message is
    // printed.
    auto bytes = orvo::runtime::read_file_bytes(argv[1], kMaxDocumentBytes);
    if (!bytes) {
        std::fprintf(stderr, "automerge-dump: %s\n", bytes.error().message.c_str());
        return 1;
    }
    auto doc = am::Document::load(*bytes);
    if (!doc) {
        std::fprintf(stderr, "automerge-dump: %s: %s\n", argv[1], doc.error().message.c_str());
        return 1;
    }
    json heads = json::array();
    for (const auto& head : doc->heads()) {
        heads.push_back(head.to_hex());
    }
    // too_deep is checked only once the whole tree is built, since the walk keeps going past a
    // deep branch.
    bool too_deep = false;
    json root = map_to_json(*doc, am::ObjId::root(), 0, too_deep);
    if (too_deep) {
        std::fprintf(stderr, "automerge-dump: %s: objects nested too deeply to print\n", argv[1]);
        return 1;
    }
    json out {{"heads", std::move(heads)}, {"root", std::move(root)}};
    // The replace handler substitutes invalid UTF-8 in strings instead of throwing, and puts adds
    // the final newline.
    std::puts(out.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    return 0;
}
