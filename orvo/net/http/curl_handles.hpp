/*
 * Pairs each libcurl allocation with its release call through unique_ptr deleters. Easy handles,
 * header lists, parsed addresses and libcurl-made strings are then freed when their owner goes out
 * of scope.
 */
#pragma once

#include <curl/curl.h>

#include <memory>

// Owning wrappers for the libcurl objects the client uses.
namespace orvo::net::http::detail {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Strings that libcurl allocates, such as those from curl_url_get, must be released with curl_free
// rather than free or delete.
struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

} // namespace orvo::net::http::detail
