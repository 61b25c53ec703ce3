#include "orvo/crypto/sha256.hpp"

// The plain SHA256_* functions are marked deprecated in favour of the EVP interface, whose
// first use loads the library's configuration and providers (milliseconds) and whose every
// call goes through a provider (several times the cost of the hash on short input).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace orvo::crypto {

Sha256Digest sha256(std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest)
{
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, head.data(), head.size());
    SHA256_Update(&context, rest.data(), rest.size());
    Sha256Digest digest {};
    SHA256_Final(digest.data(), &context);
    return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes)
{
    return sha256(bytes, {});
}

Sha256Digest sha256(std::string_view text)
{
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace orvo::crypto
