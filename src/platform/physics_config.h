// Units, ball and cloth constants, materials, the material pair table and the layer matrix
// of the physics module. Sources of the numbers: docs/physics.md.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace p8 {

// A ball's radius is 0.19 world units and 0.028575 m, so one metre is 6.649 units. Speeds and
// accelerations scale by this factor; angular velocities do not.
constexpr float kBallRadius = 0.19f;
constexpr double kBallRadiusMetres = 0.028575;
constexpr double kWorldPerMetre = kBallRadius / kBallRadiusMetres;
constexpr float kGravityWorld = static_cast<float>(9.81 * kWorldPerMetre);  // 65.23 units/s²

// The cloth model (docs/physics.md): sliding friction, rolling resistance and the decay of
// spin about the table normal. pooltool's eight-ball defaults.
struct ClothModel {
  float slidingFriction = 0.2f;     // μs
  float rollingResistance = 0.01f;  // μr
  float spinDecay = 10.9f;          // rad/s² of |ωz| (pooltool: 5/2 · u_sp/R · g, u_sp = 4R/9)
  float gravity = kGravityWorld;    // world units/s², the cloth's normal load per unit mass
};

// Surface properties of a collider. The pair table is keyed by name; pairs it does not list
// average the two materials' values.
struct PhysicsMaterial {
  std::string name = "default";
  float friction = 0.6f;
  float restitution = 0.f;
  bool operator==(const PhysicsMaterial&) const = default;
};

// Restitution and friction of one pair of materials, whatever their own values.
struct MaterialPair {
  std::string a, b;
  float restitution = 0.f;
  float friction = 0.f;
};

// Material names the pair table knows out of the box.
inline constexpr const char* kBallMaterial = "ball";
inline constexpr const char* kCushionMaterial = "cushion";

// Ball-ball e 0.95 and μ 0 (pooltool's 0.05 throws the object ball up to 4° off the line of
// centres, which the guide line would then misreport); ball-cushion e 0.85, μ 0.2.
std::vector<MaterialPair> defaultMaterialPairs();

// The project's physics layers (names and rules in data/physics_layers.json).
enum PhysicsLayer : int {
  kLayerDefault = 0,         // cushions, posts, frame, table volumes
  kLayerCueBall = 8,         // the cue ball in normal play
  kLayerPocket = 9,          // pocket volumes ("Pot")
  kLayerObjectBall = 10,     // object balls in play
  kLayerCueBallAimed = 11,   // the cue ball from a strike at a ball until its first contact
  kLayerHandGuard = 12,      // pocket guards and bumper triggers for the cue ball in hand
  kLayerPottedBall = 13,     // potted object balls
  kLayerTray = 14,           // the potted-ball tray
  kLayerCueBallInHand = 16,  // the cue ball while dragged by hand
};

// Which of the 32 layers collide with which; symmetric. New matrices collide everything.
class LayerMatrix {
 public:
  static constexpr int kLayers = 32;
  LayerMatrix();
  bool collides(int a, int b) const {
    if (a < 0 || a >= kLayers || b < 0 || b >= kLayers) return false;
    return (rows_[a] >> b) & 1u;
  }
  void set(int a, int b, bool collide);
  std::uint32_t mask(int layer) const;  // bit b set when `layer` collides with b
  const std::string& name(int layer) const;
  void setName(int layer, std::string name);
  // Layer number for a name (or a decimal number); -1 when unknown.
  int find(const std::string& nameOrNumber) const;

  // Reads data/physics_layers.json's format (docs/physics.md); nullopt with `error` set when
  // the text is not that format. Layers the file does not mention collide with everything.
  static std::optional<LayerMatrix> fromJson(const nlohmann::json& j, std::string* error);
  // The project's matrix: data/physics_layers.json, or (logged) everything colliding.
  static LayerMatrix project();

  bool operator==(const LayerMatrix&) const = default;

 private:
  std::array<std::uint32_t, kLayers> rows_{};
  std::array<std::string, kLayers> names_{};
};

// Everything a physics world is configured with.
struct PhysicsConfig {
  Vec3 gravity{0, 0, kGravityWorld};  // +z points into the table
  ClothModel cloth;
  std::vector<MaterialPair> pairs = defaultMaterialPairs();
  LayerMatrix layers;
  // Substeps are sized so that no body moves further than this in one (world units).
  float maxTravelPerSubstep = 0.5f * kBallRadius;
  // The substep that resolves a contact at its exact time of impact, so the cloth model
  // does not act on the pre-contact motion for long (seconds).
  float contactSubstep = 1e-6f;
  // Gap left between two surfaces at a predicted impact: they meet overlapping by this much,
  // so Bullet sees the contact at once (world units; 3 µm).
  float impactOverlap = 2e-5f;
  // Closing speeds below this are a ball pressing on another (a follow shot pushing the ball
  // it stopped behind), not an impact: Bullet resolves them within ordinary substeps, which
  // keeps a pressing pair from cutting the step into ever smaller impacts (units/s, 3 mm/s).
  float impactSpeed = 0.02f;
  // Contacts closing slower than this take no restitution (units/s). Billiards needs 0: every
  // impact bounces. A pile at rest wants more: gravity presses each ball into the next every
  // substep, and a bounce at that speed keeps the pile rocking for ever.
  float restitutionSpeed = 0.f;
  // Contact points are solved from this gap on (world units). Billiards wants 0: only
  // touching points, so nothing acts before an impact. A ball resting on a floor wants a
  // little more: with 0 it floats clear of it by a hair after each correction and falls a
  // whole step before the floor holds it again, so it never lies still.
  float contactProcessing = 0.f;
  // Steps in which nothing can move (every body static, asleep or a kinematic body at rest)
  // only pass the time, after the first. Bodies at rest keep their contacts as they are in
  // any step, but the step does the broadphase's upkeep, so skipping it may change the order
  // of later contacts, and a contact of bodies at rest that ends when one is placed apart by
  // hand ends at the next step that runs: for worlds where no result hangs on these.
  bool skipIdleSteps = false;
  int maxSubstepsPerStep = 4000;
  int solverIterations = 10;
  float boxMargin = 0.001f;  // collision margin of box shapes (world units)
};

}  // namespace p8
