#include "zel/bulkdef/entity/derived_entity_def.h"

#include "zel/foundation/exceptions/internal/text_exception.h"
#include "zel/foundation/hasher.h"

#include <stdexcept>

namespace Kova { namespace Tirsel { namespace Zel { namespace BulkDef { namespace Entity {

DerivedEntityDef::DerivedEntityDef(const TransformDef& transform)
    : transform_(transform.clone()), inputs_(transform_->numInputs())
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
    if (i >= inputs_.size())
        throw std::invalid_argument("[DerivedEntityDef::getInput] Index is out of range.");
    if (!inputs_[i]) throw Exceptions::Internal::TextException("[DerivedEntityDef::getInput] Input entity is not set.");
    return *inputs_[i];
}

boost::shared_ptr<const EntityDef> DerivedEntityDef::getInputPtr(unsigned i) const
{
    if (i >= inputs_.size())
        throw std::invalid_argument("[DerivedEntityDef::getInputPtr] Index is out of range.");
    return inputs_[i];
}

void DerivedEntityDef::setInput(unsigned i, const EntityDef& input)
{
    if (i >= inputs_.size())
        throw std::invalid_argument("[DerivedEntityDef::setInput] Index is out of range.");
    inputs_[i] = input.clone();
}

int DerivedEntityDef::getHashCode() const
{
    Hasher h(static_cast<unsigned int>(transform_->getHashCode()));
    for (const boost::shared_ptr<const EntityDef>& input : inputs_)
        if (input) h(static_cast<unsigned int>(input->getHashCode()));
    return h;
}

const DerivedEntityDef* DerivedEntityDef::Cast(const EntityDef* p)
{
    return dynamic_cast<const DerivedEntityDef*>(p);
}

bool DerivedEntityDef::compare(const EntityDef& o) const
{
    const DerivedEntityDef* other = Cast(&o);
    if (!other || !transform_->equals(*other->transform_)) return false;
    // Equal transforms have equal slot counts; should they not, the
    // definitions are not equal either.
    if (inputs_.size() != other->inputs_.size()) return false;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        const EntityDef* a = inputs_[i].get();
        const EntityDef* b = other->inputs_[i].get();
        if (a == b) continue;
        if (!a || !b || !a->equals(*b)) return false;
    }
    return true;
}

EntityDef* DerivedEntityDef::makeClone() const
{
    return new DerivedEntityDef(*this);
}

}}}}}
