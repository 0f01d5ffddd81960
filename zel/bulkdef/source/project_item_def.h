#ifndef ZEL_BULKDEF_SOURCE_PROJECT_ITEM_DEF_H
#define ZEL_BULKDEF_SOURCE_PROJECT_ITEM_DEF_H

#include "zel/bulkdef/source_def.h"
#include "zel/export.h"

#include <string>

namespace Kova::Tirsel::Zel::BulkDef::Source {

// An item in a project datastore, named by datastore type, datastore id,
// parent id and item id. Two further texts carry the scale and the offset of
// the item's values; the library never parses them, and they take part in
// neither equality nor hashing. The library contacts no datastore.
class ZEL_API ProjectItemDef : public SourceDef
{
public:
    // "ProjectItemDef".
    static const char* const ClassName;
    // The known values of datastoreType: "Halvern" and "Tessaly".
    static const char* const HalvernDataStoreType;
    static const char* const TessalyDataStoreType;

    // The four names as given, scale "1" and offset "0".
    ProjectItemDef(std::string datastoreType, std::string datastoreId, std::string parentId, std::string itemId);
    // The six texts as given, except that an empty scale becomes "1" and an
    // empty offset "0".
    ProjectItemDef(std::string datastoreType, std::string datastoreId, std::string parentId, std::string itemId,
                   std::string bulkScalar, std::string bulkOffset);
    ProjectItemDef(const ProjectItemDef&) = default;
    ProjectItemDef& operator=(const ProjectItemDef&) = default;
    ~ProjectItemDef() override;

    const std::string& datastoreType() const { return datastoreType_; }
    std::string& datastoreType() { return datastoreType_; }
    const std::string& datastoreId() const { return datastoreId_; }
    std::string& datastoreId() { return datastoreId_; }
    const std::string& parentId() const { return parentId_; }
    std::string& parentId() { return parentId_; }
    const std::string& itemId() const { return itemId_; }
    std::string& itemId() { return itemId_; }
    const std::string& bulkScalar() const { return bulkScalar_; }
    std::string& bulkScalar() { return bulkScalar_; }
    const std::string& bulkOffset() const { return bulkOffset_; }
    std::string& bulkOffset() { return bulkOffset_; }

    static const ProjectItemDef* Cast(const SourceDef* p);

    // Hasher seed 11; the characters of itemId, parentId, datastoreId and
    // datastoreType.
    int getHashCode() const override;

protected:
    // Equal to a ProjectItemDef with the same item id, parent id, datastore
    // id and datastore type.
    bool compare(const SourceDef& o) const override;
    SourceDef* makeClone() const override;

private:
    std::string datastoreType_;
    std::string datastoreId_;
    std::string parentId_;
    std::string itemId_;
    std::string bulkScalar_;
    std::string bulkOffset_;
};

}

#endif
