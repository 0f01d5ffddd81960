#ifndef ZEL_BULKVIEW_FILTERS_PROXY_TARGET_CONTROLLER_H
#define ZEL_BULKVIEW_FILTERS_PROXY_TARGET_CONTROLLER_H

#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/export.h"
#include "zel/foundation/threading/lightweight_mutex.h"

#include <memory>
#include <set>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// Replaces the targets of the proxies attached to it. Shared between the host
// and the proxies (each holds a reference); it knows the proxies without
// owning them. Its lock guards the set of proxies and is held for the whole of
// a replacement, so locks taken inside one (a cache filter's above a proxy)
// come after it.
class ZEL_API ProxyFilter::ProxyTargetController
{
public:
    ProxyTargetController();
    virtual ~ProxyTargetController();
    ProxyTargetController(const ProxyTargetController&) = delete;
    ProxyTargetController& operator=(const ProxyTargetController&) = delete;

    void attachFilter(ProxyFilter& filter);
    void detachFilter(ProxyFilter& filter);

    // Hands newTarget to the attached proxies in address order: the first
    // takes it over, every further one gets a clone of it of its own. The
    // clones are made before any proxy is changed, so a failing clone changes
    // nothing. Without a proxy the target is destroyed. An empty newTarget
    // makes the first proxy that has a target throw ProxyFilter::Error. An
    // exception stops the walk and reaches the caller; the proxies not
    // visited yet keep their targets.
    void setTarget(std::unique_ptr<IBufferAccessor> newTarget);

private:
    friend class ProxyFilter;

    // A clone of the filter's target, made while no replacement runs.
    std::unique_ptr<IBufferAccessor> cloneTarget(const ProxyFilter& filter);

    LightweightMutex mutex_;
    std::set<ProxyFilter*> filters_;
};

}

#endif
