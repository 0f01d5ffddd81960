#ifndef ZEL_BULKVIEW_TYPED_3D_VIEW_H
#define ZEL_BULKVIEW_TYPED_3D_VIEW_H

#include "zel/bulkview/typed_view_base.h"
#include "zel/export.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView {

// Read-only view of three axes, for T = float.
template <class T, class Traits = BoundsCheckViewTraits>
class ZEL_API Typed3dRoView : public TypedViewBase<3, T, Traits>
{
public:
    Typed3dRoView();
    // Throws std::invalid_argument for a null accessor.
    explicit Typed3dRoView(std::unique_ptr<IBufferAccessor> accessor);
    // A clone of the other view's chain.
    Typed3dRoView(const Typed3dRoView& other);
    Typed3dRoView& operator=(const Typed3dRoView& other);
    ~Typed3dRoView() override;

    bool isWritable() const override;

    const T& get(const FixedVector<3, int>& x) const { return this->fastGet(x); }
    const T& get(int i, int j, int k) const
    {
        const int x[3] = {i, j, k};
        return this->fastGet(x);
    }
    const T& operator()(const FixedVector<3, int>& x) const { return this->fastGet(x); }
    const T& operator()(int i, int j, int k) const { return get(i, j, k); }

    // Copies the n samples (i, j, k), (i, j, k + 1), ... into out, a whole
    // run along axis 2 per fetched buffer (one block copy where that axis is
    // contiguous). n <= 0 copies nothing.
    void prototypeGetKTrace(int i, int j, int k, T* out, int n) const;
    // The same result, copied sample by sample.
    void prototypeGetFloatKTrace(int i, int j, int k, T* out, int n) const;

private:
    // Samples from k along axis 2 that the held buffer serves, at least 1 so
    // that a trace always advances, at most n.
    int heldRun(int k, int n) const;
    // The trace loop of both forms; blockCopy allows one copy per
    // contiguous run.
    void copyKTrace(int i, int j, int k, T* out, int n, bool blockCopy) const;
};

// Read-write view of three axes, for T = float.
template <class T, class Traits = BoundsCheckViewTraits>
class ZEL_API Typed3dRwView : public Typed3dRoView<T, Traits>
{
public:
    Typed3dRwView();
    explicit Typed3dRwView(std::unique_ptr<IBufferAccessor> accessor);
    Typed3dRwView(const Typed3dRwView& other);
    Typed3dRwView& operator=(const Typed3dRwView& other);
    ~Typed3dRwView() override;

    bool isWritable() const override;

    void set(const FixedVector<3, int>& x, const T& value) { this->fastSet(x, value); }
    void set(int i, int j, int k, const T& value)
    {
        const int x[3] = {i, j, k};
        this->fastSet(x, value);
    }
};

extern template class Typed3dRoView<float, BoundsCheckViewTraits>;
extern template class Typed3dRwView<float, BoundsCheckViewTraits>;

}

#endif
