// secret_probe NAME [ANSWER_MILLISECONDS [STOP_MILLISECONDS]]
//
// Asks the Secret Service for NAME's secret in a process of its own, as another start of the
// program would; with STOP_MILLISECONDS, a stop is requested that long after the call began. Prints "ok
// <length> <SHA-256 of the secret in hex>" and exits 0, or prints "error <text>" and exits 1. Only a digest
// is printed, so that tests can compare secrets across processes without the secret itself leaving the
// process.
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/sha256.hpp"
#include "orvo/portal/secret.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fputs("usage: secret_probe NAME [ANSWER_MILLISECONDS [STOP_MILLISECONDS]]\n", stderr);
        return 2;
    }
    const auto milliseconds = [](std::string_view text) -> std::optional<std::chrono::milliseconds> {
        long long count = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), count).ec != std::errc {}) {
            return std::nullopt;
        }
        return std::chrono::milliseconds(count);
    };
    orvo::portal::SecretWaits waits;
    if (argc >= 3) {
        const auto answer = milliseconds(argv[2]);
        if (!answer) {
            std::fputs("secret_probe: ANSWER_MILLISECONDS is not a number\n", stderr);
            return 2;
        }
        waits.answer = *answer;
    }
    // On the heap: GCC 12 takes a local stop_source for uninitialised (-Wmaybe-uninitialized).
    const auto stop = std::make_shared<std::stop_source>();
    waits.stop = stop->get_token();
    std::jthread stopper;
    if (argc == 4) {
        const auto after = milliseconds(argv[3]);
        if (!after) {
            std::fputs("secret_probe: STOP_MILLISECONDS is not a number\n", stderr);
            return 2;
        }
        stopper = std::jthread([stop, after = *after] {
            std::this_thread::sleep_for(after);
            stop->request_stop();
        });
    }
    const auto started = std::chrono::steady_clock::now();
    const auto secret = orvo::portal::Secret::retrieve(argv[1], waits);
    if (argc == 4) {
        // How long the call took, so that a test sees the stop end the wait.
        std::fprintf(stderr, "took %lld ms\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started)
                                       .count()));
    }
    if (!secret) {
        std::printf("error %s\n", secret.error().display().c_str());
        return 1;
    }
    std::printf("ok %zu %s\n", secret->size(),
        orvo::crypto::hex_encode(orvo::crypto::sha256(secret->bytes())).c_str());
    return 0;
}
