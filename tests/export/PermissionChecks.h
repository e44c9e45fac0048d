#pragma once

// File permissions hold for root too while this lives: the calling thread
// (and every thread it starts meanwhile) gives up the capabilities that let
// root write into a read-only folder. Outside root it changes nothing.
class ScopedPermissionChecks {
public:
    ScopedPermissionChecks();
    ~ScopedPermissionChecks();
    ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

private:
    unsigned effective_ = 0;
    bool changed_ = false;
};
