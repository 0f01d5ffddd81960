#include "zel/bulkview/filters/proxy_target_controller.h"

#include <utility>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {

ProxyFilter::ProxyTargetController::ProxyTargetController() = default;

ProxyFilter::ProxyTargetController::~ProxyTargetController() = default;

void ProxyFilter::ProxyTargetController::attachFilter(ProxyFilter& filter)
{
    LightweightMutex::Lock lock(mutex_);
    filters_.insert(&filter);
}

void ProxyFilter::ProxyTargetController::detachFilter(ProxyFilter& filter)
{
    LightweightMutex::Lock lock(mutex_);
    filters_.erase(&filter);
}

std::unique_ptr<IBufferAccessor> ProxyFilter::ProxyTargetController::cloneTarget(const ProxyFilter& filter)
{
    LightweightMutex::Lock lock(mutex_);
    return std::unique_ptr<IBufferAccessor>(filter.targetAccessor().createClone());
}

void ProxyFilter::ProxyTargetController::setTarget(std::unique_ptr<IBufferAccessor> newTarget)
{
    LightweightMutex::Lock lock(mutex_);
    if (filters_.empty()) return;

    std::vector<std::unique_ptr<IBufferAccessor>> clones;
    if (newTarget) {
        clones.reserve(filters_.size() - 1);
        for (std::size_t i = 1; i < filters_.size(); ++i) clones.emplace_back(newTarget->createClone());
    }

    // A proxy may be attached or detached on this thread while it is being
    // re-targeted (the lock is re-entrant), so the walk looks up the next
    // proxy after each step instead of holding an iterator.
    std::unique_ptr<IBufferAccessor> next = std::move(newTarget);
    std::size_t nextClone = 0;
    for (auto it = filters_.begin(); it != filters_.end();) {
        ProxyFilter* const filter = *it;
        filter->setTarget(std::move(next));
        if (nextClone < clones.size()) next = std::move(clones[nextClone++]);
        it = filters_.upper_bound(filter);
    }
}

}
