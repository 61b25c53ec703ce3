#pragma once

#include "backend/backend.hpp"
#include "model/library.hpp"

namespace sample {

// A library seen as a backend: the offline sample backend, and the application's own library
// when the command palette searches it. Answers are deep copies; the library is never changed.
//
// The library is borrowed and must outlive this object; use it on the library's own thread.
class LibraryBackend final : public backend::Backend {
public:
    explicit LibraryBackend(const model::Library& library)
        : library_(library)
    { }

    // "offline sample".
    [[nodiscard]] std::string_view name() const override;
    // The local search over titles, channel names and categories.
    [[nodiscard]] backend::Answer<backend::BackendResult> search(std::string_view query) const override;
    // Fails with "no sample video {}" for an unknown id.
    [[nodiscard]] backend::Answer<backend::BackendResult> video(std::string_view video_id) const override;
    // Looks the reference up as an exact channel id; fails with "no sample channel {}" otherwise.
    [[nodiscard]] backend::Answer<backend::BackendResult> channel(std::string_view reference) const override;
    // Other videos of the same category first, then all others.
    [[nodiscard]] backend::Answer<backend::BackendResult> related(std::string_view video_id) const override;
    // Every video by views, highest first; equal views keep library order.
    [[nodiscard]] backend::Answer<backend::BackendResult> trending() const override;

private:
    const model::Library& library_;
};

} // namespace sample
