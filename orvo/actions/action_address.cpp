#include "orvo/actions/action_address.hpp"

namespace orvo::actions {

std::string ActionAddress::encode() const
{
    return resource + "#" + action;
}

} // namespace orvo::actions
