// Bodies in Bullet: the material pair table and its combining callbacks, shapes, mass and
// factors, adding to and removing from the world, rebuilding in place.
#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// ------------------------------------------------------------------ materials
int Impl::materialIndex(const std::string& name) {
  for (std::size_t i = 0; i < materialNames.size(); ++i)
    if (materialNames[i] == name) return static_cast<int>(i);
  materialNames.push_back(name);
  rebuildPairTable();
  return static_cast<int>(materialNames.size() - 1);
}

void Impl::rebuildPairTable() {
  const std::size_t n = materialNames.size();
  pairTable.assign(n, std::vector<const MaterialPair*>(n, nullptr));
  auto index = [&](const std::string& s) -> int {
    for (std::size_t i = 0; i < n; ++i)
      if (materialNames[i] == s) return static_cast<int>(i);
    return -1;
  };
  for (auto& p : config.pairs) {
    int a = index(p.a), b = index(p.b);
    if (a < 0 || b < 0) continue;
    pairTable[a][b] = pairTable[b][a] = &p;
  }
}

inline const MaterialPair* Impl::pairOf(const Entry& a, const Entry& b) const {
  if (a.materialName < 0 || b.materialName < 0) return nullptr;
  if (static_cast<std::size_t>(a.materialName) >= pairTable.size() ||
      static_cast<std::size_t>(b.materialName) >= pairTable.size())
    return nullptr;
  return pairTable[a.materialName][b.materialName];
}

btScalar Impl::combinedRestitution(const btCollisionObject* o0, const btCollisionObject* o1) {
  Entry* a = entry(o0);
  Entry* b = entry(o1);
  if (!a || !b || a->impl != b->impl) return o0->getRestitution() * o1->getRestitution();
  if (auto* p = a->impl->pairOf(*a, *b)) return p->restitution;
  return 0.5f * (a->desc.material.restitution + b->desc.material.restitution);
}

btScalar Impl::combinedFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
  Entry* a = entry(o0);
  Entry* b = entry(o1);
  if (!a || !b || a->impl != b->impl) return o0->getFriction() * o1->getFriction();
  if (auto* p = a->impl->pairOf(*a, *b)) return p->friction;
  return 0.5f * (a->desc.material.friction + b->desc.material.friction);
}

inline std::unique_ptr<btCollisionShape> Impl::makeShape(const ShapeDesc& s, float& marginOut) {
  if (s.type == ShapeDesc::Type::Sphere)
    return std::make_unique<btSphereShape>(std::max(1e-6f, s.radius));
  btVector3 h(std::max(1e-6f, std::fabs(s.halfExtents.x)),
              std::max(1e-6f, std::fabs(s.halfExtents.y)),
              std::max(1e-6f, std::fabs(s.halfExtents.z)));
  auto box = std::make_unique<btBoxShape>(h);
  const float m = std::min(config.boxMargin, 0.5f * h.minAxis());
  box->setMargin(m);
  marginOut = m;
  return box;
}

inline void Impl::buildShapes(Entry& e) {
  e.shapes.clear();
  e.root = nullptr;
  e.margin = config.boxMargin;
  auto& list = e.desc.shapes;
  if (list.empty()) {
    // A body without colliders moves but meets nothing.
    e.compound = false;
    e.shapes.push_back(std::make_unique<btEmptyShape>());
    e.root = e.shapes.back().get();
    return;
  }
  const bool single = list.size() == 1 && list[0].center == Vec3{};
  e.compound = !single;
  if (single) {
    e.shapes.push_back(makeShape(list[0], e.margin));
  } else {
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(list.size()));
    for (auto& s : list) {
      e.shapes.push_back(makeShape(s, e.margin));
      btTransform t;
      t.setIdentity();
      t.setOrigin(bt(s.center));
      compound->addChildShape(t, e.shapes.back().get());
    }
    e.shapes.push_back(std::move(compound));
  }
  e.root = e.shapes.back().get();
}

void Impl::applyMassProps(Entry& e) {
  if (!e.body) return;
  if (e.dynamic()) {
    const float m = std::max(1e-6f, e.desc.mass);
    btVector3 inertia(0, 0, 0);
    if (e.desc.shapes.empty())
      inertia.setValue(0.1f * m, 0.1f * m, 0.1f * m);  // a solid ball of radius 0.5
    else
      e.root->calculateLocalInertia(m, inertia);
    e.body->setMassProps(m, inertia);
  } else {
    e.body->setMassProps(0, btVector3(0, 0, 0));
  }
  e.body->updateInertiaTensor();
  ++e.inertiaRevision;
}

void Impl::applyFactors(Entry& e) {
  if (!e.body) return;
  e.body->setLinearFactor(linearFactor(e.desc.constraints));
  e.body->setAngularFactor(angularFactor(e.desc.constraints));
}

void Impl::addToWorld(Entry& e) {
  listsDirty = true;
  e.standstill.valid = false;  // a new Bullet body, counting its revisions afresh
  e.boundsSeen.valid = false;
  world->objectsChanged = true;
  buildShapes(e);
  btTransform t(bt(e.desc.rotation.normalized()), bt(e.desc.position));
  if (e.desc.kind == BodyKind::Static) {
    e.object = std::make_unique<btCollisionObject>();
    e.body = nullptr;
    e.object->setCollisionShape(e.root);
    e.object->setWorldTransform(t);
    e.object->setInterpolationWorldTransform(t);
    e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  } else {
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, e.root);
    ci.m_startWorldTransform = t;
    auto body = std::make_unique<btRigidBody>(ci);
    e.body = body.get();
    e.object = std::move(body);
    e.object->setCollisionFlags(e.desc.kind == BodyKind::Kinematic
                                    ? btCollisionObject::CF_KINEMATIC_OBJECT
                                    : btCollisionObject::CF_DYNAMIC_OBJECT);
  }
  if (e.desc.trigger)
    e.object->setCollisionFlags(e.object->getCollisionFlags() |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // Statics "sleep" for Bullet so their bounds are not refreshed every substep; bodies
  // never do (sleep is our own rule).
  e.object->setActivationState(e.desc.kind == BodyKind::Static ? ISLAND_SLEEPING
                                                               : DISABLE_DEACTIVATION);
  e.object->setContactProcessingThreshold(std::max(0.f, config.contactProcessing));
  e.object->setUserPointer(&e);
  if (e.body) {
    applyMassProps(e);
    e.body->setDamping(e.desc.linearDamping, e.desc.angularDamping);
    applyFactors(e);
    proxyIdOf(e);
    world->addRigidBody(e.body);
    applyGravity(e);  // after adding: the world sets its own gravity on bodies it gets
  } else {
    proxyIdOf(e);
    world->addCollisionObject(e.object.get());
  }
  e.materialName = materialIndex(e.desc.material.name);
  e.cloth = isClothBall(e.desc);
}

// Bullet orders a pair's two bodies, the pairs it dispatches and the contacts it solves by
// its proxies' ids, which count every proxy made (a body's is made again on a change of
// layer). The proxy about to be made takes the body's serial instead: the order is that of
// the bodies' making, the same in a copy of the world as in the world. The id then no
// longer tells a body's new proxy from its old one: what the bounds pass saw is forgotten.
void Impl::proxyIdOf(Entry& e) {
  broadphase->m_gid = static_cast<int>(e.serial) - 1;
  e.boundsSeen.valid = false;
}

void Impl::removeFromWorld(Entry& e) {
  listsDirty = true;
  world->objectsChanged = true;
  if (!e.object) return;
  if (e.body)
    world->removeRigidBody(e.body);
  else
    world->removeCollisionObject(e.object.get());
  e.object.reset();
  e.body = nullptr;
  e.shapes.clear();
  e.root = nullptr;
}

void Impl::dropPairs(const Entry& e) {
  for (auto it = pairs.begin(); it != pairs.end();)
    it = (it->second.a == &e || it->second.b == &e) ? pairs.erase(it) : std::next(it);
}

// Rebuilds a body in place, keeping its motion and its contacts (a collider that grows or
// shrinks inside a trigger does not enter it again); for changes Bullet cannot make live.
void Impl::rebuild(Entry& e) {
  Vec3 v, w;
  if (e.body) {
    v = vec(e.body->getLinearVelocity());
    w = vec(e.body->getAngularVelocity());
  }
  const btTransform t = e.object->getWorldTransform();
  e.desc.position = vec(t.getOrigin());
  e.desc.rotation = quat(t.getRotation());
  removeFromWorld(e);
  addToWorld(e);
  if (e.body && e.dynamic() && !e.sleeping) {
    e.body->setLinearVelocity(bt(v) * linearFactor(e.desc.constraints));
    e.body->setAngularVelocity(bt(w) * angularFactor(e.desc.constraints));
  }
}

}  // namespace p8
