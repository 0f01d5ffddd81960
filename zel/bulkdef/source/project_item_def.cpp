/*
 * Identifies an item in a project datastore by four texts and carries a scale and an offset text
 * along with it. Equality and hashing both read just the four identifying texts, and must stay in
 * step so that equal definitions hash equally.
 */
#include "zel/bulkdef/source/project_item_def.h"

#include "zel/foundation/hasher.h"

#include <utility>

namespace Kova::Tirsel::Zel::BulkDef::Source {

const char* const ProjectItemDef::ClassName = "ProjectItemDef";
const char* const ProjectItemDef::HalvernDataStoreType = "Halvern";
const char* const ProjectItemDef::TessalyDataStoreType = "Tessaly";

ProjectItemDef::ProjectItemDef(std::string datastoreType, std::string datastoreId, std::string parentId,
                               std::string itemId)
    : datastoreType_(std::move(datastoreType)),
      datastoreId_(std::move(datastoreId)),
      parentId_(std::move(parentId)),
      itemId_(std::move(itemId)),
      bulkScalar_("1"),
      bulkOffset_("0")
{
}

// The condition of ?: is evaluated before the chosen operand, so empty() sees each text before it
// is moved. A scale "2.5" with an empty offset is stored as "2.5" and "0".
ProjectItemDef::ProjectItemDef(std::string datastoreType, std::string datastoreId, std::string parentId,
                               std::string itemId, std::string bulkScalar, std::string bulkOffset)
    : datastoreType_(std::move(datastoreType)),
      datastoreId_(std::move(datastoreId)),
      parentId_(std::move(parentId)),
      itemId_(std::move(itemId)),
      bulkScalar_(bulkScalar.empty() ? std::string("1") : std::move(bulkScalar)),
      bulkOffset_(bulkOffset.empty() ? std::string("0") : std::move(bulkOffset))
{
}

ProjectItemDef::~ProjectItemDef() = default;

const ProjectItemDef* ProjectItemDef::Cast(const SourceDef* p)
{
    return dynamic_cast<const ProjectItemDef*>(p);
}

int ProjectItemDef::getHashCode() const
{
    return Hasher(11)(itemId_)(parentId_)(datastoreId_)(datastoreType_);
}

bool ProjectItemDef::compare(const SourceDef& o) const
{
    const ProjectItemDef* other = Cast(&o);
    return other && itemId_ == other->itemId_ && parentId_ == other->parentId_ && datastoreId_ == other->datastoreId_ &&
           datastoreType_ == other->datastoreType_;
}

SourceDef* ProjectItemDef::makeClone() const
{
    // Passing the texts through this constructor gives an emptied scale or offset its default
    // again, which the copy constructor would not.
    return new ProjectItemDef(datastoreType_, datastoreId_, parentId_, itemId_, bulkScalar_, bulkOffset_);
}

}
