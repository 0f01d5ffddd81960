/*
 * Holds a view's accessor chain and replaces, clones, hands out or deletes it. Wherever a chain is
 * deleted, it is first moved out of accessor_ into a local, so the view is already null during the
 * deletion. A new chain goes in after the old one is gone, and setClient then registers the view.
 */
#include "zel/bulkview/view_base.h"

#include "zel/bulkview/view_exceptions.h"

#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkView {

namespace {

const char* const UninitializedText = "Attempt to use an uninitialized or disposed view.";

}

ViewBase::ViewBase() = default;

ViewBase::~ViewBase()
{
    std::unique_ptr<IBufferAccessor> chain = std::move(accessor_);
}

IBufferAccessor& ViewBase::accessor() const
{
    if (accessor_ == nullptr) throw ViewException(UninitializedText);
    return *accessor_;
}

void ViewBase::init(std::unique_ptr<IBufferAccessor> a)
{
    if (a == nullptr) throw std::invalid_argument("[BulkView::ViewBase::init] Accessor is null.");
    if (a.get() == accessor_.get()) {
        // Already ours: keep the one owner.
        a.release();
    } else {
        std::unique_ptr<IBufferAccessor> old = std::move(accessor_);
        old.reset();
        accessor_ = std::move(a);
    }
    accessor_->setClient(this);
}

void ViewBase::dispose()
{
    // The field is cleared before the chain goes, so that call-backs raised
    // while it is deleted find an uninitialized view.
    std::unique_ptr<IBufferAccessor> old = std::move(accessor_);
    old.reset();
}

ViewBase& ViewBase::operator=(const ViewBase& other)
{
    if (this == &other) return *this;
    // Cloned before the old chain is touched: if createClone throws, this view keeps what it had.
    std::unique_ptr<IBufferAccessor> clone(other.accessor_ != nullptr ? other.accessor_->createClone() : nullptr);
    std::unique_ptr<IBufferAccessor> old = std::move(accessor_);
    old.reset();
    accessor_ = std::move(clone);
    if (accessor_ != nullptr) accessor_->setClient(this);
    return *this;
}

std::unique_ptr<IBufferAccessor> ViewBase::releaseAccessor()
{
    std::unique_ptr<IBufferAccessor> chain = std::move(accessor_);
    // The field is already empty, so this deletes nothing of the chain but still runs an
    // overriding dispose.
    dispose();
    return chain;
}

}
