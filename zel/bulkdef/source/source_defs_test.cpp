/*
 * Pins the behaviour of the two source definitions: the format name table, stored fields, default
 * texts, hash codes, equality and casts. The expected hash codes are literal numbers, so a change
 * to the seed, the field order or the character handling shows up as a failure. Equality is
 * checked by groups that mix both classes with a fake source.
 */
#include "zel/bulkdef/source/bulk_file_def.h"
#include "zel/bulkdef/source/project_item_def.h"

#include "support/equality_groups.h"
#include "support/fake_defs.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using Source::BulkFileDef;
using Source::ProjectItemDef;

namespace {

// Looked up while the test program's globals are built: the name table is
// filled before any global of default priority, whatever the link order.
const BulkFileDef::FileFormat segyAtLoad = BulkFileDef::getFileFormat("FILEFORMAT_SEGY");

// The name has 6 + 300 + 11 = 317 characters and serves as the long input of both hash tests.
const std::string longName = "/data/" + std::string(300, 'x') + "/volume.dat";

struct NamedFormat
{
    const char* name;
    int value;
};

// The values are written as plain numbers rather than enumerators, so renumbering an enumerator
// fails the test.
const NamedFormat formats[] = {
    {"FILEFORMAT_UNKNOWN", 0},      {"FILEFORMAT_OTHER", 1},      {"FILEFORMAT_RUBA", 10},
    {"FILEFORMAT_SEGY", 11},        {"FILEFORMAT_QLX", 12},       {"FILEFORMAT_QMW", 13},
    {"FILEFORMAT_DOV", 14},         {"FILEFORMAT_VARNA_KRF", 20}, {"FILEFORMAT_VARNA_KRP", 21},
    {"FILEFORMAT_BRUNE_WLATT", 30}, {"FILEFORMAT_UJN_VOL", 40},   {"FILEFORMAT_UJN_KTS", 41},
};

TEST(BulkFileDefNames, EveryNameMapsToItsValueAndBack)
{
    for (const NamedFormat& f : formats) {
        EXPECT_EQ(BulkFileDef::getFileFormat(f.name), f.value) << f.name;
        EXPECT_EQ(BulkFileDef::getFileFormatString(static_cast<BulkFileDef::FileFormat>(f.value)), f.name);
    }
    EXPECT_EQ(segyAtLoad, BulkFileDef::FILEFORMAT_SEGY);
}

TEST(BulkFileDefNames, UnknownNamesGiveUnknownAndUnknownValuesOneUndefinedText)
{
    // Each text misses the table in a different way: lower case, empty, a trailing space, the text
    // returned for unnamed values, and a missing prefix.
    for (const char* name : {"fileformat_segy", "", "FILEFORMAT_SEGY ", "FILEFORMAT_UNDEFINED", "SEGY"})
        EXPECT_EQ(BulkFileDef::getFileFormat(name), BulkFileDef::FILEFORMAT_UNKNOWN) << '"' << name << '"';

    const std::string& undefined = BulkFileDef::getFileFormatString(static_cast<BulkFileDef::FileFormat>(2));
    EXPECT_EQ(undefined, "FILEFORMAT_UNDEFINED");
    // Compares addresses, not text, since callers get a reference to one shared string. The values
    // lie in gaps of the numbering, such as 2 between 1 and 10, or outside it, such as -1.
    for (int value : {2, 9, 15, 42, -1, 1000000})
        EXPECT_EQ(&BulkFileDef::getFileFormatString(static_cast<BulkFileDef::FileFormat>(value)), &undefined) << value;
}

TEST(BulkFileDef, HashCodes)
{
    struct Case
    {
        std::string name;
        BulkFileDef::FileFormat format;
        int hash;
    };
    // Rows three and four each change one part of row two, first the format and then a letter's
    // case, and the hash differs each time. The last row holds bytes above 0x7f, whose value
    // depends on whether char is signed, so it fixes how they enter the hash.
    const std::vector<Case> cases = {
        {"", BulkFileDef::FILEFORMAT_UNKNOWN, -2119232178},
        {"a.sgy", BulkFileDef::FILEFORMAT_SEGY, -956275549},
        {"a.sgy", BulkFileDef::FILEFORMAT_QLX, 1698160220},
        {"A.sgy", BulkFileDef::FILEFORMAT_SEGY, 419090307},
        {longName, BulkFileDef::FILEFORMAT_UJN_KTS, -1937579155},
        {"caf\xe9/\xff\x80.sgy", BulkFileDef::FILEFORMAT_VARNA_KRF, 1502173688},
    };
    for (const Case& c : cases) {
        const BulkFileDef def(c.name, c.format);
        EXPECT_EQ(def.getHashCode(), c.hash) << c.name.size() << " characters, format " << c.format;
        EXPECT_EQ(def.clone()->getHashCode(), c.hash);
    }
}

TEST(BulkFileDef, FieldsAreStoredAsGiven)
{
    // The name is only stored: no file of that name needs to exist.
    BulkFileDef def("/no/such/dir/../file.SEGY", BulkFileDef::FILEFORMAT_SEGY);
    // The "../" stays in the name, since the path is not normalized.
    EXPECT_EQ(def.fileName(), "/no/such/dir/../file.SEGY");
    def.setFileName("b");
    def.fileFormat() = BulkFileDef::FILEFORMAT_DOV;
    const BulkFileDef& view = def;
    EXPECT_EQ(view.fileName(), "b");
    EXPECT_EQ(view.fileFormat(), BulkFileDef::FILEFORMAT_DOV);
    EXPECT_STREQ(BulkFileDef::ClassName, "BulkFileDef");
}

TEST(ProjectItemDef, HashCodes)
{
    struct Case
    {
        ProjectItemDef def;
        int hash;
    };
    // The second row adds a scale and an offset and keeps the first row's hash, as neither is
    // hashed. Four empty texts feed no characters, so the result is the seed 11 itself.
    const std::vector<Case> cases = {
        {ProjectItemDef("Halvern", "ds1", "p1", "i1"), -1280132470},
        {ProjectItemDef("Halvern", "ds1", "p1", "i1", "2.5", "-7"), -1280132470},
        {ProjectItemDef("", "", "", ""), 11},
        {ProjectItemDef("Tessaly", "st\xf6re", "\xff\xfe", longName), -2119175389},
    };
    // Printing ten characters at most keeps the 317-character item id out of the failure message.
    for (const Case& c : cases) EXPECT_EQ(c.def.getHashCode(), c.hash) << c.def.itemId().substr(0, 10);
}

TEST(ProjectItemDef, ScaleAndOffsetTextsDefaultAndTakeNoPartInEquality)
{
    const ProjectItemDef four("Halvern", "ds", "p", "i");
    EXPECT_EQ(four.bulkScalar(), "1");
    EXPECT_EQ(four.bulkOffset(), "0");
    const ProjectItemDef emptyTexts("Halvern", "ds", "p", "i", "", "");
    EXPECT_EQ(emptyTexts.bulkScalar(), "1");
    EXPECT_EQ(emptyTexts.bulkOffset(), "0");
    ProjectItemDef texts("Halvern", "ds", "p", "i", "0.001", "12");
    EXPECT_EQ(texts.bulkScalar(), "0.001");
    EXPECT_EQ(texts.bulkOffset(), "12");
    // The scales "0.001" and "1" differ here, as do the offsets "12" and "0", yet the definitions
    // must be equal.
    EXPECT_TRUE(texts.equals(four));
    EXPECT_EQ(texts.getHashCode(), four.getHashCode());

    // A field emptied through its accessor comes back as the default in a
    // clone, which goes through the six-text constructor.
    texts.bulkScalar().clear();
    const boost::shared_ptr<SourceDef> clone = texts.clone();
    const ProjectItemDef* copy = ProjectItemDef::Cast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->bulkScalar(), "1");
    EXPECT_EQ(copy->bulkOffset(), "12");

    EXPECT_STREQ(ProjectItemDef::ClassName, "ProjectItemDef");
    EXPECT_STREQ(ProjectItemDef::HalvernDataStoreType, "Halvern");
    EXPECT_STREQ(ProjectItemDef::TessalyDataStoreType, "Tessaly");
}

TEST(SourceDefProtocol, NeitherKindHasAText)
{
    const BulkFileDef file("a", BulkFileDef::FILEFORMAT_SEGY);
    const ProjectItemDef item("Halvern", "d", "p", "i");
    // The casts give both pointers one type, without which the braced list has no element type to
    // deduce.
    for (const SourceDef* def : {static_cast<const SourceDef*>(&file), static_cast<const SourceDef*>(&item)}) {
        try {
            def->toString();
            // ADD_FAILURE does not leave the test, so the other definition is still checked.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "[SourceDef::toString] Default implementation not supported.");
        }
    }
}

// Sources of every kind; entries of one group are equal, all others differ,
// in both directions, and equal ones hash equally.
TEST(SourceDefProtocol, EqualityAcrossKindsAndHashing)
{
    using Ptr = boost::shared_ptr<const SourceDef>;
    // Groups 5 and 7 swap the parent id and the item id, "p" and "a", so equality must compare
    // field by field. The two entries of group 5 differ in scale and offset alone.
    const std::vector<Testing::GroupedDef<SourceDef>> defs = {
        {Ptr(new BulkFileDef("a", BulkFileDef::FILEFORMAT_SEGY)), 1},
        {BulkFileDef("a", BulkFileDef::FILEFORMAT_SEGY).clone(), 1},
        {Ptr(new BulkFileDef("a", BulkFileDef::FILEFORMAT_QLX)), 2},
        {Ptr(new BulkFileDef("A", BulkFileDef::FILEFORMAT_SEGY)), 3},
        {Ptr(new BulkFileDef("", BulkFileDef::FILEFORMAT_UNKNOWN)), 4},
        {Ptr(new ProjectItemDef("Halvern", "d", "p", "a")), 5},
        {Ptr(new ProjectItemDef("Halvern", "d", "p", "a", "3", "4")), 5},
        {Ptr(new ProjectItemDef("Tessaly", "d", "p", "a")), 6},
        {Ptr(new ProjectItemDef("Halvern", "d", "a", "p")), 7},
        {Ptr(new ProjectItemDef("", "", "", "")), 8},
        {Ptr(new Testing::FakeSource("a")), 9},
    };
    Testing::expectEqualityGroups(defs);
    // Index 5 is the first project item and index 0 the first file definition, so these lines
    // depend on the order of the rows.
    EXPECT_EQ(BulkFileDef::Cast(defs[5].def.get()), nullptr);
    EXPECT_EQ(ProjectItemDef::Cast(defs[0].def.get()), nullptr);
    EXPECT_EQ(BulkFileDef::Cast(nullptr), nullptr);
}

}
