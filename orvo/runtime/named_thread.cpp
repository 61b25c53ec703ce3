/*
 * Starts threads that name themselves and log any exception escaping their body, so that it ends
 * only that thread rather than the process. The name is cut to fit the kernel's limit without
 * splitting a UTF-8 character.
 */
#include "orvo/runtime/named_thread.hpp"

#include "orvo/runtime/logger.hpp"

#include <exception>
#include <pthread.h>
#include <system_error>

namespace orvo {
namespace {

// Linux keeps 16 bytes including the terminating NUL.
constexpr std::size_t kMaxThreadName = 15;

bool is_continuation_byte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

} // namespace

std::string thread_name_for(std::string_view name)
{
    // Only the part before an embedded NUL is kept, since the C string handed to pthread would end
    // there anyway.
    name = name.substr(0, name.find('\0'));
    if (name.size() <= kMaxThreadName) {
        return std::string(name);
    }
    std::size_t cut = kMaxThreadName;
    // Backs up over continuation bytes so the cut falls on a character's first byte: a two-byte
    // character at bytes 14 and 15 moves the cut to 14, keeping 14 bytes.
    while (cut > 0 && is_continuation_byte(name[cut])) {
        --cut;
    }
    return std::string(name.substr(0, cut));
}

std::expected<std::thread, ThreadError> spawn_named(std::string name, std::move_only_function<void()> body)
{
    auto log = runtime::logger();
    try {
        return std::thread([name = std::move(name), body = std::move(body), log = std::move(log)]() mutable {
            const std::string short_name = thread_name_for(name);
            static_cast<void>(::pthread_setname_np(::pthread_self(), short_name.c_str()));
            try {
                body();
            } catch (const std::exception& exception) {
                log->error("thread \"{}\" ended by an exception: {}", name, exception.what());
            } catch (...) {
                log->error("thread \"{}\" ended by an exception of unknown type", name);
            }
        });
    } catch (const std::system_error& failure) {
        return std::unexpected(ThreadError {failure.what()});
    }
}

} // namespace orvo
