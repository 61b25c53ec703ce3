/*
 * Keeps a per-thread pointer to the current span's text; each Scope saves the previous pointer and
 * restores it on destruction, so scopes nest.
 */
#include "skimmer/client/query_span.hpp"

namespace skimmer::client {
namespace {

thread_local const std::string* current_span = nullptr;

} // namespace

QuerySpan::Scope::Scope(const std::string* text) noexcept
    : previous_(current_span)
{
    current_span = text;
}

QuerySpan::Scope::~Scope()
{
    current_span = previous_;
}

const std::string* QuerySpan::current() noexcept
{
    return current_span;
}

} // namespace skimmer::client
