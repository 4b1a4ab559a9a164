/*
 * Builds small scene trees and reads them back to pin down lookup, parenting, sibling order,
 * copying, survival of scene changes, and world matrices. Component hooks write into one shared
 * event list that TakeEvents empties, so a test drains it before the step it wants to watch.
 * Destruction through a scene change takes effect only when Frame() ends the frame, which is why
 * handles, not raw pointers, are checked afterwards. Refused operations are observed through a
 * ScopedLogCapture, which has to be in place before the call that logs.
 */
#include <functional>

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using coretest::Probe;
using coretest::TakeEvents;
using Strings = std::vector<std::string>;

namespace {

// The tests count on starting in an empty world: sibling indices among roots and the final object
// count would shift if another test's objects were still there.
class Hierarchy : public coretest::WorldTest {};

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    // The tolerance is absolute and applies to each component separately, so one axis off by more
    // than eps fails the whole vector. Returning an AssertionResult lets EXPECT_TRUE print both
    // vectors.
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// SceneObject::Find walks the tree in sibling order, a subtree before the next root, and returns
// the first match. The repeated names B and C make the result depend on that order.
TEST_F(Hierarchy, FindByNameAndPath) {
    // A/B/C, X/B/C, a root named C, and an inactive D under A.
    SceneObject* a = SceneObject::Create("A");
    SceneObject* ab = SceneObject::Create("B", a->transform());
    SceneObject* abc = SceneObject::Create("C", ab->transform());
    SceneObject* x = SceneObject::Create("X");
    SceneObject* xb = SceneObject::Create("B", x->transform());
    SceneObject* xbc = SceneObject::Create("C", xb->transform());
    SceneObject* c = SceneObject::Create("C");
    SceneObject* d = SceneObject::Create("D", a->transform());
    d->SetActive(false);
    // Created only so that the searches below have a template they could wrongly return.
    SceneObject::CreateTemplate("T");

    struct Case {
        const char* query;
        SceneObject* expected;
    };
    // Without a leading slash a path may start at any depth: "B/C" matches below A before it gets
    // to X, and plain "C" finds A/B/C before the root C. With the slash the first name must be a
    // root, so "/B/C" finds nothing and "/C" skips the nested ones. An empty segment, as in "A/B/"
    // or "A//C", matches nothing instead of being ignored.
    const Case cases[] = {
        {"A", a},          {"A/B/C", abc},    {"/A/B/C", abc},   {"X/B/C", xbc}, {"B/C", abc},
        {"/B/C", nullptr}, {"C", abc},        {"/C", c},         {"D", nullptr}, {"A/D", nullptr},
        {"T", nullptr},    {"A/B/", nullptr}, {"A//C", nullptr}, {"", nullptr},  {"Q", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(SceneObject::Find(k.query), k.expected) << k.query;
    // Asked to, the search takes inactive scene objects as well, never templates.
    for (const char* q : {"D", "A/D", "/A/D"}) EXPECT_EQ(SceneObject::Find(q, true), d) << q;
    EXPECT_EQ(SceneObject::Find("T", true), nullptr);
    EXPECT_EQ(SceneObject::Find("C", true), abc);

    // Relative paths from a transform include inactive children.
    EXPECT_EQ(a->transform()->Find("B/C"), abc->transform());
    EXPECT_EQ(a->transform()->Find("D"), d->transform());
    // Unlike SceneObject::Find, the transform's search starts at its direct children and does not
    // go looking deeper: C is a grandchild of A, so only "B/C" reaches it.
    EXPECT_EQ(a->transform()->Find("C"), nullptr);
    EXPECT_EQ(a->transform()->Find("B/"), nullptr);
    EXPECT_EQ(a->transform()->Find(""), nullptr);
}

// The value tells the tests which instance a lookup returned, or whether a copy carried its data
// over.
struct Marker : Component {
    int value = 0;
};
// Adds nothing but a distinct type, to check that a lookup by base type also takes derived
// components and a lookup by derived type leaves out the base.
struct OtherMarker : Marker {};

TEST_F(Hierarchy, RenamesTakeAnyTextAlsoAPartOfTheOwnName) {
    SceneObject* item = SceneObject::Create("ShopGoodsListItemTemplate_Reuse");
    auto* marker = item->AddComponent<Marker>();
    // A view into the name being replaced, as a caller trimming a name hands it.
    item->SetName(std::string_view(item->name()).substr(4, 5));
    // Characters 4 to 8 of the old name are "Goods". SetName must be done reading the view before
    // it overwrites or frees the old text, or the new name would be built from destroyed
    // characters.
    EXPECT_EQ(item->name(), "Goods");
    marker->SetName("ShopGoodsListItemTemplate12");  // a component renames its object
    EXPECT_EQ(item->name(), "ShopGoodsListItemTemplate12");
    EXPECT_EQ(SceneObject::Find("ShopGoodsListItemTemplate12"), item);
    // The earlier name must stop matching as soon as the object is renamed again.
    EXPECT_EQ(SceneObject::Find("Goods"), nullptr);
}

TEST_F(Hierarchy, FindByTagAndByComponentType) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a->transform());
    SceneObject* hidden = SceneObject::Create("hidden");
    a->SetTag("Player");
    hidden->SetTag("Player");
    hidden->SetActive(false);
    a->AddComponent<Marker>()->value = 1;
    b->AddComponent<OtherMarker>()->value = 2;
    hidden->AddComponent<Marker>()->value = 3;

    EXPECT_EQ(SceneObject::FindWithTag("Player"), a);
    // Two objects carry the tag, but the hidden one is inactive and tag lookups pass over it.
    EXPECT_EQ(SceneObject::FindObjectsWithTag("Player").size(), 1u);
    // An object that was never given a tag answers to "Untagged". Both a and hidden were tagged
    // above, which leaves b as the match.
    EXPECT_EQ(SceneObject::FindWithTag("Untagged"), b);
    EXPECT_TRUE(b->CompareTag("Untagged"));

    auto values = [](const std::vector<Marker*>& found) {
        std::vector<int> v;
        for (auto* m : found) v.push_back(m->value);
        return v;
    };
    // The OtherMarker on b counts as a Marker, and results come in tree order: a, then its child
    // b. Passing true in the next check adds the inactive root, which stands last.
    EXPECT_EQ(values(World::Get().FindObjectsOfType<Marker>()), (std::vector<int>{1, 2}));
    EXPECT_EQ(values(World::Get().FindObjectsOfType<Marker>(true)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(World::Get().FindObjectOfType<OtherMarker>()->value, 2);
    // The plain Marker on a is not an OtherMarker, so the search has to go down to b.
    EXPECT_EQ(a->GetComponentInChildren<OtherMarker>()->value, 2);
    // The search upwards starts at the object itself: b's own component with value 2 wins over its
    // parent's with value 1.
    EXPECT_EQ(b->GetComponentInParent<Marker>()->value, 2);
    EXPECT_EQ(b->GetComponentInParent<Transform>(), b->transform());
    // Only a's own components are listed; the one on its child b does not count.
    EXPECT_EQ(a->GetComponents<Marker>().size(), 1u);
}

TEST_F(Hierarchy, ParentingKeepsWorldPoseOrLocalValuesAndRefusesCycles) {
    SceneObject* p = SceneObject::Create("p");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetEulerAngles({0, 90, 0});
    p->transform()->SetLocalScale({2, 2, 2});
    SceneObject* c = SceneObject::Create("c");
    c->transform()->SetPosition({10, 0, 5});

    // With true the world pose is kept and the local values are worked out anew against the
    // parent.
    ASSERT_TRUE(c->transform()->SetParent(p->transform(), true));
    EXPECT_TRUE(Near(c->transform()->position(), {10, 0, 5}));
    // 90 degrees about Y turns local +X toward world -Z; 5 along world +Z is -2.5 along local X at scale 2.
    EXPECT_TRUE(Near(c->transform()->localPosition(), {-2.5f, 0, 0}));
    // The parent's scale is 2, so a world scale of 1 means the child's local scale became 0.5.
    EXPECT_TRUE(Near(c->transform()->lossyScale(), {1, 1, 1}));
    EXPECT_TRUE(Near(c->transform()->eulerAngles(), {0, 0, 0}));
    // Forward is local +Z and right is local +X; the 90 degree turn about Y takes them to world +X
    // and world -Z.
    EXPECT_TRUE(Near(p->transform()->forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(p->transform()->right(), {0, 0, -1}));
    EXPECT_TRUE(Near(p->transform()->eulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(Near(p->transform()->InverseTransformPoint(p->transform()->TransformPoint({1, 2, 3})), {1, 2, 3}));

    // With false the local values stay and the world pose moves: the local position of -2.5 on X
    // becomes the world position once there is no parent.
    ASSERT_TRUE(c->transform()->SetParent(nullptr, false));
    EXPECT_TRUE(Near(c->transform()->position(), {-2.5f, 0, 0}));

    ScopedLogCapture log;
    c->transform()->SetParent(p->transform());
    // c already hangs below p, so this would close a loop, and the next call would make p its own
    // parent. Each refusal returns false and logs one error, hence the count of 2.
    EXPECT_FALSE(p->transform()->SetParent(c->transform()));
    EXPECT_FALSE(p->transform()->SetParent(p->transform()));
    EXPECT_EQ(log->Count(LogLevel::Error), 2u);
    // A refused call must leave the old parent, here none, in place.
    EXPECT_EQ(p->transform()->parent(), nullptr);
    SceneObject* t = SceneObject::CreateTemplate("t");
    // A live object may not be put under a template. This comes after the error count, so the
    // count says nothing about it.
    EXPECT_FALSE(c->transform()->SetParent(t->transform()));
}

TEST_F(Hierarchy, SiblingOrderAmongChildrenAndRoots) {
    SceneObject* p = SceneObject::Create("p");
    SceneObject* a = SceneObject::Create("a", p->transform());
    SceneObject::Create("b", p->transform());
    SceneObject* c = SceneObject::Create("c", p->transform());
    // Reads the order afresh on each call through childCount and GetChild, so it shows the effect
    // of the move just made.
    auto names = [&] {
        Strings n;
        for (size_t i = 0; i < p->transform()->childCount(); ++i)
            n.push_back(p->transform()->GetChild(i)->sceneObject()->name());
        return n;
    };
    EXPECT_EQ(names(), (Strings{"a", "b", "c"}));
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(names(), (Strings{"c", "a", "b"}));
    // An index past the end is brought down to the last place, so 99 puts c third of three.
    c->transform()->SetSiblingIndex(99);
    EXPECT_EQ(names(), (Strings{"a", "b", "c"}));
    // The index is the place the child has after the move: a goes from 0 to 1, b closes the gap,
    // and c stays where it was.
    a->transform()->SetSiblingIndex(1);
    EXPECT_EQ(names(), (Strings{"b", "a", "c"}));
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    // Three children have indices 0 to 2; asking for the next one gives null, not an error.
    EXPECT_EQ(p->transform()->GetChild(3), nullptr);

    SceneObject* q = SceneObject::Create("q");
    // Roots are siblings of each other, so q comes after p at index 1.
    EXPECT_EQ(q->transform()->GetSiblingIndex(), 1);
    q->transform()->SetAsFirstSibling();
    EXPECT_EQ(World::Get().sceneRoots()[0], q->transform());
    // The first match among roots follows the sibling order.
    SceneObject* dup = SceneObject::Create("p");
    // Both roots are now called "p". Moving the newer one to the front makes it the first match,
    // although it was created last.
    dup->transform()->SetAsFirstSibling();
    EXPECT_EQ(SceneObject::Find("p"), dup);
}

// Looks up a sibling component and a child in Awake, which only works if the copy is whole by then.
struct Wiring : Component {
    int value = 0;
    Handle<Marker> sibling;
    Handle<Transform> child;
    // Both results go into handles that start out empty, so a lookup made too early would show up
    // as an empty handle instead of a crash here.
    void Awake() override {
        sibling = sceneObject()->GetComponent<Marker>();
        child = transform()->Find("child");
        coretest::Events().push_back("wiring:Awake");
    }
};

// Holds references into its own tree and one outside it.
struct Linked : Component {
    Handle<Transform> child;
    Handle<Marker> marker;
    Handle<SceneObject> outside;
    // Runs on a copy, whose handles still hold the source's targets. The map turns a target inside
    // the copied tree into its counterpart and gives back any other target as it was, so a
    // component can pass every handle through it without knowing which are internal.
    void RemapReferences(const ObjectRemap& remap) override {
        child = remap(child);
        marker = remap(marker);
        outside = remap(outside);
    }
};

struct NotCopyable : Component {
    // Declaring any constructor, even a deleted one, suppresses the implicit default constructor,
    // and AddComponent<NotCopyable>() needs one.
    NotCopyable() = default;
    NotCopyable(const NotCopyable&) = delete;
};

TEST_F(Hierarchy, InstantiateCopiesTheTreeWithNewIdsAndWakesItWhole) {
    SceneObject* tmpl = SceneObject::CreateTemplate("Panel");
    tmpl->SetLayer(5);
    tmpl->SetTag("UI");
    tmpl->transform()->SetLocalPosition({1, 2, 3});
    Wiring* w = tmpl->AddComponent<Wiring>();
    w->value = 42;
    tmpl->AddComponent<Marker>()->value = 7;
    tmpl->AddComponent<NotCopyable>();
    // A child created under a template belongs to that template: the positive id checked below
    // shows it is an asset too, though it was made with the ordinary Create.
    SceneObject* child = SceneObject::Create("child", tmpl->transform());
    // Inactive in the template, so in each copy its Probe must stay silent as well.
    child->SetActive(false);
    child->AddComponent<Probe>("childProbe");
    // Templates are assets: positive ids, never woken.
    EXPECT_GT(tmpl->GetInstanceID(), 0);
    EXPECT_GT(w->GetInstanceID(), 0);
    EXPECT_GT(child->GetInstanceID(), 0);
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_TRUE(TakeEvents().empty());

    ScopedLogCapture log;
    SceneObject* parent = SceneObject::Create("root");
    parent->transform()->SetPosition({100, 0, 0});
    // Given a component, Instantiate copies the whole object it sits on and returns the matching
    // component of the copy.
    Wiring* copyW = Instantiate(w, parent->transform());
    ASSERT_NE(copyW, nullptr);
    SceneObject* copy = copyW->sceneObject();
    EXPECT_EQ(copy->name(), "Panel(Clone)");
    EXPECT_EQ(copyW->name(), "Panel(Clone)");
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->tag(), "UI");
    EXPECT_LT(copy->GetInstanceID(), 0);
    EXPECT_LT(copyW->GetInstanceID(), 0);
    EXPECT_NE(copy->GetInstanceID(), parent->GetInstanceID());
    EXPECT_TRUE(Near(copy->transform()->localPosition(), {1, 2, 3}));
    // The template's local position is kept under the new parent: 100 from the root plus 1 on X.
    EXPECT_TRUE(Near(copy->transform()->position(), {101, 2, 3}));
    EXPECT_EQ(copyW->value, 42);
    // A component that cannot be copied is left out with a warning naming its type; the rest of
    // the copy still goes through.
    EXPECT_EQ(copy->GetComponent<NotCopyable>(), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "NotCopyable"));
    // Awake saw the whole copy; the inactive child stays asleep.
    EXPECT_EQ(copyW->sibling->value, 7);
    // The sibling was looked up by the copy's own Awake, so it must be the copy's marker and not
    // the template's, although both hold 7.
    EXPECT_NE(copyW->sibling.Get(), tmpl->GetComponent<Marker>());
    ASSERT_TRUE(copyW->child);
    EXPECT_EQ(copyW->child->sceneObject()->name(), "child");
    EXPECT_FALSE(copyW->child->sceneObject()->activeInHierarchy());
    // One event only: the child's Probe never woke, because the child was copied inactive.
    EXPECT_EQ(TakeEvents(), (Strings{"wiring:Awake"}));
    EXPECT_EQ(SceneObject::Find("root/Panel(Clone)"), copy);

    // A second copy gets ids of its own; the template is untouched.
    SceneObject* second = Instantiate(tmpl);
    EXPECT_NE(second->GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(second->transform()->parent(), nullptr);
    EXPECT_EQ(tmpl->transform()->childCount(), 1u);
    // The transform, Wiring, Marker and NotCopyable: making copies took nothing away from the
    // template.
    EXPECT_EQ(tmpl->componentCount(), 4u);
    // Copies of live objects work the same way; the copy is awake and runs frames.
    SceneObject* live = SceneObject::Create("live");
    live->AddComponent<Probe>("live");
    // Drops the waking of the live object and also the "wiring:Awake" of the second copy above.
    TakeEvents();
    SceneObject* liveCopy = Instantiate(live);
    EXPECT_EQ(TakeEvents(), (Strings{"live:Awake", "live:OnEnable"}));
    Frame();
    // Each phase runs for all objects before the next begins, so both Start calls come before
    // either Update. The names are equal because the copy's Probe took over the source's name.
    EXPECT_EQ(TakeEvents(), (Strings{"live:Start", "live:Start", "live:Update", "live:Update", "live:LateUpdate",
                                     "live:LateUpdate"}));
    EXPECT_NE(liveCopy->GetComponent<Probe>(), live->GetComponent<Probe>());
}

TEST_F(Hierarchy, InstantiatedCopiesPointIntoTheirOwnTree) {
    SceneObject* outside = SceneObject::Create("outside");
    SceneObject* tmpl = SceneObject::CreateTemplate("tmpl");
    SceneObject* child = SceneObject::Create("child", tmpl->transform());
    Marker* marker = child->AddComponent<Marker>();
    Linked* linked = tmpl->AddComponent<Linked>();
    linked->child = child->transform();
    linked->marker = marker;
    linked->outside = outside;

    Linked* copy = Instantiate(linked);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->child.Get(), copy->transform()->Find("child"));
    // The marker sits on the child, not on the copied component's own object, so the remapping has
    // to cover components anywhere in the tree.
    EXPECT_EQ(copy->marker.Get(), copy->transform()->Find("child")->sceneObject()->GetComponent<Marker>());
    EXPECT_NE(copy->marker.Get(), marker);
    EXPECT_EQ(copy->outside.Get(), outside);
    // The original keeps its own references.
    EXPECT_EQ(linked->child.Get(), child->transform());
}

TEST_F(Hierarchy, KeptAcrossLoadsOnlyForRoots) {
    SceneObject* root = SceneObject::Create("root");
    SceneObject* child = SceneObject::Create("child", root->transform());
    ScopedLogCapture log;
    DontDestroyOnLoad(child);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "not a root"));
    EXPECT_FALSE(child->keptAcrossLoads());
    auto* p = root->AddComponent<Probe>("p");
    // A component stands for its object here: the flag ends up on the root that holds it.
    DontDestroyOnLoad(p);
    EXPECT_TRUE(root->keptAcrossLoads());
    SceneObject* gone = SceneObject::Create("gone");
    SceneObject* tmpl = SceneObject::CreateTemplate("tmpl");
    Handle<SceneObject> goneHandle(gone), tmplHandle(tmpl), childHandle(child);
    World::Get().ChangeScene();
    EXPECT_TRUE(goneHandle);  // until the end of the frame
    Frame();
    EXPECT_FALSE(goneHandle);
    // Templates are not part of the scene, so a scene change leaves them alone.
    EXPECT_TRUE(tmplHandle);
    // The child was refused a flag of its own and survives through its root.
    EXPECT_TRUE(childHandle);
}

// The expectations inside the hook run during DestroyImmediate, while the object is partly torn
// down. Both calls must return null and log an error.
TEST_F(Hierarchy, DyingObjectsTakeNoNewChildrenOrComponents) {
    struct AddsOnDestroy : Component {
        void OnDestroy() override {
            EXPECT_EQ(sceneObject()->AddComponent<Probe>("zombie"), nullptr);
            EXPECT_EQ(SceneObject::Create("orphan", transform()), nullptr);
        }
    };
    ScopedLogCapture log;
    SceneObject* o = SceneObject::Create("o");
    auto* a = o->AddComponent<AddsOnDestroy>();
    Handle<AddsOnDestroy> h(a);
    DestroyImmediate(o);
    // No Frame() is needed: DestroyImmediate has emptied the handle by the time it returns.
    EXPECT_FALSE(h);
    // Anything the hook had managed to create would still be counted here.
    EXPECT_EQ(World::Get().objectCount(), 0u);
    // One error for each refused call; a count of 0 would also give away that OnDestroy never ran.
    EXPECT_EQ(log->Count(LogLevel::Error), 2u);
}

TEST_F(Hierarchy, ACopyKeepingChosenComponentsLeavesTheOthersOffTheRootAndNeverWakesThem) {
    SceneObject* source = SceneObject::Create("Source");
    source->AddComponent<Probe>("left");
    source->AddComponent<Marker>()->value = 3;
    SceneObject* child = SceneObject::Create("child", source->transform());
    child->AddComponent<Probe>("child");
    TakeEvents();

    // The predicate is asked about components of the root and keeps those for which it returns
    // true. The pointer form of dynamic_cast gives null for other types, where the reference form
    // would throw.
    SceneObject* copy = InstantiateKeeping(
        *source, nullptr, [](const Component& c) { return dynamic_cast<const Marker*>(&c) != nullptr; });
    ASSERT_NE(copy, nullptr);
    // The transform stays even though the predicate says no to it, since an object cannot be
    // without one.
    EXPECT_EQ(copy->componentCount(), 2u) << "its transform and the marker";
    ASSERT_NE(copy->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Marker>()->value, 3);
    EXPECT_EQ(copy->GetComponent<Probe>(), nullptr);
    // Only the root is filtered: the children come whole.
    ASSERT_EQ(copy->transform()->childCount(), 1u);
    EXPECT_NE(copy->transform()->GetChild(0)->sceneObject()->GetComponent<Probe>(), nullptr);
    // No "left" event at all: the unwanted Probe was never woken, which copying everything and
    // then removing it would not achieve.
    EXPECT_EQ(TakeEvents(), (Strings{"child:Awake", "child:OnEnable"}));
}

TEST_F(Hierarchy, HideFlagsCombineAsStoredAssetsKnowThem) {
    // The numeric values are pinned because stored assets hold them as numbers; renumbering a flag
    // would change the meaning of existing data.
    EXPECT_EQ(static_cast<int>(HideFlags::DontSave), 52);
    EXPECT_EQ(HideFlags::DontSaveInEditor | HideFlags::DontSaveInBuild | HideFlags::DontUnloadUnusedAsset,
              HideFlags::DontSave);
    EXPECT_EQ(static_cast<int>(HideFlags::HideAndDontSave), 61);
    // In binary 61 is 111101 and 52 is 110100, so every bit of DontSave is contained in
    // HideAndDontSave.
    EXPECT_TRUE(HasFlag(HideFlags::HideAndDontSave, HideFlags::DontSave));
    EXPECT_TRUE(HasFlag(HideFlags::HideAndDontSave, HideFlags::HideInHierarchy));
    EXPECT_FALSE(HasFlag(HideFlags::DontSave, HideFlags::HideInInspector));
}

TEST_F(Hierarchy, TheChangedFlagIsSetByAnyPoseOrParentChangeAlongTheChainUntilCleared) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a->transform());
    SceneObject* other = SceneObject::Create("other");
    Transform* t = b->transform();
    EXPECT_TRUE(t->hasChanged()) << "a new transform starts changed";
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The order matters: "parent position" moves a and has to come before "new parent", which
    // takes t away from a.
    const Case cases[] = {
        {"own position",
         [&] {
             t->SetLocalPosition({1, 0, 0});
         }},
        {"own world rotation",
         [&] {
             t->SetEulerAngles({0, 30, 0});
         }},
        {"own scale",
         [&] {
             t->SetLocalScale({2, 2, 2});
         }},
        {"parent position",
         [&] {
             a->transform()->SetPosition({0, 5, 0});
         }},
        {"new parent", [&] { t->SetParent(other->transform()); }},
        {"set by hand", [&] { t->SetHasChanged(true); }},
    };
    for (const Case& c : cases) {
        // Cleared before each change, so that a flag left set by the previous case cannot pass for
        // this one.
        t->SetHasChanged(false);
        EXPECT_FALSE(t->hasChanged()) << c.what;
        c.change();
        EXPECT_TRUE(t->hasChanged()) << c.what;
    }
    t->SetHasChanged(false);
    // By now t hangs under other, so moving a must not reach it.
    a->transform()->SetPosition({9, 9, 9});
    EXPECT_FALSE(t->hasChanged()) << "a former parent no longer counts";
}

// The world matrix worked out from the local values alone, in the order the transform multiplies them.
glm::mat4 FreshWorld(const Transform* t) {
    // Goes up to the root and multiplies on the way back, parent on the left: for a/b/c this gives
    // (A * B) * C. Nothing is kept between calls, so it cannot be out of date.
    return t->parent() ? FreshWorld(t->parent()) * t->localMatrix() : t->localMatrix();
}

TEST_F(Hierarchy, WorldMatricesFollowEveryPoseAndParentChangeAlongTheChainOnceAsked) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a->transform());
    SceneObject* c = SceneObject::Create("c", b->transform());
    SceneObject* d = SceneObject::Create("d", c->transform());
    SceneObject* other = SceneObject::Create("other");
    // Rotation together with uneven scale makes the matrix products depend on their order, so a
    // wrong order would show.
    other->transform()->SetPosition({3, -1, 2});
    other->transform()->SetEulerAngles({10, 20, 30});
    other->transform()->SetLocalScale({2, 0.5f, 4});
    a->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    b->transform()->SetLocalPosition({1, 2, 3});
    Transform* t = c->transform();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases build on each other. Those that move the parent and grandparent rely on t still
    // being under b and a, so they must come before the first change of parent.
    const Case cases[] = {
        {"own local position",
         [&] {
             t->SetLocalPosition({4, 0, -1});
         }},
        {"own local rotation", [&] { t->SetLocalRotation(glm::quat(0.9f, 0.1f, 0.3f, 0.0f)); }},
        {"own local euler angles",
         [&] {
             t->SetLocalEulerAngles({0, 45, 10});
         }},
        {"own scale",
         [&] {
             t->SetLocalScale({2, 3, 4});
         }},
        {"own world position",
         [&] {
             t->SetPosition({-7, 1, 1});
         }},
        {"own world rotation",
         [&] {
             t->SetEulerAngles({30, 0, 60});
         }},
        {"parent scale",
         [&] {
             b->transform()->SetLocalScale({0.5f, 2, 1});
         }},
        {"grandparent position",
         [&] {
             a->transform()->SetPosition({0, 9, 0});
         }},
        {"grandparent rotation",
         [&] {
             a->transform()->SetEulerAngles({0, 90, 0});
         }},
        {"new parent keeping the world pose", [&] { t->SetParent(other->transform(), true); }},
        {"parent moved under a scaled parent",
         [&] {
             // An earlier case left t under other; it has to return to b first, so that moving b
             // changes t from one level up.
             t->SetParent(b->transform(), false);
             b->transform()->SetParent(other->transform(), true);
         }},
        {"made a root keeping its local values", [&] { t->SetParent(nullptr, false); }},
        {"back under a parent keeping its local values", [&] { t->SetParent(a->transform(), false); }},
    };
    for (const Case& k : cases) {
        // Asked first, so that whatever is kept from before the change would show.
        for (const Transform* x : {t, d->transform()}) {
            (void)x->localToWorldMatrix();
            (void)x->worldToLocalMatrix();
        }
        k.change();
        // d is never touched itself. It sits below t and shows whether a change reaches objects
        // further down the chain.
        for (const Transform* x : {t, d->transform()}) {
            // Compared exactly, without a tolerance, which holds only while FreshWorld multiplies
            // in the same order as the transform does.
            EXPECT_EQ(x->localToWorldMatrix(), FreshWorld(x)) << k.what << ": " << x->sceneObject()->name();
            EXPECT_EQ(x->worldToLocalMatrix(), glm::inverse(FreshWorld(x)))
                << k.what << ": " << x->sceneObject()->name();
            // The fourth component of 1 makes the translation count; with 0 the point would be
            // treated as a direction.
            EXPECT_EQ(x->TransformPoint({1, 2, 3}), glm::vec3(FreshWorld(x) * glm::vec4(1, 2, 3, 1))) << k.what;
        }
    }
}

}  // namespace
