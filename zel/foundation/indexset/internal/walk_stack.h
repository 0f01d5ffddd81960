#ifndef ZEL_FOUNDATION_INDEXSET_INTERNAL_WALK_STACK_H
#define ZEL_FOUNDATION_INDEXSET_INTERNAL_WALK_STACK_H

#include <cstddef>
#include <vector>

namespace Kova::Tirsel::Zel::Internal {

// Stack of the walks over a tree, in place of recursion: the first Inline
// entries live in the object itself, every deeper one goes to a vector that
// grows as needed. Shallow walks therefore allocate nothing, and a walk of
// any depth uses no call stack.
template <typename T, std::size_t Inline = 48>
class WalkStack
{
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void push(const T& v)
    {
        if (size_ < Inline) {
            inline_[size_] = v;
        } else {
            // A walk that outgrows the inline entries follows a chain of
            // nodes, which the placement rules make hundreds of levels long:
            // the spill starts with room for many entries rather than
            // doubling up from one, moving every entry each time.
            if (spill_.capacity() == 0) spill_.reserve(8 * Inline);
            spill_.push_back(v);
        }
        ++size_;
    }

    T& top() { return size_ <= Inline ? inline_[size_ - 1] : spill_.back(); }

    void pop()
    {
        if (size_ > Inline) spill_.pop_back();
        --size_;
    }

private:
    T inline_[Inline];
    std::vector<T> spill_;
    std::size_t size_ = 0;
};

}

#endif
