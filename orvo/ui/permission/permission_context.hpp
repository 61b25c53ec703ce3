#pragma once

#include <string_view>

namespace orvo_ui::permission {

// Which permission scopes widgets may act in during a frame.
class PermissionContext {
public:
    // Allows every scope: for headless frames and tools.
    static PermissionContext permissive() { return PermissionContext(true); }

    bool allows(std::string_view scope) const
    {
        (void)scope;
        return allow_all_;
    }

private:
    explicit PermissionContext(bool allow_all)
        : allow_all_(allow_all)
    { }
    bool allow_all_;
};

} // namespace orvo_ui::permission
