#ifndef ZEL_BULKDEF_SOURCE_BULK_FILE_DEF_H
#define ZEL_BULKDEF_SOURCE_BULK_FILE_DEF_H

#include "zel/bulkdef/source_def.h"
#include "zel/export.h"

#include <map>
#include <string>

namespace Kova::Tirsel::Zel::BulkDef::Source {

// A bulk file named by its path, with its file format. The name is only
// stored: the library never opens the file nor checks it on the file system.
class ZEL_API BulkFileDef : public SourceDef
{
public:
    // The file formats; values group by family, and the gaps have no name.
    enum FileFormat : int
    {
        FILEFORMAT_UNKNOWN = 0,
        FILEFORMAT_OTHER = 1,
        FILEFORMAT_RUBA = 10,
        FILEFORMAT_SEGY = 11,
        FILEFORMAT_QLX = 12,
        FILEFORMAT_QMW = 13,
        FILEFORMAT_DOV = 14,
        FILEFORMAT_VARNA_KRF = 20,
        FILEFORMAT_VARNA_KRP = 21,
        FILEFORMAT_BRUNE_WLATT = 30,
        FILEFORMAT_UJN_VOL = 40,
        FILEFORMAT_UJN_KTS = 41
    };

    // "BulkFileDef".
    static const char* const ClassName;

    BulkFileDef(const std::string& fileName, FileFormat fileFormat);
    BulkFileDef(const BulkFileDef&) = default;
    BulkFileDef& operator=(const BulkFileDef&) = default;
    ~BulkFileDef() override;

    std::string& fileName() { return fileName_; }
    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& fileName) { fileName_ = fileName; }

    FileFormat& fileFormat() { return fileFormat_; }
    FileFormat fileFormat() const { return fileFormat_; }

    // The name of a format; one shared "FILEFORMAT_UNDEFINED" for a value
    // without a name.
    static const std::string& getFileFormatString(FileFormat fileFormat);

    // The format of a name (exact, case-sensitive); FILEFORMAT_UNKNOWN for a
    // name that is not in the table.
    static FileFormat getFileFormat(const std::string& name);

    static const BulkFileDef* Cast(const SourceDef* p);

    // Hasher seed 17; the characters of the file name, then the format.
    int getHashCode() const override;

protected:
    // Equal to a BulkFileDef with the same file name (exact) and format.
    bool compare(const SourceDef& o) const override;
    SourceDef* makeClone() const override;

private:
    void setFileFormat(const std::string& name);

    // The twelve names and their formats; built at load, never changed.
    static std::map<std::string, FileFormat> s_mapStringValues;

    std::string fileName_;
    FileFormat fileFormat_;
};

}

#endif
