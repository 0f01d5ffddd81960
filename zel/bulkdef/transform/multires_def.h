#ifndef ZEL_BULKDEF_TRANSFORM_MULTIRES_DEF_H
#define ZEL_BULKDEF_TRANSFORM_MULTIRES_DEF_H

#include "zel/bulkdef/transform/unary_trans_def.h"
#include "zel/export.h"

#include <string>

namespace Kova::Tirsel::Zel::BulkDef::Transform {

// One level of a multi-resolution pyramid: a factor and the name of the
// method. The name takes part in neither equality nor hashing; a clone keeps
// it. The library only describes the transform.
class ZEL_API MultiresDef : public UnaryTransDef
{
public:
    // The known method names: "Decimation", "FirstValid", "BasicAverage".
    static const char* const Decimation;
    static const char* const FirstValid;
    static const char* const BasicAverage;

    MultiresDef(int factor, std::string name);
    MultiresDef(const MultiresDef&) = default;
    MultiresDef& operator=(const MultiresDef&) = default;
    ~MultiresDef() override;

    int getFactor() const { return factor_; }
    std::string getName() const { return name_; }

    static const MultiresDef* Cast(const TransformDef* p);

    // Hasher seed 13; the factor.
    int getHashCode() const override;

protected:
    // Equal to a MultiresDef with the same factor, whatever the names.
    bool compare(const TransformDef& o) const override;
    TransformDef* makeClone() const override;

private:
    int factor_;
    std::string name_;
};

}

#endif
