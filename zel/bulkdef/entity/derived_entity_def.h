#ifndef ZEL_BULKDEF_ENTITY_DERIVED_ENTITY_DEF_H
#define ZEL_BULKDEF_ENTITY_DERIVED_ENTITY_DEF_H

#include "zel/bulkdef/entity_def.h"
#include "zel/bulkdef/transform/unary_trans_def.h"
#include "zel/bulkdef/transform_def.h"
#include "zel/export.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace Kova { namespace Tirsel { namespace Zel { namespace BulkDef { namespace Entity {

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
    // every set input in slot order.
    int getHashCode() const override;

    static const DerivedEntityDef* Cast(const EntityDef* p);

protected:
    bool compare(const EntityDef& o) const override;

    // A copy sharing the transform and the inputs.
    EntityDef* makeClone() const override;

private:
    boost::shared_ptr<const TransformDef> transform_;
    std::vector<boost::shared_ptr<const EntityDef>> inputs_;
};

}}}}}

#endif
