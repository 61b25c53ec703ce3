#pragma once

#include <string>

namespace orvo::net::testing {

// A name server that takes every query and never answers, as one behind a dead link does.
// The calling process gets its own mount and network namespaces (and a user namespace when
// it is not root), with loopback up and /etc/resolv.conf naming 127.0.0.1 (written into
// `folder`, which must outlive the lookups). The process must have one thread only. Returns
// false, saying why, when namespaces are refused here.
[[nodiscard]] bool isolate_behind_a_silent_name_server(const std::string& folder, std::string& why);

} // namespace orvo::net::testing
