/*
 * Writes a comment as a named debug struct through `orvo::debug`, one field each, with the like
 * count passed through a local wrapper.
 */
#include "model/comment.hpp"

#include "orvo/base/debug.hpp"

namespace model {
namespace {

// The like count as a plain number, "None" when it is unknown.
struct LikeCount {
    // A reference that lives only as long as the `field` call it is built for.
    const std::optional<std::uint64_t>& value;
};

void debug_fmt(std::string& out, const LikeCount& count)
{
    // An unknown count is written as "None" rather than 0, so an unreadable count stays apart from
    // no likes.
    if (count.value) {
        orvo::debug::write(out, *count.value);
    } else {
        out.append("None");
    }
}

} // namespace

void debug_fmt(std::string& out, const Comment& comment)
{
    orvo::debug::Struct(out, "Comment")
        .field("author", comment.author)
        .field("initials", comment.initials)
        .field("text", comment.text)
        .field("likes", LikeCount {comment.likes})
        .field("time_ago", comment.time_ago)
        .field("pinned", comment.pinned)
        .field("hearted", comment.hearted)
        .field("replies", comment.replies)
        .finish();
}

} // namespace model
