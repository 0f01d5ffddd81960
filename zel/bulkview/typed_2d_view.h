/*
 * Gives typed element access by two indices on top of the common view base. Reads go to fastGet
 * and writes to fastSet, whichever call form is used; the base holds the current buffer and
 * fetches another when an index lies outside it. The read-write view derives from the read-only
 * one and adds set.
 */
#ifndef ZEL_BULKVIEW_TYPED_2D_VIEW_H
#define ZEL_BULKVIEW_TYPED_2D_VIEW_H

#include "zel/bulkview/typed_view_base.h"
#include "zel/export.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView {

// Read-only view of two axes, for T = float, unsigned char and char.
template <class T, class Traits = BoundsCheckViewTraits>
class ZEL_API Typed2dRoView : public TypedViewBase<2, T, Traits>
{
public:
    Typed2dRoView();
    // Throws std::invalid_argument for a null accessor.
    explicit Typed2dRoView(std::unique_ptr<IBufferAccessor> accessor);
    // A clone of the other view's chain.
    Typed2dRoView(const Typed2dRoView& other);
    Typed2dRoView& operator=(const Typed2dRoView& other);
    ~Typed2dRoView() override;

    bool isWritable() const override;

    // Copy the value to keep it: a later access may move the view to another buffer.
    const T& get(const FixedVector<2, int>& x) const { return this->fastGet(x); }
    const T& get(int i, int j) const
    {
        const int x[2] = {i, j};
        return this->fastGet(x);
    }
    const T& operator()(const FixedVector<2, int>& x) const { return this->fastGet(x); }
    const T& operator()(int i, int j) const { return get(i, j); }
};

// Read-write view of two axes, for T = float, unsigned char and char.
template <class T, class Traits = BoundsCheckViewTraits>
class ZEL_API Typed2dRwView : public Typed2dRoView<T, Traits>
{
public:
    Typed2dRwView();
    // Null throws here too, since the read-only base does the init.
    explicit Typed2dRwView(std::unique_ptr<IBufferAccessor> accessor);
    Typed2dRwView(const Typed2dRwView& other);
    Typed2dRwView& operator=(const Typed2dRwView& other);
    ~Typed2dRwView() override;

    bool isWritable() const override;

    // A box fetched for reading has no write pointer, so the first set into it goes through
    // getWriteBuffer even when the index is already held.
    void set(const FixedVector<2, int>& x, const T& value) { this->fastSet(x, value); }
    void set(int i, int j, const T& value)
    {
        const int x[2] = {i, j};
        this->fastSet(x, value);
    }
};

// Stops including files from instantiating these themselves. The members not defined in this
// header come from typed_2d_view.cpp, so a view of another T would not link.
extern template class Typed2dRoView<float, BoundsCheckViewTraits>;
extern template class Typed2dRoView<unsigned char, BoundsCheckViewTraits>;
extern template class Typed2dRoView<char, BoundsCheckViewTraits>;
extern template class Typed2dRwView<float, BoundsCheckViewTraits>;
extern template class Typed2dRwView<unsigned char, BoundsCheckViewTraits>;
extern template class Typed2dRwView<char, BoundsCheckViewTraits>;

}

#endif
