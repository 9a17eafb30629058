// The object model and the frame order: hooks, activation, destroy, lookups, copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.h"

namespace p8 {
namespace {

// Drives a live App frame by frame and checks which hooks run, in what order, and what lookups,
// copies, scene loads and time scaling leave behind. Recorder components append "id.hook" lines to
// this one shared log, which the fixture empties before each test; a test then sets up objects,
// runs frames and compares the log, the counters or the lookups. Objects are made through static
// calls that take no app, so they rely on the fixture's App being alive. Checks placed between a
// call and the next frame tell immediate effects from deferred ones.
std::vector<std::string> gLog;

// Being Clonable lets instantiate() copy it along with its object. Fixed updates are counted but
// not logged, since several or none may fall in one frame and would upset comparisons of the whole
// log.
class Recorder : public Clonable<Recorder> {
 public:
  Recorder(std::string id = "", int order = 0) : id_(std::move(id)), order_(order) {}
  int executionOrder() const override { return order_; }
  void awake() override { gLog.push_back(id_ + ".awake"); }
  void onEnable() override { gLog.push_back(id_ + ".enable"); }
  void onDisable() override { gLog.push_back(id_ + ".disable"); }
  void start() override { gLog.push_back(id_ + ".start"); }
  void update() override {
    ++updates;
    gLog.push_back(id_ + ".update");
    // The flag is cleared before the spawn, so one request makes one object however many updates
    // follow. The spawned Recorder has its own flag, false by default, and so doesn't spawn in
    // turn.
    if (spawnOnUpdate) {
      spawnOnUpdate = false;
      SceneObject::create("spawned").addComponent<Recorder>("spawned");
    }
  }
  void fixedUpdate() override { ++fixedUpdates; }
  void onDestroy() override { gLog.push_back(id_ + ".destroy"); }
  std::string id_;
  int order_;
  int updates = 0, fixedUpdates = 0;
  bool spawnOnUpdate = false;
};

class Lifecycle : public ::testing::Test {
 protected:
  // Runs after the app member is built and clears lines a previous test's teardown may have added,
  // as the log outlives each fixture.
  void SetUp() override { gLog.clear(); }
  App app{[] {
    AppOptions o;
    o.timeScale = 1.f;
    return o;
  }()};
};

// Keeps the log's order, so the result shows the order of calls across objects: with "a.awake",
// "a.start", "b.start" in the log, ".start" gives "a.start", "b.start". The size test comes first
// because the unsigned subtraction would wrap on an entry shorter than the suffix; an entry that
// is just the suffix, from an empty id, is left out too.
std::vector<std::string> only(const std::string& suffix) {
  std::vector<std::string> out;
  for (auto& s : gLog)
    if (s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(s);
  return out;
}

// The component with order 10 is made first, so creation order alone would fail here; the two at
// -5 tie and fall back to it.
TEST_F(Lifecycle, StartsRunBeforeTheFirstFrameInPriorityThenCreationOrder) {
  SceneObject::create("a").addComponent<Recorder>("late", 10);
  SceneObject::create("b").addComponent<Recorder>("first", -5);
  SceneObject::create("c").addComponent<Recorder>("second", -5);
  EXPECT_EQ(only(".start").size(), 0u);  // nothing starts inside creation
  app.frame();
  EXPECT_EQ(only(".start"),
            (std::vector<std::string>{"first.start", "second.start", "late.start"}));
  // Every start comes before any frame hook.
  auto firstUpdate =
      std::find_if(gLog.begin(), gLog.end(), [](auto& s) { return s.ends_with(".update"); });
  auto lastStart = std::find(gLog.begin(), gLog.end(), "late.start");
  EXPECT_LT(lastStart, firstUpdate);
}

TEST_F(Lifecycle, AnObjectCreatedDuringPlayStartsBeforeItsOwnFirstFrame) {
  auto& r = SceneObject::create("spawner").addComponent<Recorder>("spawner");
  r.spawnOnUpdate = true;
  app.frame();
  app.frame();
  auto start = std::find(gLog.begin(), gLog.end(), "spawned.start");
  auto update = std::find(gLog.begin(), gLog.end(), "spawned.update");
  // Both must be found before they are compared: a missing update would be end(), and any found
  // start would pass as earlier.
  ASSERT_NE(start, gLog.end());
  ASSERT_NE(update, gLog.end());
  EXPECT_LT(start, update);
}

TEST_F(Lifecycle, InactiveObjectsWaitForActivationAndChildrenFollowParents) {
  auto& parent = SceneObject::create("parent");
  parent.setActive(false);
  auto& child = SceneObject::create("child", &parent);
  auto& r = child.addComponent<Recorder>("c");
  app.frame();
  EXPECT_TRUE(gLog.empty());  // no awake, no start while the parent is inactive
  EXPECT_FALSE(child.activeInHierarchy());
  parent.setActive(true);
  // Awake and enable run inside setActive itself, with no frame in between; start is not in the
  // log yet.
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.awake", "c.enable"}));
  app.frame();
  EXPECT_EQ(r.updates, 1);
  parent.setActive(false);
  EXPECT_EQ(gLog.back(), "c.disable");
  app.frame();
  EXPECT_EQ(r.updates, 1);
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndWeakHandlesReportIt) {
  auto& parent = SceneObject::create("parent");
  auto& child = SceneObject::create("child", &parent);
  auto& r = child.addComponent<Recorder>("c");
  Weak<Recorder> weak(&r);
  Weak<SceneObject> weakParent(&parent);
  app.frame();
  destroy(parent);
  EXPECT_TRUE(weak);  // still there until the frame ends
  // Lookups drop a dying object, and the children under it, at once, although the weak handle
  // still reaches them.
  EXPECT_EQ(SceneObject::find("child"), nullptr);
  app.frame();
  EXPECT_FALSE(weak);
  EXPECT_FALSE(weakParent);
  EXPECT_EQ(gLog.back(), "c.destroy");
  EXPECT_EQ(app.objectCount(), 0u);
}

TEST_F(Lifecycle, LookupsByNamePathAndTag) {
  auto& table = SceneObject::create("Table");
  auto& markers = SceneObject::create("Markers", &table);
  auto& m = SceneObject::create("M3", &markers);
  m.setTag("WhiteBallPos");
  EXPECT_EQ(SceneObject::find("Table/Markers/M3"), &m);
  EXPECT_EQ(SceneObject::find("M3"), &m);
  EXPECT_EQ(SceneObject::findWithTag("WhiteBallPos"), &m);
  EXPECT_EQ(table.findChild("Markers/M3"), &m);
  markers.setActive(false);
  EXPECT_EQ(SceneObject::find("M3"), nullptr);  // finds look at active objects only
  // findChild still reaches a part under an inactive parent, where the global find does not.
  EXPECT_EQ(table.findChild("Markers/M3"), &m);
}

TEST_F(Lifecycle, ChildPathFindsAPartsCounterpartInACopy) {
  auto& root = SceneObject::create("Root");
  auto& gone = SceneObject::create("Gone", &root);
  auto& box = SceneObject::create("Box", &root);
  SceneObject::create("Other", &box);
  auto& label = SceneObject::create("Label", &box);
  destroy(gone);  // a copy leaves it out, so the places after it move up
  const auto path = childPath(root, label);
  ASSERT_TRUE(path);
  // Box was Root's second child but counts as 0 once Gone is skipped; Label is the second under
  // Box, hence 1.
  EXPECT_EQ(*path, (std::vector<int>{0, 1}));
  SceneObject& copy = instantiate(root);
  SceneObject* twin = atChildPath(copy, *path);
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin, &label);
  EXPECT_EQ(twin->name(), "Label");
  EXPECT_EQ(twin->parent()->name(), "Box");

  // The root's path to itself is empty but present, unlike the missing result for an object
  // outside the tree.
  EXPECT_EQ(childPath(root, root), std::vector<int>{});
  EXPECT_FALSE(childPath(box, root)) << "not in the tree";
  EXPECT_EQ(atChildPath(copy, {0, 5}), nullptr);
  EXPECT_EQ(atChildPath(copy, {-1}), nullptr);
}

TEST_F(Lifecycle, ReparentingKeepsOrDropsTheWorldPlacement) {
  auto& a = SceneObject::create("a");
  a.transform().setPosition({10, 0, 0});
  a.transform().setRotation(Quat::euler(0, 0, 90));
  a.transform().setLocalScale({2, 2, 2});
  auto& b = SceneObject::create("b");
  b.transform().setPosition({11, 1, 0});

  b.transform().setParent(&a.transform(), true);
  Vec3 p = b.transform().position();
  EXPECT_NEAR(p.x, 11, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  // The parent doubles everything, so the world scale stays 1 only if the local scale is halved.
  EXPECT_NEAR(b.transform().lossyScale().x, 1, 1e-5);
  // Local = rotated back by 90 degrees and halved: (0.5, -0.5).
  EXPECT_NEAR(b.transform().localPosition().x, 0.5, 1e-5);
  EXPECT_NEAR(b.transform().localPosition().y, -0.5, 1e-5);

  auto& c = SceneObject::create("c");
  c.transform().setLocalPosition({1, 0, 0});
  c.transform().setParent(&a.transform(), false);
  EXPECT_NEAR(c.transform().position().x, 10, 1e-5);  // (1,0) turned 90 degrees and doubled
  EXPECT_NEAR(c.transform().position().y, 2, 1e-5);
  Vec3 back = a.transform().inverseTransformPoint(c.transform().position());
  EXPECT_NEAR(back.x, 1, 1e-5);
}

TEST_F(Lifecycle, AFlattenedParentStillMapsTheOtherAxesExactly) {
  // Windows open from a scale of (1, 1, 0); their children must stay placeable meanwhile.
  auto& window = SceneObject::create("window");
  window.transform().setPosition({2, 3, 0});
  window.transform().setLocalScale({0.5f, 0.5f, 0});
  auto& child = SceneObject::create("child", &window);
  child.transform().setPosition({3, 3, 0});
  // Worked per axis: (3 - 2) / 0.5 = 2 along x, untouched by the zero scale on z, which has no
  // inverse.
  EXPECT_NEAR(child.transform().localPosition().x, 2, 1e-5);
  EXPECT_NEAR(child.transform().position().x, 3, 1e-5);
  EXPECT_NEAR(window.transform().inverseTransformPoint({2, 4, 0}).y, 2, 1e-5);
}

TEST_F(Lifecycle, InstantiateCopiesTheTreeAndItsComponents) {
  auto& tmpl = SceneObject::create("Toast");
  tmpl.setTag("UI");
  tmpl.addComponent<Recorder>("t");
  auto& label = SceneObject::create("Label", &tmpl);
  label.transform().setLocalPosition({0, 2, 0});
  label.addComponent<Recorder>("l");
  tmpl.setActive(false);
  // Drops what the template's own hooks logged, so the two awakes counted below belong to the
  // copies.
  gLog.clear();

  auto& copy = instantiate(tmpl);
  EXPECT_NE(&copy, &tmpl);
  EXPECT_FALSE(copy.activeSelf());
  copy.setActive(true);
  EXPECT_EQ(copy.tag(), "UI");
  ASSERT_EQ(copy.childCount(), 1);
  EXPECT_EQ(copy.child(0)->name(), "Label");
  EXPECT_NEAR(copy.child(0)->transform().localPosition().y, 2, 1e-6);
  EXPECT_NE(copy.child(0)->getComponent<Recorder>(), nullptr);
  EXPECT_EQ(only(".awake").size(), 2u);
  EXPECT_EQ(label.getComponent<Recorder>()->updates, 0);
}

TEST_F(Lifecycle, SceneLoadsReplaceObjectsButKeepSurvivors) {
  SceneManager::registerScene("One", [] { SceneObject::create("fromOne"); });
  SceneManager::registerScene("Two", [] { SceneObject::create("fromTwo"); });
  auto& keeper = SceneObject::create("keeper");
  // Has to be marked before the first load, which would otherwise replace it with the rest.
  keeper.dontDestroyOnLoad();
  SceneManager::loadScene("One");
  app.frame();
  EXPECT_NE(SceneObject::find("fromOne"), nullptr);
  SceneManager::loadScene("Two");
  app.frame();
  EXPECT_EQ(SceneObject::find("fromOne"), nullptr);
  EXPECT_NE(SceneObject::find("fromTwo"), nullptr);
  EXPECT_NE(SceneObject::find("keeper"), nullptr);
  EXPECT_EQ(SceneManager::activeSceneName(), "Two");
  SceneManager::loadScene("Nowhere");  // unknown: logged, ignored
  app.frame();
  EXPECT_EQ(SceneManager::activeSceneName(), "Two");
}

TEST_F(Lifecycle, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
  SceneManager::registerScene("Menu", [] { SceneObject::create("menu"); });
  auto load = SceneManager::loadSceneAsync("Menu");
  // Set before any frame runs, so the load has no chance to activate the scene first.
  load->allowSceneActivation = false;
  app.runFrames(10);
  EXPECT_FLOAT_EQ(load->progress, 0.9f);
  EXPECT_FALSE(load->isDone);
  EXPECT_EQ(SceneObject::find("menu"), nullptr);
  load->allowSceneActivation = true;
  app.frame();
  EXPECT_TRUE(load->isDone);
  EXPECT_NE(SceneObject::find("menu"), nullptr);
}

TEST_F(Lifecycle, FixedStepsFollowGameTime) {
  auto& r = SceneObject::create("r").addComponent<Recorder>("r");
  app.frame();  // start
  // Discards any fixed steps taken in the starting frame, leaving only those of the measured
  // second.
  r.fixedUpdates = 0;
  Time::setTimeScale(2.f);
  app.runSeconds(1.0);  // 2 s of game time = 100 fixed steps
  EXPECT_NEAR(r.fixedUpdates, 100, 1);
  Time::setTimeScale(0.f);
  int before = r.fixedUpdates;
  // With a time scale of 0 game time stands still, so frames go by without a single fixed step.
  app.runFrames(30);
  EXPECT_EQ(r.fixedUpdates, before);
}

}  // namespace
}  // namespace p8

namespace p8 {
namespace {

TEST_F(Lifecycle, PrefabsBuildByNameAndUnknownNamesGiveNothing) {
  Prefabs::add("Star", [](SceneObject* parent) -> SceneObject& {
    auto& s = SceneObject::create("Star", parent);
    SceneObject::create("Glow", &s);
    return s;
  });
  auto& holder = SceneObject::create("holder");
  SceneObject* star = Prefabs::instantiate("Star", &holder);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->parent(), &holder);
  EXPECT_NE(star->findChild("Glow"), nullptr);
  EXPECT_EQ(Prefabs::instantiate("Flagg"), nullptr);
  // The registry is reached through static calls, not through the fixture's app, so the test
  // empties it itself.
  Prefabs::clear();
  EXPECT_FALSE(Prefabs::has("Star"));
}

}  // namespace
}  // namespace p8
