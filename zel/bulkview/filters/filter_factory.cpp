/*
 * Turns a view definition into an accessor over a target. A complete view returns the target
 * itself, an array view becomes a box of target extents for SubsetFilter, and other definitions
 * are refused with an exception.
 */
#include "zel/bulkview/filters/filter_factory.h"

#include "zel/bulkdef/view/array_view_def.h"
#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/bulkview/filters/subset_filter.h"
#include "zel/foundation/exceptions/internal/text_exception.h"

#include <stdexcept>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// Takes ownership at the call, so a target passed with an unsupported view is destroyed when the
// exception leaves.
std::unique_ptr<IBufferAccessor> FilterFactory::MakeView(std::unique_ptr<IBufferAccessor> target,
                                                         const BulkDef::ViewDef& def)
{
    if (!target) throw std::invalid_argument("[FilterFactory::MakeView] Invalid argument: target is null.");

    if (BulkDef::View::CompleteViewDef::Cast(&def) != nullptr) return target;

    const BulkDef::View::ArrayViewDef* view = BulkDef::View::ArrayViewDef::Cast(&def);
    if (view == nullptr)
        throw Exceptions::Internal::TextException("[FilterFactory::MakeView] Unsupported view definition");

    // The whole target, seen through the view.
    const FixedVector<4, int> size = target->getSize();
    const ExtentK<4, int> whole(FixedVector<4, int>(0), size);
    int axisMap[4] = {-1, -1, -1, -1};
    ExtentK<4, int> viewExtents = view->targetToViewExtents(whole, axisMap);
    for (int d = 0; d < 4; ++d) viewExtents[d] = viewExtents[d].ascending();

    // The view must number its samples 0, 1, 2, ... on every axis, with the
    // axes in the target's order.
    for (int d = 0; d < 4; ++d) {
        // The map starts at -1, so an axis the view leaves unset is refused here too.
        if (axisMap[d] != d)
            throw Exceptions::Internal::TextException(
                "[FilterFactory::MakeView] Axis permutation is not yet supported.");
        // A view numbered 0, 2, 4 has step 2 and is refused.
        if (viewExtents[d].first != 0 || viewExtents[d].step != 1)
            throw Exceptions::Internal::TextException(
                "[FilterFactory::MakeView] Bulk views must (currently) have ordinal coordinates.");
    }

    // Maps the checked, ascending extents back, because the subset is given in target coordinates.
    const ExtentK<4, int> subset = view->viewToTargetExtents(viewExtents);
    return SubsetFilter::MakeSubset(std::move(target), subset);
}

}
