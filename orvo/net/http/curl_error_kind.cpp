/*
 * Maps a libcurl result code onto the coarse ErrorKind that callers branch on. Codes fall into
 * time-out, connection, TLS, size, address and protocol groups, and any code not listed becomes
 * Other.
 */
#include "orvo/net/http/curl_error_kind.hpp"

namespace orvo::net::http {

ErrorKind curl_error_kind(CURLcode code, bool redirected)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ErrorKind::Timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return ErrorKind::Connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return ErrorKind::Tls;
    case CURLE_FILESIZE_EXCEEDED:
        return ErrorKind::TooLarge;
    case CURLE_URL_MALFORMAT:
        return ErrorKind::InvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Before any redirect the scheme came from the caller's own address, so a refused scheme
        // means a bad address. After one, for example a Location naming ftp, the server led the
        // transfer there, which counts as a protocol fault.
        return redirected ? ErrorKind::Protocol : ErrorKind::InvalidUrl;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP3:
        return ErrorKind::Protocol;
    default:
        return ErrorKind::Other;
    }
}

} // namespace orvo::net::http
