#include "model/comment.hpp"

#include "orvo/base/debug.hpp"

namespace model {

void debug_fmt(std::string& out, const Comment& comment)
{
    orvo::debug::Struct(out, "Comment")
        .field("author", comment.author)
        .field("initials", comment.initials)
        .field("text", comment.text)
        .field("likes", comment.likes)
        .field("time_ago", comment.time_ago)
        .field("pinned", comment.pinned)
        .field("hearted", comment.hearted)
        .field("replies", comment.replies)
        .finish();
}

} // namespace model
