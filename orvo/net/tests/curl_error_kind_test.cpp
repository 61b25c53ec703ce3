/*
 * Checks the mapping from libcurl result codes to the client's error kinds. The first test walks
 * every code from CURLE_OK up to CURL_LAST against a table of the codes that have a kind of their
 * own and expects Other for the rest, with and without a redirect. The only code left out there is
 * CURLE_UNSUPPORTED_PROTOCOL, the one code whose kind depends on the redirect flag, and the second
 * test checks both of its cases.
 */
#include "orvo/net/http/curl_error_kind.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using orvo::net::http::curl_error_kind;
using orvo::net::http::ErrorKind;

// Every libcurl result code: the ones named here map to their kind, whether or not the
// transfer had been redirected; every other one is Other.
TEST(CurlErrorKind, EveryResultCode)
{
    // Codes missing from this table, CURLE_OK included, are expected to map to Other.
    const std::map<CURLcode, ErrorKind> named {
        {CURLE_OPERATION_TIMEDOUT, ErrorKind::Timeout},
        {CURLE_COULDNT_RESOLVE_PROXY, ErrorKind::Connection},
        {CURLE_COULDNT_RESOLVE_HOST, ErrorKind::Connection},
        {CURLE_COULDNT_CONNECT, ErrorKind::Connection},
        {CURLE_SEND_ERROR, ErrorKind::Connection},
        {CURLE_RECV_ERROR, ErrorKind::Connection},
        {CURLE_GOT_NOTHING, ErrorKind::Connection},
        {CURLE_PARTIAL_FILE, ErrorKind::Connection},
        {CURLE_SSL_CONNECT_ERROR, ErrorKind::Tls},
        {CURLE_SSL_ENGINE_NOTFOUND, ErrorKind::Tls},
        {CURLE_SSL_ENGINE_SETFAILED, ErrorKind::Tls},
        {CURLE_SSL_CERTPROBLEM, ErrorKind::Tls},
        {CURLE_SSL_CIPHER, ErrorKind::Tls},
        {CURLE_PEER_FAILED_VERIFICATION, ErrorKind::Tls},
        {CURLE_SSL_ENGINE_INITFAILED, ErrorKind::Tls},
        {CURLE_SSL_CACERT_BADFILE, ErrorKind::Tls},
        {CURLE_SSL_SHUTDOWN_FAILED, ErrorKind::Tls},
        {CURLE_SSL_CRL_BADFILE, ErrorKind::Tls},
        {CURLE_SSL_ISSUER_ERROR, ErrorKind::Tls},
        {CURLE_SSL_PINNEDPUBKEYNOTMATCH, ErrorKind::Tls},
        {CURLE_SSL_INVALIDCERTSTATUS, ErrorKind::Tls},
        {CURLE_SSL_CLIENTCERT, ErrorKind::Tls},
        {CURLE_USE_SSL_FAILED, ErrorKind::Tls},
        {CURLE_FILESIZE_EXCEEDED, ErrorKind::TooLarge},
        {CURLE_URL_MALFORMAT, ErrorKind::InvalidUrl},
        {CURLE_TOO_MANY_REDIRECTS, ErrorKind::Protocol},
        {CURLE_WEIRD_SERVER_REPLY, ErrorKind::Protocol},
        {CURLE_HTTP2, ErrorKind::Protocol},
        {CURLE_HTTP2_STREAM, ErrorKind::Protocol},
        {CURLE_BAD_CONTENT_ENCODING, ErrorKind::Protocol},
        {CURLE_HTTP3, ErrorKind::Protocol},
    };
    // CURL_LAST is one past the last code, so the loop covers every value defined by the libcurl
    // headers in use.
    for (int number = CURLE_OK; number < CURL_LAST; ++number) {
        const auto code = static_cast<CURLcode>(number);
        // Skipped here because its kind changes with the redirect flag;
        // RefusedSchemeDependsOnRedirect checks it.
        if (code == CURLE_UNSUPPORTED_PROTOCOL) {
            continue;
        }
        const auto found = named.find(code);
        const ErrorKind expected = found == named.end() ? ErrorKind::Other : found->second;
        // Every code is checked with both flag values, since none of the table's kinds may change
        // after a redirect.
        for (const bool redirected : {false, true}) {
            EXPECT_EQ(curl_error_kind(code, redirected), expected)
                << curl_easy_strerror(code) << " (" << number << "), redirected " << redirected;
        }
    }
}

// A refused scheme is the caller's bad address at first, the server's doing after a redirect.
TEST(CurlErrorKind, RefusedSchemeDependsOnRedirect)
{
    EXPECT_EQ(curl_error_kind(CURLE_UNSUPPORTED_PROTOCOL, false), ErrorKind::InvalidUrl);
    EXPECT_EQ(curl_error_kind(CURLE_UNSUPPORTED_PROTOCOL, true), ErrorKind::Protocol);
}

} // namespace
