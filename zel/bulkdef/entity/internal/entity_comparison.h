#ifndef ZEL_BULKDEF_ENTITY_INTERNAL_ENTITY_COMPARISON_H
#define ZEL_BULKDEF_ENTITY_INTERNAL_ENTITY_COMPARISON_H

#include "zel/bulkdef/entity_def.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace Kova::Tirsel::Zel::BulkDef::Entity::Internal {

// The pairs of entity definitions whose equality one comparison has decided,
// so that it decides each pair once however often shared inputs meet again.
// Definitions do not change while they are compared, and equality is
// symmetric (equals asks compare in both directions), so a pair is kept in
// either order.
//
// One comparison is active per thread at a time: the outermost equality test
// opens it (Scope) and every test nested in it, also from a host's compare,
// records into it.
class EntityComparison
{
public:
    class Scope;

    // The decided equality of a and b, or null when the pair is new.
    const bool* find(const EntityDef* a, const EntityDef* b) const;
    void record(const EntityDef* a, const EntityDef* b, bool equal);

private:
    struct Pair
    {
        std::uintptr_t low, high;
        bool operator==(const Pair& o) const { return low == o.low && high == o.high; }
    };
    struct PairHash
    {
        std::size_t operator()(const Pair& p) const { return std::hash<std::uintptr_t>()(p.low * 31 + p.high); }
    };
    static Pair key(const EntityDef* a, const EntityDef* b);

    std::unordered_map<Pair, bool, PairHash> decided_;
};

// Makes a comparison active on this thread for its lifetime, unless one
// already is.
class EntityComparison::Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    EntityComparison& comparison() const { return *active_; }

private:
    std::optional<EntityComparison> owned_;
    EntityComparison* active_;
};

// Deletes a definition that a shared pointer of clone() held. Deleting a
// definition releases its inputs, whose deletion releases theirs: called
// inside such a deletion, this only queues the definition, and the outermost
// call deletes the queue one by one, so that a chain of any length is
// destroyed without recursion.
void deleteDefinition(const EntityDef* def) noexcept;

}

#endif
