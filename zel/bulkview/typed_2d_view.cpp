/*
 * Defines the constructors, assignments and isWritable of the two-axis views and instantiates them
 * for three sample types. Both copy constructors start from an empty view and leave the work to
 * assignment, which runs down to the common base; there the old buffer is let go, the accessor
 * chain taken over and the size read again.
 */
#include "zel/bulkview/typed_2d_view.h"

namespace Kova::Tirsel::Zel::BulkView {

template <class T, class Traits>
Typed2dRoView<T, Traits>::Typed2dRoView() = default;

template <class T, class Traits>
Typed2dRoView<T, Traits>::Typed2dRoView(std::unique_ptr<IBufferAccessor> accessor)
{
    this->init(std::move(accessor));
}

template <class T, class Traits>
Typed2dRoView<T, Traits>::Typed2dRoView(const Typed2dRoView& other)
{
    *this = other;
}

template <class T, class Traits>
Typed2dRoView<T, Traits>& Typed2dRoView<T, Traits>::operator=(const Typed2dRoView& other)
{
    // The base skips self-assignment, so no test is needed here.
    TypedViewBase<2, T, Traits>::operator=(other);
    return *this;
}

template <class T, class Traits>
Typed2dRoView<T, Traits>::~Typed2dRoView() = default;

template <class T, class Traits>
bool Typed2dRoView<T, Traits>::isWritable() const
{
    return false;
}

template <class T, class Traits>
Typed2dRwView<T, Traits>::Typed2dRwView() = default;

template <class T, class Traits>
Typed2dRwView<T, Traits>::Typed2dRwView(std::unique_ptr<IBufferAccessor> accessor)
    : Typed2dRoView<T, Traits>(std::move(accessor))
{
}

// Names the base's default constructor on purpose: its copy constructor would copy the chain once
// before the assignment copies it again.
template <class T, class Traits>
Typed2dRwView<T, Traits>::Typed2dRwView(const Typed2dRwView& other) : Typed2dRoView<T, Traits>()
{
    *this = other;
}

template <class T, class Traits>
Typed2dRwView<T, Traits>& Typed2dRwView<T, Traits>::operator=(const Typed2dRwView& other)
{
    Typed2dRoView<T, Traits>::operator=(other);
    return *this;
}

template <class T, class Traits>
Typed2dRwView<T, Traits>::~Typed2dRwView() = default;

template <class T, class Traits>
bool Typed2dRwView<T, Traits>::isWritable() const
{
    return true;
}

// This list must match the extern declarations in the header, and TypedViewBase<2, T> must be
// instantiated for the same types.
template class Typed2dRoView<float, BoundsCheckViewTraits>;
template class Typed2dRoView<unsigned char, BoundsCheckViewTraits>;
template class Typed2dRoView<char, BoundsCheckViewTraits>;
template class Typed2dRwView<float, BoundsCheckViewTraits>;
template class Typed2dRwView<unsigned char, BoundsCheckViewTraits>;
template class Typed2dRwView<char, BoundsCheckViewTraits>;

}
