// Contacts: which pairs of shapes touch after a step, compared with the last step's, and the
// enter and exit calls made from the difference.
#include <algorithm>

#include "engine/physics/PairTests.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldEntries.h"

namespace engine {

namespace physics {
namespace {
// The destroy flag may sit on an ancestor only, so the whole parent chain is walked: a shape on an
// unflagged child of a flagged object is doomed too.
bool Doomed(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->pending_destroy()) return true;
    return false;
}

bool Usable(PhysicsShape* s) {
    return s && s->IsActiveAndEnabled() && !s->destroying() && !Doomed(s->object());
}

// Drops a contact whose index maps to no shape entry, or to the same entry on both sides. The
// lower id is stored first, so shapes 7 and 3 give (3, 7) whichever way round they were found; the
// duplicate removal and the comparison between steps in FindPairs rely on that.
void AddPair(std::vector<PairRecord>& out, ShapeEntry* x, ShapeEntry* y, std::uint8_t kind) {
    if (!x || !y || x == y) return;
    if (x->id > y->id) std::swap(x, y);
    out.push_back({x->id, y->id, kind, x->ref, y->ref});
}

struct TriggerTest : btCollisionWorld::ContactResultCallback {
    std::vector<PairRecord>* out = nullptr;
    std::uint8_t kind = kTrigger;
    bool found = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // A positive distance is a gap, so exactly touching (0) counts as a trigger overlap.
        if (cp.getDistance() > 0) return 0;
        AddPair(*out, ShapeAt(w0->getCollisionObject(), index0), ShapeAt(w1->getCollisionObject(), index1),
                kind);
        return 0;
    }
};
}  // namespace
}  // namespace physics

using namespace physics;

// Gathers trigger pairs from the broad phase and solid pairs from the contact manifolds, then
// turns the difference from previous_ into events_. It has to run after the simulation step, which
// refreshes both sources, and before Deliver, which empties events_.
void PhysicsWorld::FindPairs() {
    current_.clear();
    TriggerTest test;
    test.out = &current_;
    btBroadphasePairArray& pairs = world_->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        const Owner* oa = OwnerOf(a);
        const Owner* ob = OwnerOf(b);
        if (!oa || !ob || !(oa->trigger || ob->trigger)) continue;
        // Looking at one owner is enough: the pair filter rejects a flat object against one that
        // is not flat.
        const std::uint8_t kind = oa->flat ? kTrigger2D : kTrigger;
        constexpr int kMaxParts = 16;
        Part pa[kMaxParts], pb[kMaxParts];
        bool nested = false;
        const int na = PartsOf(*a, pa, kMaxParts, nested);
        const int nb = PartsOf(*b, pb, kMaxParts, nested);
        // Set when either object has more than kMaxParts children or a child that is itself a
        // compound. The part arrays are then incomplete, so Bullet tests the whole objects and
        // TriggerTest records the pairs.
        if (nested) {
            test.kind = kind;
            world_->contactPairTest(a, b, test);
            continue;
        }
        CoreShape cb[kMaxParts];
        for (int j = 0; j < nb; ++j)
            cb[j] = CoreOf(pb[j]);
        for (int k = 0; k < na; ++k) {
            const CoreShape ca = CoreOf(pa[k]);
            for (int j = 0; j < nb; ++j) {
                int overlap = CoresOverlap(ca, cb[j]);
                // -1 means no closed form, as for two boxes. It must be resolved here, since the
                // test below would take any nonzero value as an overlap.
                if (overlap < 0)
                    overlap = BulletOverlap(*dispatcher_, world_->getDispatchInfo(), *a, pa[k], *b, pb[j]);
                if (overlap) AddPair(current_, ShapeAt(a, pa[k].index), ShapeAt(b, pb[j].index), kind);
            }
        }
    }
    for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const Owner* oa = OwnerOf(m->getBody0());
        const Owner* ob = OwnerOf(m->getBody1());
        if (!oa || !ob || !(oa->dynamic || ob->dynamic)) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Solid contacts allow a small gap, unlike triggers: a distance of 0.005 still counts
            // as touching, 0.02 does not.
            if (pt.getDistance() > 0.01f) continue;
            AddPair(current_, ShapeAt(m->getBody0(), pt.m_index0), ShapeAt(m->getBody1(), pt.m_index1),
                    kCollision);
        }
    }
    auto order = [](const PairRecord& x, const PairRecord& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        return x.kind < y.kind;
    };
    auto same = [](const PairRecord& x, const PairRecord& y) {
        return x.a == y.a && x.b == y.b && x.kind == y.kind;
    };
    std::sort(current_.begin(), current_.end(), order);
    // Several contact points between the same two shapes leave equal records. unique only removes
    // neighbours, hence the sort first.
    current_.erase(std::unique(current_.begin(), current_.end(), same), current_.end());
    // previous_ is sorted: both lists are walked once.
    events_.clear();
    std::size_t i = 0, j = 0;
    while (i < previous_.size() || j < current_.size()) {
        // With previous (1,2), (3,4) and current (3,4), (3,5), all of one kind: (1,2) sorts first
        // and exits, (3,4) is in both and makes no event, and (3,5) is left over and enters.
        if (j == current_.size() || (i < previous_.size() && order(previous_[i], current_[j]))) {
            events_.push_back({previous_[i++], false});
        } else if (i == previous_.size() || order(current_[j], previous_[i])) {
            events_.push_back({current_[j++], true});
        } else {
            ++i;
            ++j;
        }
    }
    // The sorted list becomes the baseline for the next step; the old one is cleared when
    // FindPairs runs again.
    previous_.swap(current_);
}

namespace {
// The casts are unchecked, so kind must match the real shape types. The default branch serves
// kTrigger2D, and a new kind without its own case would be cast to Collider2D.
void CallHook(Component& c, std::uint8_t kind, bool enter, PhysicsShape& other) {
    switch (kind) {
        case kTrigger:
            enter ? c.OnTriggerEnter(static_cast<Collider&>(other))
                  : c.OnTriggerExit(static_cast<Collider&>(other));
            break;
        case kCollision:
            enter ? c.OnCollisionEnter(static_cast<Collider&>(other))
                  : c.OnCollisionExit(static_cast<Collider&>(other));
            break;
        default:
            enter ? c.OnTriggerEnter2D(static_cast<Collider2D&>(other))
                  : c.OnTriggerExit2D(static_cast<Collider2D&>(other));
            break;
    }
}

// Each call is made only while both shapes are still usable: an earlier call may have switched one
// off or destroyed its object.
void DeliverTo(const Ref<PhysicsShape>& self, const Ref<PhysicsShape>& other, std::uint8_t kind, bool enter) {
    if (!Usable(self.get()) || !Usable(other.get())) return;
    Ref<SceneObject> object = &self->object();
    // A hook may destroy the object or change its component list, so the object, the size and both
    // shapes are checked again on every pass.
    for (std::size_t i = 0; object && i < object->components().size(); ++i) {
        if (!Usable(self.get()) || !Usable(other.get())) return;
        Component& c = *object->components()[i];
        if (!c.enabled() || c.destroying() || !c.alive()) continue;
        CallHook(c, kind, enter, *other.get());
    }
}
}  // namespace

void PhysicsWorld::Deliver() {
    if (delivering_) return;
    delivering_ = true;
    // Hooks may enable shapes (RemoveShape edits previous_) but never step again, so events_ stays.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        // A copy, because DeliverTo holds references to its shapes while hooks run.
        const Event ev = events_[i];
        // The object of the lower id hears first. If its hook disables the other shape, the second
        // call finds that shape unusable and does nothing.
        DeliverTo(ev.pair.shape_a, ev.pair.shape_b, ev.pair.kind, ev.enter);
        DeliverTo(ev.pair.shape_b, ev.pair.shape_a, ev.pair.kind, ev.enter);
    }
    events_.clear();
    delivering_ = false;
}

}  // namespace engine
