/*
 * Runs equality tests and deletions of entity definitions over per-thread state. The outermost
 * equals opens a Scope, and equals calls nested in compare find the same comparison and reuse its
 * results. Pointers made by clone() delete through deleteDefinition, which turns nested releases
 * into a loop.
 */
#include "zel/bulkdef/entity_def.h"

#include "zel/bulkdef/entity/internal/entity_comparison.h"

#include <vector>

namespace Kova::Tirsel::Zel::BulkDef {

EntityDef::~EntityDef() = default;

bool EntityDef::equals(const EntityDef& o) const
{
    Entity::Internal::EntityComparison::Scope scope;
    Entity::Internal::EntityComparison& comparison = scope.comparison();
    if (const bool* known = comparison.find(this, &o)) return *known;
    const bool equal = compare(o) && o.compare(*this);
    comparison.record(this, &o, equal);
    return equal;
}

boost::shared_ptr<EntityDef> EntityDef::clone() const
{
    return boost::shared_ptr<EntityDef>(makeClone(), &Entity::Internal::deleteDefinition);
}

}

namespace Kova::Tirsel::Zel::BulkDef::Entity::Internal {

namespace {

thread_local EntityComparison* activeComparison = nullptr;

// The definitions waiting for deletion while an outer deletion runs on this
// thread; null while none runs.
thread_local std::vector<const EntityDef*>* pendingDeletions = nullptr;

}

EntityComparison::Scope::Scope() : active_(activeComparison)
{
    if (active_ == nullptr) {
        owned_.emplace();
        active_ = &*owned_;
        activeComparison = active_;
    }
}

EntityComparison::Scope::~Scope()
{
    // Only the scope that created the comparison clears the pointer; a nested scope leaves it for
    // the tests still running around it.
    if (owned_) activeComparison = nullptr;
}

EntityComparison::Pair EntityComparison::key(const EntityDef* a, const EntityDef* b)
{
    const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a);
    const std::uintptr_t y = reinterpret_cast<std::uintptr_t>(b);
    // Orders the addresses, so (0x20, 0x10) and (0x10, 0x20) both become {0x10, 0x20} and find the
    // same entry.
    return x < y ? Pair{x, y} : Pair{y, x};
}

const bool* EntityComparison::find(const EntityDef* a, const EntityDef* b) const
{
    if (decided_.empty()) return nullptr;
    const auto it = decided_.find(key(a, b));
    return it == decided_.end() ? nullptr : &it->second;
}

void EntityComparison::record(const EntityDef* a, const EntityDef* b, bool equal)
{
    decided_[key(a, b)] = equal;
}

void deleteDefinition(const EntityDef* def) noexcept
{
    if (pendingDeletions != nullptr) {
        try {
            pendingDeletions->push_back(def);
            return;
        } catch (...) {
            // Without memory for the queue the definition goes at once.
        }
        delete def;
        return;
    }
    std::vector<const EntityDef*> pending;
    pendingDeletions = &pending;
    delete def;
    while (!pending.empty()) {
        // The entry is popped before its deletion because that deletion may push further
        // definitions onto pending. If C holds B and B holds A, deleting C queues B, and deleting
        // B here queues A.
        const EntityDef* next = pending.back();
        pending.pop_back();
        delete next;
    }
    pendingDeletions = nullptr;
}

}
