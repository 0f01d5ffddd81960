#ifndef ZEL_BULKDEF_ENTITY_SOURCE_ENTITY_DEF_H
#define ZEL_BULKDEF_ENTITY_SOURCE_ENTITY_DEF_H

#include "zel/bulkdef/entity_def.h"
#include "zel/bulkdef/source_def.h"
#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef::Entity {

// A bulk entity read from a source. The source is stored as a clone of the
// one given; copies of the definition share it.
class ZEL_API SourceEntityDef : public EntityDef
{
public:
    explicit SourceEntityDef(const SourceDef& source);
    SourceEntityDef(const SourceEntityDef&) = default;
    SourceEntityDef& operator=(const SourceEntityDef&) = default;
    ~SourceEntityDef() override;

    const SourceDef& source() const { return *source_; }
    boost::shared_ptr<const SourceDef> sourcePtr() const { return source_; }
    void setSource(const SourceDef& source);

    // The source's hash code.
    int getHashCode() const override;

    static const SourceEntityDef* Cast(const EntityDef* p);

protected:
    bool compare(const EntityDef& o) const override;

    // Built from this definition's source, so the clone holds a clone of it.
    EntityDef* makeClone() const override;

private:
    boost::shared_ptr<const SourceDef> source_;
};

}

#endif
