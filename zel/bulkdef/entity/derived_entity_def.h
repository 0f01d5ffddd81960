#ifndef ZEL_BULKDEF_ENTITY_DERIVED_ENTITY_DEF_H
#define ZEL_BULKDEF_ENTITY_DERIVED_ENTITY_DEF_H

#include "zel/bulkdef/entity_def.h"
#include "zel/bulkdef/transform/unary_trans_def.h"
#include "zel/bulkdef/transform_def.h"
#include "zel/export.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace Kova::Tirsel::Zel::BulkDef::Entity {

// A bulk entity derived by a transform from input entities. The number of
// input slots is the transform's numInputs(); a slot stays empty until
// setInput fills it. The transform and the inputs are stored as clones of the
// ones given; copies of the definition share them.
class ZEL_API DerivedEntityDef : public EntityDef
{
public:
    explicit DerivedEntityDef(const TransformDef& transform);
    DerivedEntityDef(const Transform::UnaryTransDef& transform, const EntityDef& input);
    DerivedEntityDef(const DerivedEntityDef&) = default;
    DerivedEntityDef& operator=(const DerivedEntityDef&) = default;
    ~DerivedEntityDef() override;

    const TransformDef& transform() const { return *transform_; }
    boost::shared_ptr<const TransformDef> transformPtr() const { return transform_; }

    unsigned numInputs() const { return static_cast<unsigned>(inputs_.size()); }

    // Throws std::invalid_argument for a slot past the end, and a
    // std::exception when the slot is empty.
    const EntityDef& getInput(unsigned i) const;

    // Empty for an empty slot; throws std::invalid_argument for a slot past
    // the end.
    boost::shared_ptr<const EntityDef> getInputPtr(unsigned i) const;

    // Throws std::invalid_argument for a slot past the end.
    void setInput(unsigned i, const EntityDef& input);

    // A Hasher seeded with the transform's hash code, fed the hash code of
    // every set input in slot order. Each input shared by several slots or
    // definitions is hashed once, and no walk recurses along a chain of
    // inputs.
    int getHashCode() const override;

    static const DerivedEntityDef* Cast(const EntityDef* p);

protected:
    // Equal transforms and, slot by slot, inputs that are the same object,
    // both empty or equal. Pairs of inputs are decided once within one
    // equality test, without recursion along chains of derived definitions.
    bool compare(const EntityDef& o) const override;

    // A copy sharing the transform and the inputs.
    EntityDef* makeClone() const override;

private:
    // Whether d is of this very class, so that its compare and getHashCode
    // are the ones here and the walks may step into it.
    static const DerivedEntityDef* exactly(const EntityDef* d);
    // The part of compare that needs no inputs: equal transforms and slot
    // counts.
    bool sameShape(const DerivedEntityDef& o) const;

    boost::shared_ptr<const TransformDef> transform_;
    std::vector<boost::shared_ptr<const EntityDef>> inputs_;
};

}

#endif
