// libcurl is loaded the first time one of its functions is called, not when the program
// starts: it brings two dozen libraries with it (TLS, Kerberos, LDAP, SSH, IDN, ...) whose
// loading and symbol binding would otherwise sit between exec and the first frame, which
// needs none of them. These definitions stand in for the libcurl functions the program
// uses and forward to the library loaded with dlopen; a function not listed here is a link
// error, to be added below. Without the library every call fails as curl would without
// memory (CURLE_FAILED_INIT and friends), so the program runs on without a network.

#include "orvo/runtime/library_symbol.hpp"

#include <curl/curl.h>
// curl.h may define the option functions as type-checking macros (and in a unity file it
// has been included before this point); the definitions below are the functions.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_multi_setopt

#include <cstdarg>

namespace {

// The option and information functions take one argument after the option: a long, a
// curl_off_t, a pointer or a function pointer. All of them travel in one integer register
// or stack slot on the platforms we build for, so passing that slot on as a pointer hands
// the library the same bits.
static_assert(sizeof(void*) == sizeof(long) && sizeof(void*) == sizeof(curl_off_t));

struct CurlFunctions {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_strerror) url_strerror = nullptr;
};

// Loaded once, by whichever thread asks first; never unloaded.
const CurlFunctions& curl_library()
{
    static const CurlFunctions functions = [] {
        CurlFunctions f;
        void* library = orvo::open_library_after_first_frame("libcurl.so.4");
        if (library == nullptr) {
            return f;
        }
        orvo::load_symbol(library, f.global_init, "curl_global_init");
        orvo::load_symbol(library, f.free, "curl_free");
        orvo::load_symbol(library, f.easy_init, "curl_easy_init");
        orvo::load_symbol(library, f.easy_setopt, "curl_easy_setopt");
        orvo::load_symbol(library, f.easy_getinfo, "curl_easy_getinfo");
        orvo::load_symbol(library, f.easy_perform, "curl_easy_perform");
        orvo::load_symbol(library, f.easy_reset, "curl_easy_reset");
        orvo::load_symbol(library, f.easy_cleanup, "curl_easy_cleanup");
        orvo::load_symbol(library, f.easy_strerror, "curl_easy_strerror");
        orvo::load_symbol(library, f.multi_init, "curl_multi_init");
        orvo::load_symbol(library, f.multi_setopt, "curl_multi_setopt");
        orvo::load_symbol(library, f.multi_add_handle, "curl_multi_add_handle");
        orvo::load_symbol(library, f.multi_remove_handle, "curl_multi_remove_handle");
        orvo::load_symbol(library, f.multi_socket_action, "curl_multi_socket_action");
        orvo::load_symbol(library, f.multi_info_read, "curl_multi_info_read");
        orvo::load_symbol(library, f.multi_cleanup, "curl_multi_cleanup");
        orvo::load_symbol(library, f.multi_strerror, "curl_multi_strerror");
        orvo::load_symbol(library, f.slist_append, "curl_slist_append");
        orvo::load_symbol(library, f.slist_free_all, "curl_slist_free_all");
        orvo::load_symbol(library, f.url, "curl_url");
        orvo::load_symbol(library, f.url_set, "curl_url_set");
        orvo::load_symbol(library, f.url_get, "curl_url_get");
        orvo::load_symbol(library, f.url_cleanup, "curl_url_cleanup");
        orvo::load_symbol(library, f.url_strerror, "curl_url_strerror");
        return f;
    }();
    return functions;
}

constexpr const char* kNoLibrary = "libcurl could not be loaded";

} // namespace

// libcurl declares its option functions with an enum before the "...", as we must to match
// them. Clang warns that va_start on an enum parameter is undefined; these enums are int-sized
// and int-aligned, so the argument that follows is where va_arg looks for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"

extern "C" {

CURLcode curl_global_init(long flags)
{
    const auto f = curl_library().global_init;
    return f != nullptr ? f(flags) : CURLE_FAILED_INIT;
}

void curl_free(void* p)
{
    if (const auto f = curl_library().free; f != nullptr) {
        f(p);
    }
}

CURL* curl_easy_init()
{
    const auto f = curl_library().easy_init;
    return f != nullptr ? f() : nullptr;
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    va_list args;
    va_start(args, option);
    void* value = va_arg(args, void*);
    va_end(args);
    const auto f = curl_library().easy_setopt;
    return f != nullptr ? f(curl, option, value) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    const auto f = curl_library().easy_getinfo;
    return f != nullptr ? f(curl, info, out) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_perform(CURL* curl)
{
    const auto f = curl_library().easy_perform;
    return f != nullptr ? f(curl) : CURLE_FAILED_INIT;
}

void curl_easy_reset(CURL* curl)
{
    if (const auto f = curl_library().easy_reset; f != nullptr) {
        f(curl);
    }
}

void curl_easy_cleanup(CURL* curl)
{
    if (const auto f = curl_library().easy_cleanup; f != nullptr) {
        f(curl);
    }
}

const char* curl_easy_strerror(CURLcode code)
{
    const auto f = curl_library().easy_strerror;
    return f != nullptr ? f(code) : kNoLibrary;
}

CURLM* curl_multi_init()
{
    const auto f = curl_library().multi_init;
    return f != nullptr ? f() : nullptr;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...)
{
    va_list args;
    va_start(args, option);
    void* value = va_arg(args, void*);
    va_end(args);
    const auto f = curl_library().multi_setopt;
    return f != nullptr ? f(multi, option, value) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    const auto f = curl_library().multi_add_handle;
    return f != nullptr ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    const auto f = curl_library().multi_remove_handle;
    return f != nullptr ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int events, int* running)
{
    const auto f = curl_library().multi_socket_action;
    return f != nullptr ? f(multi, socket, events, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    const auto f = curl_library().multi_info_read;
    return f != nullptr ? f(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    const auto f = curl_library().multi_cleanup;
    return f != nullptr ? f(multi) : CURLM_INTERNAL_ERROR;
}

const char* curl_multi_strerror(CURLMcode code)
{
    const auto f = curl_library().multi_strerror;
    return f != nullptr ? f(code) : kNoLibrary;
}

curl_slist* curl_slist_append(curl_slist* list, const char* data)
{
    const auto f = curl_library().slist_append;
    return f != nullptr ? f(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (const auto f = curl_library().slist_free_all; f != nullptr) {
        f(list);
    }
}

CURLU* curl_url()
{
    const auto f = curl_library().url;
    return f != nullptr ? f() : nullptr;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags)
{
    const auto f = curl_library().url_set;
    return f != nullptr ? f(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags)
{
    const auto f = curl_library().url_get;
    return f != nullptr ? f(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_url_cleanup(CURLU* url)
{
    if (const auto f = curl_library().url_cleanup; f != nullptr) {
        f(url);
    }
}

const char* curl_url_strerror(CURLUcode code)
{
    const auto f = curl_library().url_strerror;
    return f != nullptr ? f(code) : kNoLibrary;
}

} // extern "C"

#pragma GCC diagnostic pop
