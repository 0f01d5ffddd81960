#include "zel/bulkdef/source/bulk_file_def.h"

#include "zel/foundation/hasher.h"

namespace Kova::Tirsel::Zel::BulkDef::Source {

// ---------------------------------------------------------------------------
// Load-time global: the file-format name table.
//
// It is the first of the library's load-time globals: it is built before any
// other global of the library is constructed (the init priority puts it ahead
// of every object of default priority, whatever the link order), so a
// load-time global that looks a name up finds the table filled. The pairs go
// in in value order. Its destruction runs at unload.
__attribute__((init_priority(101))) std::map<std::string, BulkFileDef::FileFormat> BulkFileDef::s_mapStringValues = {
    {"FILEFORMAT_UNKNOWN", FILEFORMAT_UNKNOWN},
    {"FILEFORMAT_OTHER", FILEFORMAT_OTHER},
    {"FILEFORMAT_RUBA", FILEFORMAT_RUBA},
    {"FILEFORMAT_SEGY", FILEFORMAT_SEGY},
    {"FILEFORMAT_QLX", FILEFORMAT_QLX},
    {"FILEFORMAT_QMW", FILEFORMAT_QMW},
    {"FILEFORMAT_DOV", FILEFORMAT_DOV},
    {"FILEFORMAT_VARNA_KRF", FILEFORMAT_VARNA_KRF},
    {"FILEFORMAT_VARNA_KRP", FILEFORMAT_VARNA_KRP},
    {"FILEFORMAT_BRUNE_WLATT", FILEFORMAT_BRUNE_WLATT},
    {"FILEFORMAT_UJN_VOL", FILEFORMAT_UJN_VOL},
    {"FILEFORMAT_UJN_KTS", FILEFORMAT_UJN_KTS},
};
// ---------------------------------------------------------------------------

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
    for (const auto& entry : s_mapStringValues)
        if (entry.second == fileFormat) return entry.first;
    return undefined;
}

BulkFileDef::FileFormat BulkFileDef::getFileFormat(const std::string& name)
{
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
