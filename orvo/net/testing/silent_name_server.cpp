/*
 * Moves the calling process into new mount and network namespaces (and a user namespace when it is
 * not root) where name lookups go to a loopback port that takes queries and never answers. The
 * steps run in order: unshare, map the ids, make mounts private, bind a written resolv.conf over
 * the system one, bring loopback up, then bind UDP port 53. A failing step leaves its reason in
 * `why` and returns false at once, with the steps before it still in effect.
 */
#include "orvo/net/testing/silent_name_server.hpp"

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvo::net::testing {

bool isolate_behind_a_silent_name_server(const std::string& folder, std::string& why)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    int flags = CLONE_NEWNS | CLONE_NEWNET;
    if (uid != 0) {
        flags |= CLONE_NEWUSER;
    }
    if (::unshare(flags) != 0) {
        why = "namespaces are refused here";
        return false;
    }
    // Yields true only when the file opened and the whole text went out in one write; the
    // descriptor is closed either way.
    const auto write_file = [](const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0) {
            ::close(fd);
        }
        return written;
    };
    if (uid != 0) {
        // An unprivileged process must deny setgroups before it may write gid_map; the two maps
        // then make the caller's own ids root inside the new user namespace.
        write_file("/proc/self/setgroups", "deny");
        write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Making every mount private first keeps the bind mount below from propagating to the parent
    // namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = "no private mount namespace";
        return false;
    }
    const std::string resolv = folder + "/resolv.conf";
    // With these options the resolver waits five seconds per attempt, twice, so an unanswered
    // lookup lasts several seconds.
    if (!write_file(resolv.c_str(), "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n")
        || ::mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        why = "/etc/resolv.conf could not be replaced";
        return false;
    }
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback {};
    std::snprintf(loopback.ifr_name, sizeof loopback.ifr_name, "lo");
    // The flags are read first so that adding IFF_UP keeps the rest; loopback starts down in a new
    // network namespace.
    if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &loopback) != 0) {
        why = "loopback is missing";
        return false;
    }
    loopback.ifr_flags |= IFF_UP;
    if (::ioctl(control, SIOCSIFFLAGS, &loopback) != 0) {
        why = "loopback could not be brought up";
        return false;
    }
    // Bound and never read: queries wait in its buffer, and no refusal comes back.
    const int server = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is never closed, so it holds the port for the rest of the process.
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        why = "port 53 on loopback could not be taken";
        return false;
    }
    return true;
}

} // namespace orvo::net::testing
