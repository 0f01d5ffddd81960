#ifndef ZEL_TESTS_SUPPORT_FAKE_DEFS_H
#define ZEL_TESTS_SUPPORT_FAKE_DEFS_H

#include "zel/bulkdef/source_def.h"
#include "zel/bulkdef/transform/unary_trans_def.h"
#include "zel/bulkdef/transform_def.h"
#include "zel/foundation/hasher.h"

#include <string>

// Minimal source and transform definitions for tests of the families that
// hold them: a name decides equality and hash.
namespace Kova::Tirsel::Zel::Testing {

class FakeSource : public Kova::Tirsel::Zel::BulkDef::SourceDef
{
public:
    explicit FakeSource(std::string name) : name_(std::move(name)) {}

    int getHashCode() const override { return Kova::Tirsel::Zel::Hasher(3)(name_); }

protected:
    bool compare(const SourceDef& o) const override
    {
        // The pointer form of the cast gives null for an unrelated class, which then compares
        // unequal instead of throwing.
        const FakeSource* other = dynamic_cast<const FakeSource*>(&o);
        return other && other->name_ == name_;
    }
    SourceDef* makeClone() const override { return new FakeSource(*this); }

private:
    std::string name_;
};

// A subclass that compares like its base in one direction only.
class FakeSubSource : public FakeSource
{
public:
    using FakeSource::FakeSource;

protected:
    bool compare(const SourceDef& o) const override
    {
        // With equal names, FakeSource::compare accepts a FakeSubSource, but this cast rejects a
        // plain FakeSource.
        return dynamic_cast<const FakeSubSource*>(&o) && FakeSource::compare(o);
    }
    // Without this override a clone would be a plain FakeSource and lose the one-way comparison.
    SourceDef* makeClone() const override { return new FakeSubSource(*this); }
};

// A transform with a chosen number of inputs.
class FakeTransform : public Kova::Tirsel::Zel::BulkDef::TransformDef
{
public:
    FakeTransform(std::string name, unsigned inputs) : name_(std::move(name)), inputs_(inputs) {}

    unsigned numInputs() const override { return inputs_; }
    unsigned numOutputs() const override { return 1; }
    int getHashCode() const override { return Kova::Tirsel::Zel::Hasher(7)(name_)(inputs_); }

protected:
    bool compare(const TransformDef& o) const override
    {
        const FakeTransform* other = dynamic_cast<const FakeTransform*>(&o);
        // The input count matters too: "t" with 1 input differs from "t" with 2.
        return other && other->name_ == name_ && other->inputs_ == inputs_;
    }
    TransformDef* makeClone() const override { return new FakeTransform(*this); }

private:
    std::string name_;
    unsigned inputs_;
};

class FakeUnaryTransform : public Kova::Tirsel::Zel::BulkDef::Transform::UnaryTransDef
{
public:
    explicit FakeUnaryTransform(int factor) : factor_(factor) {}

    // The conversion keeps negative factors distinct from positive ones.
    int getHashCode() const override { return Kova::Tirsel::Zel::Hasher(9)(static_cast<unsigned>(factor_)); }

protected:
    bool compare(const TransformDef& o) const override
    {
        const FakeUnaryTransform* other = dynamic_cast<const FakeUnaryTransform*>(&o);
        return other && other->factor_ == factor_;
    }
    TransformDef* makeClone() const override { return new FakeUnaryTransform(*this); }

private:
    int factor_;
};

}

#endif
