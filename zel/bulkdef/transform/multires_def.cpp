/*
 * Gives a factor and a method name value behaviour. Hashing and comparison must both read factor_
 * alone, or two equal definitions could hash differently.
 */
#include "zel/bulkdef/transform/multires_def.h"

#include "zel/foundation/hasher.h"

#include <utility>

namespace Kova::Tirsel::Zel::BulkDef::Transform {

const char* const MultiresDef::Decimation = "Decimation";
const char* const MultiresDef::FirstValid = "FirstValid";
const char* const MultiresDef::BasicAverage = "BasicAverage";

// The name is taken by value and moved into the member, so a temporary string is not copied again.
MultiresDef::MultiresDef(int factor, std::string name) : factor_(factor), name_(std::move(name)) {}

MultiresDef::~MultiresDef() = default;

const MultiresDef* MultiresDef::Cast(const TransformDef* p)
{
    return dynamic_cast<const MultiresDef*>(p);
}

int MultiresDef::getHashCode() const
{
    return Hasher(13)(static_cast<unsigned>(factor_));
}

bool MultiresDef::compare(const TransformDef& o) const
{
    const MultiresDef* other = Cast(&o);
    return other && factor_ == other->factor_;
}

TransformDef* MultiresDef::makeClone() const
{
    return new MultiresDef(factor_, name_);
}

}
