/*
 * Describes a bulk file by name and format, and converts formats to and from their names through
 * one static table, s_mapStringValues. Equality and hashing use the same two fields, so equal
 * definitions hash equally.
 */
#include "zel/bulkdef/source/bulk_file_def.h"

#include "zel/foundation/hasher.h"

namespace Kova::Tirsel::Zel::BulkDef::Source {

const char* const BulkFileDef::ClassName = "BulkFileDef";

BulkFileDef::BulkFileDef(const std::string& fileName, FileFormat fileFormat)
    : fileName_(fileName),
      fileFormat_(fileFormat)
{
}

BulkFileDef::~BulkFileDef() = default;

const std::string& BulkFileDef::getFileFormatString(FileFormat fileFormat)
{
    // Built on the first call, whatever its argument.
    static const std::string undefined("FILEFORMAT_UNDEFINED");
    // The table is keyed by name, so finding a value takes a linear scan; the reference returned
    // for a match points into the table.
    for (const auto& entry : s_mapStringValues)
        if (entry.second == fileFormat) return entry.first;
    return undefined;
}

BulkFileDef::FileFormat BulkFileDef::getFileFormat(const std::string& name)
{
    // Uses find because operator[] would add an entry for each unknown name.
    const auto found = s_mapStringValues.find(name);
    return found == s_mapStringValues.end() ? FILEFORMAT_UNKNOWN : found->second;
}

void BulkFileDef::setFileFormat(const std::string& name)
{
    fileFormat_ = getFileFormat(name);
}

const BulkFileDef* BulkFileDef::Cast(const SourceDef* p)
{
    return dynamic_cast<const BulkFileDef*>(p);
}

int BulkFileDef::getHashCode() const
{
    return Hasher(17)(fileName_)(static_cast<unsigned>(fileFormat_));
}

bool BulkFileDef::compare(const SourceDef& o) const
{
    const BulkFileDef* other = Cast(&o);
    return other && fileName_ == other->fileName_ && fileFormat_ == other->fileFormat_;
}

SourceDef* BulkFileDef::makeClone() const
{
    return new BulkFileDef(fileName_, fileFormat_);
}

}
