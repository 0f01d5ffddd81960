#ifndef ZEL_BULKVIEW_FILTERS_FILTER_FACTORY_H
#define ZEL_BULKVIEW_FILTERS_FILTER_FACTORY_H

#include "zel/bulkdef/view_def.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/export.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// Wraps accessors for view definitions.
class ZEL_API FilterFactory
{
public:
    // Takes ownership of the target and returns the accessor that shows it
    // through the view: the target itself for the complete view (or a subset
    // that is the whole target), else one subset filter over it. When this
    // throws, the target is destroyed.
    //
    // The view must number its samples 0, 1, 2, ... on every axis, with the
    // axes in the target's order. A subset that runs past the end of the
    // target is shortened to the samples that exist.
    //
    // Throws std::invalid_argument for a null target and the errors of
    // SubsetFilter::MakeSubset; a plain std::exception for a definition that
    // is neither the complete view nor an array view, for a permutation of
    // axes and for view coordinates that are not ordinal.
    static std::unique_ptr<IBufferAccessor> MakeView(std::unique_ptr<IBufferAccessor> target,
                                                     const BulkDef::ViewDef& def);
};

}

#endif
