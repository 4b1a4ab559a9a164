/*
 * Restores object trees from JSON templates and checks what reaches the components, what is
 * skipped with a warning and what refuses the whole tree. Small test components are paired with
 * registries that tie JSON field names to their members, first with handwritten setters and later
 * with the engine::fields helpers. A value of the wrong kind leaves its field alone, while a
 * malformed tree, a dangling reference or a number that does not fit gives a null root and an
 * error text. Restored trees outlive the call, so the tests that keep one end with
 * DestroyImmediate or World::Reset.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/FieldSetters.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace {

struct Mover : engine::Component {
    double speed = 0;
    std::string label;
    bool armed = false;
    glm::vec3 offset{0.0f};
    // Counts the Awake calls, so a test can tell that restoring a template made none.
    int awakened = 0;
    void Awake() override { ++awakened; }
};

// Each setter tests which type the variant holds, writes the member only on a match and returns
// whether it matched. A false result must leave the component untouched: for "speed":"no" the
// restore logs a warning and speed stays 0.
engine::ComponentRegistry MakeRegistry() {
    engine::ComponentRegistry r;
    r.Register("Mover", [] { return std::make_unique<Mover>(); });
    r.AddField("Mover", "speed", [](engine::Component& c, const engine::FieldValue& v) {
        auto* d = std::get_if<double>(&v);
        if (d) static_cast<Mover&>(c).speed = *d;
        return d != nullptr;
    });
    r.AddField("Mover", "label", [](engine::Component& c, const engine::FieldValue& v) {
        auto* s = std::get_if<std::string>(&v);
        if (s) static_cast<Mover&>(c).label = *s;
        return s != nullptr;
    });
    r.AddField("Mover", "armed", [](engine::Component& c, const engine::FieldValue& v) {
        auto* b = std::get_if<bool>(&v);
        if (b) static_cast<Mover&>(c).armed = *b;
        return b != nullptr;
    });
    // A JSON array of three numbers such as [4,5,6] arrives here as a glm::vec3, not as a list.
    r.AddField("Mover", "offset", [](engine::Component& c, const engine::FieldValue& v) {
        auto* p = std::get_if<glm::vec3>(&v);
        if (p) static_cast<Mover&>(c).offset = *p;
        return p != nullptr;
    });
    return r;
}

TEST(TemplateFormat, RestoresTreeWithFieldsAsTemplate) {
    auto registry = MakeRegistry();
    const char* json = R"({"name":"Root","tag":"Enemy","layer":5,
        "position":[1,2,3],"rotation":[0,0,0,1],"scale":[2,2,2],
        "components":[{"type":"Mover","fields":{"speed":2.5,"label":"fast","armed":true,"offset":[4,5,6]}}],
        "children":[{"name":"Arm","active":false,"position":[0,1,0]},{"name":"Leg","children":[{"name":"Foot"}]}]})";
    auto r = engine::RestoreTemplate(json, registry);
    ASSERT_NE(r.root, nullptr) << r.error;
    engine::SceneObject* root = r.root;
    EXPECT_TRUE(root->isTemplate());
    EXPECT_EQ(root->name(), "Root");
    EXPECT_EQ(root->tag(), "Enemy");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->transform()->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(root->transform()->localScale(), glm::vec3(2, 2, 2));
    auto* m = root->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->speed, 2.5);
    EXPECT_EQ(m->label, "fast");
    EXPECT_TRUE(m->armed);
    EXPECT_EQ(m->offset, glm::vec3(4, 5, 6));
    EXPECT_EQ(m->awakened, 0);  // templates are never woken
    // Children keep the order of the JSON array, so index 0 is Arm and index 1 is Leg.
    ASSERT_EQ(root->transform()->childCount(), 2);
    engine::SceneObject* arm = root->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(arm->name(), "Arm");
    EXPECT_FALSE(arm->activeSelf());
    // The template mark has to reach the children as well as the root.
    EXPECT_TRUE(arm->isTemplate());
    engine::Transform* leg = root->transform()->GetChild(1);
    ASSERT_EQ(leg->childCount(), 1);
    EXPECT_EQ(leg->GetChild(0)->sceneObject()->name(), "Foot");
    engine::DestroyImmediate(root);
}

TEST(TemplateFormat, UnknownComponentAndFieldAreLoggedAndSkipped) {
    auto registry = MakeRegistry();
    // The capture must exist before the restore, as the warnings are logged during that call.
    engine::ScopedLogCapture cap;
    // Three separate misfits in one tree: a component type nobody registered, a registered field
    // given text instead of a number, and a field name Mover lacks. None of them may cost the tree
    // its root or its Mover.
    auto r = engine::RestoreTemplate(
        R"({"name":"R","components":[{"type":"Ghost","fields":{"x":1}},{"type":"Mover","fields":{"speed":"no","colour":1}}]})",
        registry);
    ASSERT_NE(r.root, nullptr) << r.error;
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "Ghost"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "colour"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "speed"));
    auto* m = r.root->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->speed, 0.0);
    engine::DestroyImmediate(r.root);
}

TEST(TemplateFormat, MalformedTreesAreRefused) {
    auto registry = MakeRegistry();
    // Besides broken syntax and missing names, these cover values that parse but cannot be used: a
    // layer of 40, a position of two numbers, and an all-zero quaternion, which describes no
    // rotation. A bad child refuses the tree even after a good sibling, and a null is refused
    // however deep it is nested in a field's value.
    const char* cases[] = {
        "{not json",
        "[1,2]",
        R"({"tag":"x"})",
        R"({"name":"R","layer":"high"})",
        R"({"name":"R","layer":40})",
        R"({"name":"R","position":[1,2]})",
        R"({"name":"R","rotation":[0,0,0,0]})",
        R"({"name":"R","children":[{"name":"ok"},{"nom":"bad"}]})",
        R"({"name":"R","components":[{"fields":{}}]})",
        R"({"name":"R","components":[{"type":"Mover","fields":{"speed":null}}]})",
        R"({"name":"R","components":[{"type":"Mover","fields":{"speed":{"a":[null]}}}]})",
    };
    for (const char* c : cases) {
        auto r = engine::RestoreTemplate(c, registry);
        // A refusal shows in both members: the root is null and the error is not empty.
        EXPECT_EQ(r.root, nullptr) << c;
        EXPECT_FALSE(r.error.empty()) << c;
    }
}

}  // namespace

namespace {

struct Stop {
    std::string name;
    // Keeps this default when the JSON stop has no "wait", as with the second stop in the list
    // test.
    float wait = 0;
};
struct Route {
    bool loop = false;
    std::vector<Stop> stops;
};
struct Bus : engine::Component {
    Route route;
    // The copy constructor is enough here, because a Route holds plain values and no handles into
    // the tree.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Bus>(*this); }
};

// The member tables are built from the inside out: the one for Stop goes into the list setter of
// Route, and the one for Route into the nested setter of Bus. OfComponent then adapts that setter
// to the generic component the registry deals in.
engine::ComponentRegistry BusRegistry() {
    using namespace engine::fields;
    engine::ComponentRegistry r;
    Members<Stop> stop{{"name", Value(&Stop::name)}, {"wait", Value(&Stop::wait)}};
    Members<Route> route{{"loop", Value(&Route::loop)}, {"stops", ListOf(&Route::stops, stop)}};
    Add<Bus>(r, "Bus").fields["route"] = OfComponent<Bus>(Nested(&Bus::route, route));
    return r;
}

// The route text is spliced in unquoted, so it must be a complete JSON value. The returned pointer
// is not owned by the caller; the tests free the tree with World::Reset.
Bus* RestoreBus(const engine::ComponentRegistry& registry, const std::string& route) {
    auto r = engine::RestoreTemplate(R"({"name":"b","components":[{"type":"Bus","fields":{"route":)" + route + "}}]}",
                                     registry);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void; the null is passed on for the caller to assert.
    EXPECT_NE(r.root, nullptr) << r.error;
    return r.root ? r.root->GetComponent<Bus>() : nullptr;
}

}  // namespace

TEST(TemplateFormat, ListsAndNestedRecordsFillTheirMembers) {
    auto registry = BusRegistry();
    // The second stop leaves out "wait" and the record has an unknown member "extra"; neither may
    // stop the remaining members from being filled.
    Bus* bus = RestoreBus(registry, R"({"loop":true,"stops":[{"name":"Pier","wait":1.5},{"name":"Hill"}],"extra":1})");
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(bus->route.loop);
    ASSERT_EQ(bus->route.stops.size(), 2u);
    EXPECT_EQ(bus->route.stops[0].name, "Pier");
    EXPECT_FLOAT_EQ(bus->route.stops[0].wait, 1.5f);
    EXPECT_EQ(bus->route.stops[1].name, "Hill");
    // An empty list is a list, not a vector.
    Bus* empty = RestoreBus(registry, R"({"stops":[]})");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->route.stops.empty());
    engine::World::Reset();
}

TEST(TemplateFormat, ARecordWithAValueOfTheWrongKindChangesNothing) {
    auto registry = BusRegistry();
    engine::ScopedLogCapture cap;
    // The misfit comes last, in the name of the second stop, after "loop" and a whole stop that
    // fit. A setter that wrote members as it went would have left loop true.
    Bus* bus = RestoreBus(registry, R"({"loop":true,"stops":[{"name":"Pier"},{"name":3}]})");
    ASSERT_NE(bus, nullptr);
    EXPECT_FALSE(bus->route.loop);  // the whole record was refused, not half of it
    EXPECT_TRUE(bus->route.stops.empty());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "does not take that kind of value"));
    engine::World::Reset();
}

namespace {

// What an Aim may point at on another node.
struct Grip : engine::Component {
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Grip>(*this); }
};

// Points at a node and materials of its own template.
struct Aim : engine::Component {
    engine::Handle<engine::Transform> target;
    engine::Handle<Grip> peer;
    // Left out of RemapReferences on purpose of sharing: a copy keeps the same materials as its
    // template.
    std::vector<engine::Handle<engine::Material>> looks;
    std::string label;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Aim>(*this); }
    // Clone copies the handles as they stand, so a copy's target and peer would still point into
    // the template. Passing them through the remap gives the copy its own nodes; a new handle to a
    // node or component must be added here too.
    void RemapReferences(const engine::ObjectRemap& remap) override {
        target = remap(target);
        peer = remap(peer);
    }
};

engine::ComponentRegistry AimRegistry() {
    using namespace engine::fields;
    engine::ComponentRegistry r;
    auto& t = Add<Aim>(r, "Aim");
    t.fields["target"] = OfComponent<Aim>(Ref(&Aim::target));
    t.fields["looks"] = OfComponent<Aim>(RefList(&Aim::looks));
    t.fields["label"] = Member(&Aim::label);
    // The JSON names a node, but the handle is to a component: {"$node":"Arm"} yields the Grip on
    // Arm, and a node without a Grip counts as a value of the wrong kind.
    t.fields["peer"] = OfComponent<Aim>(NodeComponent(&Aim::peer));
    Add<Grip>(r, "Grip");
    return r;
}

// Wraps a complete JSON object of Aim fields in a fixed tree: Root holds the Aim and the materials
// Glow and Dim, with Arm below it and Hand below Arm. Paths start beneath the root, so Hand is
// "Arm/Hand". Neither child has a Grip, which a later test relies on.
std::string AimTree(const std::string& fields) {
    return R"({"name":"Root","materials":[{"name":"Glow","renderQueue":3000},{"name":"Dim"}],
        "components":[{"type":"Aim","fields":)" +
           fields + R"(}],"children":[{"name":"Arm","children":[{"name":"Hand"}]}]})";
}

}  // namespace

TEST(TemplateFormat, ReferencesNameNodesAndMaterialsOfTheTemplateAndCopiesPointAtTheirOwn) {
    auto registry = AimRegistry();
    // The node named lies further down than the component that names it.
    auto r = engine::RestoreTemplate(
        AimTree(R"({"target":{"$node":"Arm/Hand"},"looks":[{"$material":"Dim"},{"$material":"Glow"}]})"), registry);
    ASSERT_NE(r.root, nullptr) << r.error;
    auto* aim = r.root->GetComponent<Aim>();
    engine::Transform* hand = r.root->transform()->Find("Arm/Hand");
    EXPECT_EQ(aim->target.Get(), hand);
    // The list follows the order of the references, Dim then Glow, not the order in which the tree
    // declares the materials.
    ASSERT_EQ(aim->looks.size(), 2u);
    EXPECT_EQ(aim->looks[0]->name(), "Dim");
    EXPECT_EQ(aim->looks[1]->name(), "Glow");
    EXPECT_EQ(aim->looks[1]->renderQueue(), 3000);

    engine::SceneObject* copy = engine::InstantiateObject(*r.root);
    auto* copied = copy->GetComponent<Aim>();
    // Looked up in the copy's own tree: a handle still pointing at the template's Hand would fail
    // here.
    EXPECT_EQ(copied->target.Get(), copy->transform()->Find("Arm/Hand"));
    EXPECT_EQ(copied->looks[1].Get(), aim->looks[1].Get());  // materials are shared, as assets are

    // "" names the root itself.
    auto self = engine::RestoreTemplate(AimTree(R"({"target":{"$node":""}})"), registry);
    ASSERT_NE(self.root, nullptr) << self.error;
    EXPECT_EQ(self.root->GetComponent<Aim>()->target.Get(), self.root->transform());
    engine::World::Reset();
}

TEST(TemplateFormat, BadReferencesRefuseTheTreeOrTheField) {
    auto registry = AimRegistry();
    struct Case {
        const char* fields;
        // Each error is a fragment searched for in the message, so the text around it may change
        // freely.
        const char* error;
    } refused[] = {
        {R"({"target":{"$node":"Arm/Foot"}})", "no node \"Arm/Foot\""},
        {R"({"looks":[{"$material":"Shine"}]})", "no material \"Shine\""},
    };
    for (const auto& c : refused) {
        auto r = engine::RestoreTemplate(AimTree(c.fields), registry);
        EXPECT_EQ(r.root, nullptr) << c.fields;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // References go by name alone, so two materials both called "A" could not be told apart.
    auto twice = engine::RestoreTemplate(R"({"name":"R","materials":[{"name":"A"},{"name":"A"}]})", registry);
    EXPECT_EQ(twice.root, nullptr);
    EXPECT_NE(twice.error.find("a second material \"A\""), std::string::npos) << twice.error;

    // A material where a node belongs is a value of the wrong kind: the field is skipped, the tree kept.
    engine::ScopedLogCapture cap;
    auto wrong = engine::RestoreTemplate(AimTree(R"({"target":{"$material":"Glow"},"label":"kept"})"), registry);
    ASSERT_NE(wrong.root, nullptr) << wrong.error;
    EXPECT_EQ(wrong.root->GetComponent<Aim>()->target.Get(), nullptr);
    // The field after the refused one is still applied, so the skip is limited to that one field.
    EXPECT_EQ(wrong.root->GetComponent<Aim>()->label, "kept");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "field \"target\" of component \"Aim\" does not take"));
    engine::World::Reset();
}

namespace {

// A table of named numbers, as a configuration asset of a higher layer would be.
struct Table : engine::Object {
    // Registration and the live count are paired with the destructor, so each table destroyed,
    // even a half-filled one, takes back both.
    Table() {
        engine::Object::Register(*this, engine::ObjectOrigin::Asset);
        ++live;
    }
    ~Table() override {
        engine::Object::Unregister(*this);
        --live;
    }
    // Tables constructed and not yet destroyed, across all tests in the process.
    static inline int live = 0;
    std::vector<std::pair<std::string, double>> rows;
};

// Holds objects of any kind, as the asset holder does.
struct Holder : engine::Component {
    // The handles are to the base type, so the tests need a dynamic_cast to reach the rows of a
    // Table.
    std::vector<engine::Handle<engine::Object>> items;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Holder>(*this); }
};

engine::ComponentRegistry TableRegistry() {
    engine::ComponentRegistry registry;
    // The reader receives the asset's name and its fields and hands back an owned object. Throwing
    // is how it refuses: the message ends up in the restore error behind the asset's place, as in
    // "/assets[0]: row walk is not a number", and the unique_ptr frees the unfinished table on the
    // way out.
    registry.RegisterAsset("Table", [](const std::string& name, const engine::FieldRecord& fields) {
        auto table = std::make_unique<Table>();
        table->SetName(name);
        for (const auto& [key, value] : fields.fields) {
            const double* n = std::get_if<double>(&value);
            if (!n) throw std::runtime_error("row " + key + " is not a number");
            table->rows.emplace_back(key, *n);
        }
        return std::unique_ptr<engine::Object>(std::move(table));
    });
    auto& holder = engine::fields::Add<Holder>(registry, "Holder");
    holder.fields["items"] = engine::fields::OfComponent<Holder>(engine::fields::RefList(&Holder::items));
    return registry;
}

// Both arguments go in as raw JSON, which lets a test pass something other than an array for the
// assets.
std::string TableTree(const std::string& assets, const std::string& items) {
    return R"({"name":"Holder","assets":)" + assets + R"(,"components":[{"type":"Holder","fields":{"items":)" + items +
           "}}]}";
}

}  // namespace

TEST(TemplateFormat, AssetsTheTemplateCarriesAreMadeByTheirReaderAndSharedByCopies) {
    auto registry = TableRegistry();
    auto r = engine::RestoreTemplate(
        TableTree(R"([{"type":"Table","name":"Speeds","fields":{"walk":1.5,"run":4}},{"type":"Table","name":"None"}])",
                  R"([{"$asset":"None"},{"$asset":"Speeds"}])"),
        registry);
    ASSERT_NE(r.root, nullptr) << r.error;
    // The items were listed in the reverse of the order the assets were declared in, so index 0 is
    // None and index 1 is Speeds.
    auto& items = r.root->GetComponent<Holder>()->items;
    ASSERT_EQ(items.size(), 2u);
    auto* speeds = dynamic_cast<Table*>(items[1].Get());
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->name(), "Speeds");
    // The JSON gives walk before run, but nlohmann::json by default keeps object keys sorted, so
    // run comes first.
    EXPECT_EQ(speeds->rows, (std::vector<std::pair<std::string, double>>{{"run", 4}, {"walk", 1.5}}));
    // The asset None has no "fields" at all, which the reader sees as an empty record rather than
    // as an error.
    EXPECT_TRUE(dynamic_cast<Table*>(items[0].Get())->rows.empty());

    // Copies and the template share the one asset, which outlives them both, as a loaded bundle's would.
    engine::SceneObject* copy = engine::InstantiateObject(*r.root);
    EXPECT_EQ(copy->GetComponent<Holder>()->items[1].Get(), speeds);
    engine::World::Reset();
    EXPECT_EQ(speeds->rows.size(), 2u);
}

TEST(TemplateFormat, BadAssetsRefuseTheTree) {
    auto registry = TableRegistry();
    struct Case {
        std::string assets, items;
        const char* error;
    } refused[] = {
        {R"([{"type":"Chart","name":"A"}])", "[]", "/assets[0]: unknown asset type \"Chart\""},
        {R"([{"type":"Table","name":"A","fields":{"walk":"slow"}}])", "[]", "/assets[0]: row walk is not a number"},
        {R"([{"type":"Table","name":"A"},{"type":"Table","name":"A"}])", "[]", "a second asset \"A\""},
        {R"([{"type":"Table"}])", "[]", "an asset needs a \"name\""},
        {R"({"type":"Table"})", "[]", "/assets: must be an array"},
        {R"([{"type":"Table","name":"A"}])", R"([{"$asset":"B"}])", "no asset \"B\" in the template"},
    };
    // A baseline rather than zero, since tables from an earlier test can outlive their tree.
    const int before = Table::live;
    for (const auto& c : refused) {
        // Several cases fail only after a table exists: the slow row throws inside the reader, and
        // the duplicate and the unknown "B" are found once a first "A" was made. These are the
        // ones that give the live count below its meaning.
        auto r = engine::RestoreTemplate(TableTree(c.assets, c.items), registry);
        EXPECT_EQ(r.root, nullptr) << c.assets;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    EXPECT_EQ(Table::live, before) << "a refused tree keeps none of the assets it made";
    engine::World::Reset();
}

TEST(TemplateFormat, ANodeCanStandForItsComponentAndMaterialsCarryTheNumbersTheyDeclare) {
    auto registry = AimRegistry();
    // Unlike the tree from AimTree, this one puts a Grip on Arm, so that naming the node can
    // resolve to that component.
    const std::string tree = R"({"name":"Root",
        "materials":[{"name":"Spark","floats":{"_Stencil":2,"_StencilComp":8}}],
        "components":[{"type":"Aim","fields":{"peer":{"$node":"Arm"},"looks":[{"$material":"Spark"}]}}],
        "children":[{"name":"Arm","components":[{"type":"Grip"}],
                     "children":[{"name":"Hand"}]}]})";
    auto r = engine::RestoreTemplate(tree, registry);
    ASSERT_NE(r.root, nullptr) << r.error;
    auto* aim = r.root->GetComponent<Aim>();
    auto* arm = r.root->transform()->Find("Arm")->sceneObject()->GetComponent<Grip>();
    EXPECT_EQ(aim->peer.Get(), arm);
    // The copy's peer must be the Grip on its own Arm, which depends on Aim remapping peer along
    // with target.
    engine::SceneObject* copy = engine::InstantiateObject(*r.root);
    EXPECT_EQ(copy->GetComponent<Aim>()->peer.Get(),
              copy->transform()->Find("Arm")->sceneObject()->GetComponent<Grip>());

    engine::Material* spark = aim->looks.at(0).Get();
    EXPECT_EQ(spark->GetFloat("_Stencil"), 2.0f);
    EXPECT_EQ(spark->GetFloat("_StencilComp"), 8.0f);
    spark->SetFloat("_Stencil", 6.0f);  // a declared number can be set, not only read
    EXPECT_EQ(spark->GetFloat("_Stencil"), 6.0f);
    // The material declares only the two stencil numbers, so a property outside them must be
    // reported as absent.
    EXPECT_FALSE(spark->HasProperty("_Color"));

    // A node without such a component is a value of the wrong kind; a number that is none refuses the tree.
    engine::ScopedLogCapture cap;
    auto bare = engine::RestoreTemplate(AimTree(R"({"peer":{"$node":"Arm/Hand"},"label":"kept"})"), registry);
    ASSERT_NE(bare.root, nullptr) << bare.error;
    EXPECT_EQ(bare.root->GetComponent<Aim>()->peer.Get(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "field \"peer\" of component \"Aim\" does not take"));
    auto text =
        engine::RestoreTemplate(R"({"name":"R","materials":[{"name":"A","floats":{"_Stencil":"x"}}]})", registry);
    EXPECT_EQ(text.root, nullptr);
    EXPECT_NE(text.error.find("must be a number"), std::string::npos) << text.error;
    engine::World::Reset();
}

TEST(TemplateFormat, ARecordLikeAReferenceOutsideATemplateStaysARecord) {
    nlohmann::json v = nlohmann::json::parse(R"({"$node":"Arm"})");
    // Called directly, with no template whose nodes could be searched, so "$node" has to come
    // through as an ordinary key.
    engine::FieldValue value = engine::ReadFieldValue(v, "clip");
    auto* record = std::get_if<engine::FieldRecord>(&value);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fields[0].first, "$node");
}

namespace {

// The underlying type sets the range the field accepts: with uint8_t, 256 and -1 do not fit, while
// 1 becomes Multiply.
enum class Blend : uint8_t { Add, Multiply };
struct Emitter : engine::Component {
    int sortingOrder = 0;
    Blend blend = Blend::Add;
    uint16_t burst = 0;
    int64_t seed = 0;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Emitter>(*this); }
};

// Covers both helpers for whole numbers, Int and Member, and the one for enumerations, over a
// signed 32-bit, an unsigned 8-bit, an unsigned 16-bit and a signed 64-bit type.
engine::ComponentRegistry EmitterRegistry() {
    using namespace engine::fields;
    engine::ComponentRegistry r;
    auto& t = Add<Emitter>(r, "Emitter");
    t.fields["sortingOrder"] = Int(&Emitter::sortingOrder);
    t.fields["blend"] = Enum(&Emitter::blend);
    t.fields["burst"] = Member(&Emitter::burst);
    t.fields["seed"] = Member(&Emitter::seed);
    return r;
}

}  // namespace

// A number an integer or enumeration field cannot hold refuses the tree at the field, instead of being
// converted with undefined results; whole numbers at the ends of each type's range are taken.
TEST(TemplateFormat, NumbersAnIntegerFieldCannotHoldRefuseTheTree) {
    auto registry = EmitterRegistry();
    // Takes the members without their braces, which the tree supplies. The Emitter sits on a child
    // so that the error has a path to report: /Fx/children[0]/components[0].
    auto tree = [](const std::string& fields) {
        return R"({"name":"Fx","children":[{"name":"Spark","components":[{"type":"Emitter","fields":{)" + fields +
               "}}]}]}";
    };
    // Most of these miss by one: 2147483648 is one above the largest int, 65536 one above the
    // largest uint16_t, and 9223372036854775808 is 2^63, one above the largest int64_t. The others
    // are fractions, negatives for unsigned types, and a value far beyond int.
    for (const char* bad : {R"("sortingOrder":1e300)", R"("sortingOrder":2147483648)", R"("sortingOrder":-2147483649)",
                            R"("sortingOrder":0.5)", R"("blend":256)", R"("blend":-1)", R"("blend":1.5)",
                            R"("burst":65536)", R"("burst":-1)", R"("seed":9223372036854775808)"}) {
        auto r = engine::RestoreTemplate(tree(bad), registry);
        EXPECT_EQ(r.root, nullptr) << bad;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the full path.
        EXPECT_EQ(r.error.rfind("bad template: /Fx/children[0]/components[0]: field \"", 0), 0u)
            << bad << " -> " << r.error;
        EXPECT_NE(r.error.find("of component \"Emitter\": "), std::string::npos) << r.error;
    }
    // The exact ends of the ranges must pass. The lowest seed is -2^63, a power of two, which a
    // double also holds exactly.
    auto r = engine::RestoreTemplate(
        tree(R"("sortingOrder":-2147483648,"blend":1,"burst":65535,"seed":-9223372036854775808)"), registry);
    ASSERT_NE(r.root, nullptr) << r.error;
    const Emitter* e = r.root->transform()->Find("Spark")->sceneObject()->GetComponent<Emitter>();
    ASSERT_NE(e, nullptr);
    // Written as a subtraction because 2147483648 on its own does not fit in an int.
    EXPECT_EQ(e->sortingOrder, -2147483647 - 1);
    EXPECT_EQ(e->blend, Blend::Multiply);
    EXPECT_EQ(e->burst, 65535);
    EXPECT_EQ(e->seed, std::numeric_limits<int64_t>::min());
    // Empty text gets a message of its own instead of a general parse error.
    EXPECT_NE(engine::RestoreTemplate("", registry).error.find("template is empty"), std::string::npos);
    engine::World::Reset();
}
