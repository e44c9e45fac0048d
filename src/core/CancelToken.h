#pragma once

#include <atomic>
#include <memory>

// A cancellation flag shared between the owner of a task and the work it
// runs. Copies share the flag; cancelling any copy cancels them all.
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return flag_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};
