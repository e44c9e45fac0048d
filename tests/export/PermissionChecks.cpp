#include "export/PermissionChecks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScopedPermissionChecks::ScopedPermissionChecks()
{
    __user_cap_data_struct data[2]{};
    if (!capabilities(data) || (data[0].effective & overrides) == 0)
        return;
    effective_ = data[0].effective;
    data[0].effective &= ~overrides;
    changed_ = setCapabilities(data);
}

ScopedPermissionChecks::~ScopedPermissionChecks()
{
    if (!changed_)
        return;
    __user_cap_data_struct data[2]{};
    if (capabilities(data)) {
        data[0].effective = effective_;
        setCapabilities(data);
    }
}
