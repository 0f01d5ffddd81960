#include "zel/bulkdef/entity/derived_entity_def.h"

#include "zel/bulkdef/entity/internal/entity_comparison.h"
#include "zel/foundation/exceptions/internal/text_exception.h"
#include "zel/foundation/hasher.h"

#include <stdexcept>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Kova::Tirsel::Zel::BulkDef::Entity {

DerivedEntityDef::DerivedEntityDef(const TransformDef& transform)
    : transform_(transform.clone()),
      inputs_(transform_->numInputs())
{
}

DerivedEntityDef::DerivedEntityDef(const Transform::UnaryTransDef& transform, const EntityDef& input)
    : DerivedEntityDef(static_cast<const TransformDef&>(transform))
{
    setInput(0, input);
}

DerivedEntityDef::~DerivedEntityDef() = default;

const EntityDef& DerivedEntityDef::getInput(unsigned i) const
{
    if (i >= inputs_.size()) throw std::invalid_argument("[DerivedEntityDef::getInput] Index is out of range.");
    if (!inputs_[i]) throw Exceptions::Internal::TextException("[DerivedEntityDef::getInput] Input entity is not set.");
    return *inputs_[i];
}

boost::shared_ptr<const EntityDef> DerivedEntityDef::getInputPtr(unsigned i) const
{
    if (i >= inputs_.size()) throw std::invalid_argument("[DerivedEntityDef::getInputPtr] Index is out of range.");
    return inputs_[i];
}

void DerivedEntityDef::setInput(unsigned i, const EntityDef& input)
{
    if (i >= inputs_.size()) throw std::invalid_argument("[DerivedEntityDef::setInput] Index is out of range.");
    inputs_[i] = input.clone();
}

const DerivedEntityDef* DerivedEntityDef::exactly(const EntityDef* d)
{
    return typeid(*d) == typeid(DerivedEntityDef) ? static_cast<const DerivedEntityDef*>(d) : nullptr;
}

int DerivedEntityDef::getHashCode() const
{
    // A walk in post order over the derived definitions below this one, with
    // a stack of its own. Every other input is asked for its hash code once.
    struct Frame
    {
        const DerivedEntityDef* def;
        std::size_t next;
        Hasher hasher;
    };
    std::unordered_map<const EntityDef*, int> hashed;
    std::vector<Frame> stack;
    stack.push_back(Frame{this, 0, Hasher(static_cast<unsigned int>(transform_->getHashCode()))});
    for (;;) {
        Frame& top = stack.back();
        if (top.next < top.def->inputs_.size()) {
            const EntityDef* input = top.def->inputs_[top.next].get();
            if (input == nullptr) {
                ++top.next;
                continue;
            }
            const auto known = hashed.find(input);
            if (known != hashed.end()) {
                top.hasher(static_cast<unsigned int>(known->second));
                ++top.next;
                continue;
            }
            if (const DerivedEntityDef* derived = exactly(input)) {
                stack.push_back(
                    Frame{derived, 0, Hasher(static_cast<unsigned int>(derived->transform_->getHashCode()))});
                continue;
            }
            const int code = input->getHashCode();
            hashed.emplace(input, code);
            top.hasher(static_cast<unsigned int>(code));
            ++top.next;
            continue;
        }
        const int code = top.hasher;
        const DerivedEntityDef* done = top.def;
        stack.pop_back();
        if (stack.empty()) return code;
        hashed.emplace(done, code);
        stack.back().hasher(static_cast<unsigned int>(code));
        ++stack.back().next;
    }
}

const DerivedEntityDef* DerivedEntityDef::Cast(const EntityDef* p)
{
    return dynamic_cast<const DerivedEntityDef*>(p);
}

bool DerivedEntityDef::sameShape(const DerivedEntityDef& o) const
{
    // Equal transforms have equal slot counts; should they not, the
    // definitions are not equal either.
    return transform_->equals(*o.transform_) && inputs_.size() == o.inputs_.size();
}

bool DerivedEntityDef::compare(const EntityDef& o) const
{
    const DerivedEntityDef* other = Cast(&o);
    if (!other || !sameShape(*other)) return false;

    // A pair of inputs that are both of this very class is compared here,
    // on a stack of its own, instead of through equals: its compare is
    // symmetric, so one pass decides the pair in both directions. Any other
    // pair goes through equals. Both record what they decide in the
    // comparison this test belongs to.
    Internal::EntityComparison::Scope scope;
    Internal::EntityComparison& comparison = scope.comparison();
    struct Frame
    {
        const DerivedEntityDef* a;
        const DerivedEntityDef* b;
        std::size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{this, other, 0});
    for (;;) {
        Frame& top = stack.back();
        bool equal = true;
        bool descended = false;
        while (top.next < top.a->inputs_.size()) {
            const EntityDef* x = top.a->inputs_[top.next].get();
            const EntityDef* y = top.b->inputs_[top.next].get();
            if (x == y) {
                ++top.next;
                continue;
            }
            if (x == nullptr || y == nullptr) {
                equal = false;
                break;
            }
            if (const bool* known = comparison.find(x, y)) {
                if (!*known) {
                    equal = false;
                    break;
                }
                ++top.next;
                continue;
            }
            const DerivedEntityDef* dx = exactly(x);
            const DerivedEntityDef* dy = exactly(y);
            if (dx != nullptr && dy != nullptr) {
                if (!dx->sameShape(*dy)) {
                    comparison.record(x, y, false);
                    equal = false;
                    break;
                }
                descended = true;
                break;
            }
            if (!x->equals(*y)) {
                equal = false;
                break;
            }
            ++top.next;
        }
        if (descended) {
            const Frame child{exactly(top.a->inputs_[top.next].get()), exactly(top.b->inputs_[top.next].get()), 0};
            stack.push_back(child);
            continue;
        }
        // The pair on top is decided. A difference decides the pair below
        // it as well (its slots are compared in order, and this was the
        // first that differs), and so on down. The bottom pair is this
        // definition and o: only this direction of it is decided here, so
        // it is not recorded.
        for (;;) {
            const Frame done = stack.back();
            stack.pop_back();
            if (stack.empty()) return equal;
            comparison.record(done.a, done.b, equal);
            if (equal) {
                ++stack.back().next;
                break;
            }
        }
    }
}

EntityDef* DerivedEntityDef::makeClone() const
{
    return new DerivedEntityDef(*this);
}

}
