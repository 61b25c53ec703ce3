// libFuzzer target: loading arbitrary bytes must fail cleanly or give a document whose
// reads and save work.

#include "orvo/automerge/document.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvo::automerge;
    auto doc = Document::load(std::span(data, size));
    if (!doc) {
        return 0;
    }
    for (const auto& key : doc->keys(ObjId::root())) {
        for (const auto& value : doc->get_all(ObjId::root(), key)) {
            if (value.is_object()) {
                (void)doc->keys(value.object().id);
                (void)doc->length(value.object().id);
                (void)doc->text(value.object().id);
            }
        }
    }
    auto saved = doc->save();
    (void)Document::load(saved);
    return 0;
}
