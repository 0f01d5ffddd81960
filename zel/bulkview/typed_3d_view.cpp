/*
 * Implements the three-axis views, whose special part is copying a trace along axis 2. copyKTrace
 * fetches a buffer through get, asks heldRun how many samples of the trace that box serves, copies
 * them and repeats from the first index past them. The two public trace calls differ in whether a
 * contiguous run may go through memcpy.
 */
#include "zel/bulkview/typed_3d_view.h"

#include <algorithm>
#include <cstring>

namespace Kova::Tirsel::Zel::BulkView {

template <class T, class Traits>
Typed3dRoView<T, Traits>::Typed3dRoView() = default;

template <class T, class Traits>
Typed3dRoView<T, Traits>::Typed3dRoView(std::unique_ptr<IBufferAccessor> accessor)
{
    this->init(std::move(accessor));
}

template <class T, class Traits>
Typed3dRoView<T, Traits>::Typed3dRoView(const Typed3dRoView& other)
{
    *this = other;
}

template <class T, class Traits>
Typed3dRoView<T, Traits>& Typed3dRoView<T, Traits>::operator=(const Typed3dRoView& other)
{
    TypedViewBase<3, T, Traits>::operator=(other);
    return *this;
}

template <class T, class Traits>
Typed3dRoView<T, Traits>::~Typed3dRoView() = default;

template <class T, class Traits>
bool Typed3dRoView<T, Traits>::isWritable() const
{
    return false;
}

template <class T, class Traits>
int Typed3dRoView<T, Traits>::heldRun(int k, int n) const
{
    // A box without data that does not reach k (a null buffer may have any
    // box) still yields the one null value that get returned.
    const long long run = this->heldEnd(2) - k;
    // With the box [0, 4) held, k = 2 and n = 5 give a run of 2; in the next box [4, 8), k = 4 and
    // n = 3 give 3. Taking the minimum with n before the cast keeps the result within int.
    return static_cast<int>(std::max(1LL, std::min<long long>(run, n)));
}

template <class T, class Traits>
void Typed3dRoView<T, Traits>::copyKTrace(int i, int j, int k, T* out, int n, bool blockCopy) const
{
    while (n > 0) {
        // Must come first: get may fetch another buffer, and the run and stride below describe the
        // one held after it.
        const T* p = &get(i, j, k);
        const int chunk = heldRun(k, n);
        const std::ptrdiff_t stride = this->heldStride(2);
        if (blockCopy && stride == 1) {
            std::memcpy(out, p, static_cast<std::size_t>(chunk) * sizeof(T));
        } else {
            // A box without data has stride 0, so its single null value is repeated chunk times.
            for (int c = 0; c < chunk; ++c) out[c] = p[c * stride];
        }
        // If the next get throws, the samples copied so far stay in out.
        k += chunk;
        n -= chunk;
        out += chunk;
    }
}

template <class T, class Traits>
void Typed3dRoView<T, Traits>::prototypeGetKTrace(int i, int j, int k, T* out, int n) const
{
    copyKTrace(i, j, k, out, n, true);
}

template <class T, class Traits>
void Typed3dRoView<T, Traits>::prototypeGetFloatKTrace(int i, int j, int k, T* out, int n) const
{
    copyKTrace(i, j, k, out, n, false);
}

template <class T, class Traits>
Typed3dRwView<T, Traits>::Typed3dRwView() = default;

template <class T, class Traits>
Typed3dRwView<T, Traits>::Typed3dRwView(std::unique_ptr<IBufferAccessor> accessor)
    : Typed3dRoView<T, Traits>(std::move(accessor))
{
}

template <class T, class Traits>
Typed3dRwView<T, Traits>::Typed3dRwView(const Typed3dRwView& other) : Typed3dRoView<T, Traits>()
{
    *this = other;
}

template <class T, class Traits>
Typed3dRwView<T, Traits>& Typed3dRwView<T, Traits>::operator=(const Typed3dRwView& other)
{
    Typed3dRoView<T, Traits>::operator=(other);
    return *this;
}

template <class T, class Traits>
Typed3dRwView<T, Traits>::~Typed3dRwView() = default;

template <class T, class Traits>
bool Typed3dRwView<T, Traits>::isWritable() const
{
    return true;
}

// Float alone, as the base is instantiated for three axes with no other type.
template class Typed3dRoView<float, BoundsCheckViewTraits>;
template class Typed3dRwView<float, BoundsCheckViewTraits>;

}
