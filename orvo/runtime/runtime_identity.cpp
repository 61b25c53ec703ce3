#include "orvo/runtime/runtime_identity.hpp"

#include "orvo/base/text.hpp"
#include "orvo/crypto/sha256.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace orvo::runtime_identity::unix {
namespace {

// The identifier is an application-specific hash: the raw machine id must not
// leak out of the machine, and other programs hashing it get other values.
constexpr std::string_view kDomain = "orvo.runtime_identity.v1";

// A machine id file holds 32 hexadecimal digits and a line end; anything much
// longer is not one.
constexpr std::size_t kReadLimit = 256;

std::optional<std::string> read_bounded(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(kReadLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool is_machine_id(std::string_view text)
{
    return text.size() == 32
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

} // namespace

IdentitySources default_sources()
{
    return IdentitySources {{"/etc/machine-id", "/var/lib/dbus/machine-id"}, ::geteuid()};
}

std::expected<HostIdentity, IdentityError> load()
{
    return load(default_sources());
}

std::expected<HostIdentity, IdentityError> load(const IdentitySources& sources)
{
    for (const auto& path : sources.machine_id_paths) {
        auto text = read_bounded(path);
        if (!text) {
            continue;
        }
        std::string_view const machine_id = orvo::text::trim(*text, orvo::text::ascii_whitespace);
        if (!is_machine_id(machine_id)) {
            // An empty file is how an image leaves the id to be generated at boot;
            // a later source may still hold the real one.
            continue;
        }
        const std::string material
            = fmt::format("{}\n{}\n{}", kDomain, orvo::text::ascii_lower(machine_id), sources.uid);
        return HostIdentity {crypto::sha256(material), sources.uid};
    }
    return std::unexpected(IdentityError {"no readable machine id"});
}

} // namespace orvo::runtime_identity::unix
