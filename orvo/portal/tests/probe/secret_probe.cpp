// secret_probe NAME [ANSWER_MILLISECONDS]
//
// Asks the Secret Service for NAME's secret in a process of its own, as another start of the
// program would. Prints "ok <length> <SHA-256 of the secret in hex>" and exits 0, or prints
// "error <text>" and exits 1. Only a digest is printed, so that tests can compare secrets
// across processes without the secret itself leaving the process.
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/sha256.hpp"
#include "orvo/portal/secret.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: secret_probe NAME [ANSWER_MILLISECONDS]\n", stderr);
        return 2;
    }
    orvo::portal::SecretWaits waits;
    if (argc == 3) {
        const std::string_view text(argv[2]);
        long long milliseconds = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), milliseconds).ec != std::errc {}) {
            std::fputs("secret_probe: ANSWER_MILLISECONDS is not a number\n", stderr);
            return 2;
        }
        waits.answer = std::chrono::milliseconds(milliseconds);
    }
    const auto secret = orvo::portal::Secret::retrieve(argv[1], waits);
    if (!secret) {
        std::printf("error %s\n", secret.error().display().c_str());
        return 1;
    }
    std::printf("ok %zu %s\n", secret->size(),
        orvo::crypto::hex_encode(orvo::crypto::sha256(secret->bytes())).c_str());
    return 0;
}
