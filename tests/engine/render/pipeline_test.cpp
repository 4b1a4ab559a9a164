/*
 * Drives whole frames through the render pipeline and compares its calls and records with what is
 * expected. The fixture adds one renderer with a feature that enqueues whatever passes a test
 * hands it. Passes and feature write their calls into a list reached through a global pointer,
 * while RenderPipeline::LastFrame gives the cameras, draws and commands. World, layers, pipeline,
 * asset and temporaries are global state, so they are reset before and after each test. A test
 * builds its cameras and renderers first, renders, and reads the records afterwards, as they
 * describe the last frame rendered.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/ProfilerRecorder.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Screen.h"

namespace {

using namespace engine;

// Points at the running fixture's list and is null between tests, so code that notes a call checks
// it first.
std::vector<std::string>* g_calls = nullptr;

// Notes every call of the pipeline it gets; can be told to throw from Execute.
struct NotingPass : ScriptableRenderPass {
    NotingPass(std::string name, int32_t event, bool throws = false) : name(std::move(name)), throws(throws) {
        renderPassEvent = event;
        // The parameter has been moved from by now, so the sampler must be given the member.
        profilingSampler = ProfilingSampler(this->name);
    }
    void OnCameraSetup(CommandBuffer&, RenderingData& d) override { Note("setup", d.cameraData.camera); }
    void Configure(CommandBuffer&, const RenderTextureDescriptor&) override { Note("configure", nullptr); }
    void Execute(ScriptableRenderContext& context, RenderingData& d) override {
        Note("execute", d.cameraData.camera);
        if (throws) {
            // The list is not released and its sample not ended before the throw, which leaves
            // both for the pipeline to tidy up.
            CommandBuffer* cmd = CommandBufferPool::Get();
            cmd->BeginSample(profilingSampler);
            context.ExecuteCommandBuffer(*cmd);
            throw InvalidOperationException("broken");
        }
    }
    void OnCameraCleanup(CommandBuffer*) override { Note("cleanup", nullptr); }
    void FrameCleanup(CommandBuffer*) override { Note("frame", nullptr); }
    void Note(const char* what, Camera* camera) {
        // Gives lines such as "execute A @One"; calls that get no camera give "cleanup A", without
        // the @ part.
        if (g_calls) g_calls->push_back(std::string(what) + " " + name + (camera ? " @" + camera->name() : ""));
    }
    std::string name;
    bool throws;
};

// Enqueues the passes in the order listed each time it is asked for a camera, and leaves the
// sorting to the renderer. The pointers are not owned, so a pass must live as long as frames are
// rendered with it. The creates count shows whether Create is repeated for further cameras.
struct ListFeature : ScriptableRendererFeature {
    std::vector<ScriptableRenderPass*> passes;
    int creates = 0;
    void Create() override { ++creates; }
    void AddRenderPasses(ScriptableRenderer& r, RenderingData& d) override {
        if (g_calls) g_calls->push_back("add @" + d.cameraData.camera->name());
        for (auto* p : passes) r.EnqueuePass(p);
    }
};

// Draws what it is set up with.
struct DrawPass : ScriptableRenderPass {
    DrawingSettings drawing;
    FilteringSettings filtering;
    void Execute(ScriptableRenderContext& context, RenderingData& d) override {
        context.DrawRenderers(*d.cullResults, drawing, filtering);
    }
};

// Gives each test an empty world and a pipeline with a single renderer, which has index 0.
// Materials made through the helpers are held by the fixture, so renderers can refer to them until
// the world is reset.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        g_calls = &calls;
        Screen::SetSize(800, 600);
        feature = RenderPipelineAsset::Current().AddRenderer("Default")->AddFeature<ListFeature>();
    }
    // The order matters: noting stops first, so nothing done during the reset writes to calls;
    // then the world goes, with the renderers that refer to materials, then the materials, and
    // last the shaders they were made from.
    void TearDown() override {
        g_calls = nullptr;
        Reset();
        materials.clear();
        shaders.clear();
    }
    static void Reset() {
        World::Reset();
        LayerMask::Reset();
        RenderPipeline::Reset();
        RenderPipelineAsset::Reset();
        RenderTemporaries::Reset();
    }
    static Camera* MakeCamera(const std::string& name, float depth, CameraRenderType type = CameraRenderType::Base) {
        auto* go = SceneObject::Create(name);
        auto* c = go->AddComponent<Camera>();
        c->depth = depth;
        go->AddComponent<CameraRenderSettings>()->renderType = type;
        return c;
    }
    // Returns the same material for the same light mode and queue, kept under a key such as
    // "UniversalForward2000". Tests rely on this sharing when they count pass changes, and ask for
    // queue 2001 when they need a different material.
    Material* MaterialOf(const std::string& lightMode, int32_t queue) {
        const std::string key = lightMode + std::to_string(queue);
        auto& m = materials[key];
        if (!m) {
            shaders[key] = Shader::Create(key, {lightMode}, queue);
            m = Material::Create(key, shaders[key].get());
        }
        return m.get();
    }
    // The cameras stay at the origin in these tests, so z doubles as the distance that sorting
    // sees. Each renderer starts with one material.
    Renderer* MakeRenderer(const std::string& name, int32_t queue, float z, int layer = 0,
                           const std::string& lightMode = "UniversalForward") {
        auto* go = SceneObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetLocalPosition({0, 0, z});
        auto* r = go->AddComponent<Renderer>();
        r->sharedMaterials.emplace_back(MaterialOf(lightMode, queue));
        return r;
    }
    // Makes the given pass the only one, renders a new frame and returns the names in its first
    // recorded draw, in drawing order. A frame without a recorded draw gives an empty list, the
    // same as a draw that matched nothing. With more than one camera, later draws would go unread.
    std::vector<std::string> Drawn(DrawPass& pass) {
        feature->passes = {&pass};
        RenderPipeline::Render();
        const auto& f = RenderPipeline::LastFrame();
        return f.draws.empty() ? std::vector<std::string>{} : f.DrawnNames(f.draws[0]);
    }

    std::vector<std::string> calls;
    ListFeature* feature = nullptr;
    std::map<std::string, std::unique_ptr<Shader>> shaders;
    std::map<std::string, std::unique_ptr<Material>> materials;
    ScopedLogCapture log;
};

TEST_F(PipelineTest, BaseCamerasByDepthEachFollowedByItsStack) {
    Camera* late = MakeCamera("Late", 5);
    Camera* early = MakeCamera("Early", -1);
    // With depth -10 it would come first if overlays were sorted by depth; being in Late's stack,
    // it follows Late instead.
    Camera* overlay = MakeCamera("Overlay", -10, CameraRenderType::Overlay);
    MakeCamera("Loose overlay", 0, CameraRenderType::Overlay);  // in no stack: not drawn
    Camera* off = MakeCamera("Off", 0);
    off->SetEnabled(false);
    late->sceneObject()->GetComponent<CameraRenderSettings>()->cameraStack.push_back(Handle<Camera>(overlay));
    (void)early;
    RenderPipeline::Render();
    std::vector<std::string> order;
    for (const auto& c : RenderPipeline::LastFrame().cameras) order.push_back(c.camera->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Early", "Late", "Overlay"}));
    EXPECT_EQ(late->renderCount(), 1);
}

TEST_F(PipelineTest, PassesRunSortedByEventInPhasesAndFrameCleanupComesOnceAfterTheLastCamera) {
    // B has the lowest event and goes first; A and C tie at 500 and keep the order they were
    // enqueued in.
    NotingPass a("A", 500), b("B", 251), c("C", 500);
    feature->passes = {&a, &b, &c};
    MakeCamera("One", 0);
    MakeCamera("Two", 1);
    int32_t begins = 0;
    RenderPipeline::AddBeginCameraRendering([&](ScriptableRenderContext&, Camera& cam) {
        calls.push_back("begin @" + cam.name());
        ++begins;
    });
    RenderPipeline::Render();
    // Setup runs for all passes before the first one executes, configure comes directly before
    // each execute, and cleanup waits until the last pass has executed.
    const std::vector<std::string> one = {"begin @One",     "add @One",    "setup B @One",   "setup A @One",
                                          "setup C @One",   "configure B", "execute B @One", "configure A",
                                          "execute A @One", "configure C", "execute C @One", "cleanup B",
                                          "cleanup A",      "cleanup C"};
    std::vector<std::string> expected = one;
    for (std::string s : one) {
        if (auto at = s.find("@One"); at != std::string::npos) s.replace(at, 4, "@Two");
        expected.push_back(s);
    }
    for (const char* s : {"frame B", "frame A", "frame C"}) expected.push_back(s);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(feature->creates, 1);
}

TEST_F(PipelineTest, AThrowingPassIsLoggedAndTheFrameGoesOn) {
    // Event 300 puts the throwing pass before After, so After running shows that the exception did
    // not end the camera.
    NotingPass bad("Bad", 300, true), after("After", 400);
    feature->passes = {&bad, &after};
    MakeCamera("Main", 0);
    RenderPipeline::Render();
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "execute of \"Bad\" threw: InvalidOperationException: broken"));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "execute After @Main"), calls.end());
    // The list it kept is taken back with the frame; the scope it left open ended with its camera.
    EXPECT_EQ(CommandBufferPool::LentCount(), 0u);
    // The pass throws again, so a leak of one list a frame would show here.
    RenderPipeline::Render();
    EXPECT_EQ(CommandBufferPool::LentCount(), 0u);
}

TEST_F(PipelineTest, ARendererIndexOutOfRangeDrawsWithTheDefaultAndSaysSoOnce) {
    Camera* c = MakeCamera("Main", 0);
    // There is one renderer, so 7 falls back to index 0. The two frames below must share a single
    // error in the log.
    c->sceneObject()->GetComponent<CameraRenderSettings>()->rendererIndex = 7;
    RenderPipeline::Render();
    RenderPipeline::Render();
    EXPECT_EQ(RenderPipeline::LastFrame().cameras[0].rendererIndex, 0);
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
}

TEST_F(PipelineTest, DrawRenderersFiltersTheCulledRenderers) {
    LayerMask::SetLayerName(8, "Actor");
    // Sees every layer but 9, so "culled" is gone before a pass filters anything.
    MakeCamera("Main", 0)->cullingMask = ~(1 << 9);
    MakeRenderer("opaque", 2000, 1);
    MakeRenderer("alphaTest", 2450, 1);
    MakeRenderer("transparent", 3000, 1);
    MakeRenderer("actor", 2000, 1, 8);
    MakeRenderer("culled", 2000, 1, 9);
    MakeRenderer("otherMode", 2000, 1, 0, "DepthOnly");
    MakeRenderer("disabled", 2000, 1)->SetEnabled(false);
    MakeRenderer("inactive", 2000, 1)->sceneObject()->SetActive(false);
    // Mask 2 shares no bit with the default the others keep, so a filter asking for 2 picks this
    // one alone.
    MakeRenderer("secondRenderingLayer", 2000, 1)->renderingLayerMask = 2;
    MakeRenderer("noMaterial", 2000, 1)->sharedMaterials = {nullptr};

    DrawPass pass;
    pass.drawing = DrawingSettings(ShaderTagId("UniversalForward"), SortingCriteria::None);
    // The opaque range takes queues 2000 and 2450 but not 3000. The undefined layer name "Missing"
    // adds nothing to the mask, which leaves "Actor" alone. Asking for layer 9 draws nothing, as a
    // filter cannot bring back what the camera's mask excluded. Without sorting, names come in
    // creation order.
    struct Case {
        FilteringSettings filtering;
        std::vector<std::string> drawn;
    } cases[] = {
        {FilteringSettings(RenderQueueRange::opaque()), {"opaque", "alphaTest", "actor", "secondRenderingLayer"}},
        {FilteringSettings(RenderQueueRange::transparent()), {"transparent"}},
        {FilteringSettings(RenderQueueRange::all(), LayerMask::GetMask({"Actor", "Missing"})), {"actor"}},
        {FilteringSettings(RenderQueueRange::opaque(), -1, 2), {"secondRenderingLayer"}},
        {FilteringSettings(RenderQueueRange::all(), 1 << 9), {}},
    };
    for (const Case& c : cases) {
        pass.filtering = c.filtering;
        EXPECT_EQ(Drawn(pass), c.drawn);
    }
    // A pass without a light mode answers to "SRPDefaultUnlit".
    MakeRenderer("unlit", 2000, 1, 0, "");
    pass.drawing = DrawingSettings(ShaderTagId("SRPDefaultUnlit"), SortingCriteria::None);
    pass.filtering = FilteringSettings(RenderQueueRange::all());
    EXPECT_EQ(Drawn(pass), std::vector<std::string>{"unlit"});
}

TEST_F(PipelineTest, DrawRenderersSortsAsAsked) {
    MakeCamera("Main", 0);
    MakeRenderer("near", 3000, 2);
    MakeRenderer("far", 3000, 20);
    MakeRenderer("middle", 3000, 10);
    // At distance 30 it is behind the other renderers near queue 3000's range, but its higher
    // queue makes it come after them even when sorting back to front.
    MakeRenderer("overlayQueue", 4000, 30);
    Renderer* front = MakeRenderer("frontLayer", 3000, 50);
    // Sorting layer outranks both queue and distance, so this renderer comes last in both sorted
    // orders.
    front->sortingLayerValue = 1;
    DrawPass pass;
    pass.filtering = FilteringSettings(RenderQueueRange::all());
    pass.drawing = DrawingSettings(ShaderTagId("UniversalForward"), SortingCriteria::CommonTransparent);
    EXPECT_EQ(Drawn(pass), (std::vector<std::string>{"far", "middle", "near", "overlayQueue", "frontLayer"}));
    pass.drawing.sortingCriteria = SortingCriteria::QuantizedFrontToBack;
    EXPECT_EQ(Drawn(pass), (std::vector<std::string>{"near", "middle", "far", "overlayQueue", "frontLayer"}));
    // Without criteria: the order renderers were made in.
    pass.drawing.sortingCriteria = SortingCriteria::None;
    EXPECT_EQ(Drawn(pass), (std::vector<std::string>{"near", "far", "middle", "overlayQueue", "frontLayer"}));
}

// Draws pass over items by a bit per light mode, which light modes share once there are more than 64 of
// them: one that shares the asked mode's bit is still told apart. And with one sorting layer the order is
// the full sort's: by distance, ties by creation, then by material.
TEST_F(PipelineTest, DrawRenderersTellsLightModesApartAndOrdersOneLayersDraws) {
    const ShaderTagId forward("UniversalForward");
    std::string sharing;
    // Tries names until one gets an id that equals the forward mode's id modulo 64; ids 3 and 67,
    // for example, would share a bit.
    for (int i = 0; sharing.empty(); ++i) {
        const std::string name = "Mode" + std::to_string(i);
        if ((ShaderTagId(name).id() & 63) == (forward.id() & 63)) sharing = name;
    }
    MakeCamera("Main", 0);
    MakeRenderer("a", 2000, 5);
    MakeRenderer("b", 2000, 5)->sharedMaterials.emplace_back(MaterialOf("UniversalForward", 2000));
    MakeRenderer("c", 2000, 1);
    MakeRenderer("sharing", 2000, 3, 0, sharing);
    DrawPass pass;
    pass.filtering = FilteringSettings(RenderQueueRange::all());
    pass.drawing = DrawingSettings(forward, SortingCriteria::QuantizedFrontToBack);
    // c is at distance 1, a and b tie at 5. Were only the shared bit compared, "sharing" at
    // distance 3 would appear between c and a.
    EXPECT_EQ(Drawn(pass), (std::vector<std::string>{"c", "a", "b", "b"}));
    pass.drawing.sortingCriteria = SortingCriteria::CommonTransparent;
    // Turning the direction round does not turn the tie round: a still precedes b.
    EXPECT_EQ(Drawn(pass), (std::vector<std::string>{"a", "b", "b", "c"}));
    pass.drawing = DrawingSettings(ShaderTagId(sharing), SortingCriteria::None);
    EXPECT_EQ(Drawn(pass), std::vector<std::string>{"sharing"});
}

TEST_F(PipelineTest, RecordersReadTheLastFramesDrawsPassChangesAndVertices) {
    MakeCamera("Main", 0);
    MakeRenderer("a", 2000, 1);
    MakeRenderer("b", 2000, 2);  // same material as a: no new pass
    MakeRenderer("c", 2000, 3, 0, "UniversalForward")->sharedMaterials = {MaterialOf("UniversalForward", 2001)};
    // Adds one procedural triangle after the renderers. Its own material makes the third pass
    // change, after the one shared by a and b and the one for c, and its 3 vertices are the only
    // ones counted.
    struct DrawAndTriangle : DrawPass {
        const Material* fullScreen = nullptr;
        void Execute(ScriptableRenderContext& context, RenderingData& d) override {
            DrawPass::Execute(context, d);
            CommandBuffer cmd;
            cmd.DrawProcedural(glm::mat4(1.0f), fullScreen, 0, MeshTopology::Triangles, 3);
            context.ExecuteCommandBuffer(cmd);
        }
    } pass;
    pass.fullScreen = MaterialOf("Hidden", 5000);
    pass.drawing = DrawingSettings(ShaderTagId("UniversalForward"), SortingCriteria::None);
    pass.filtering = FilteringSettings(RenderQueueRange::all());
    feature->passes = {&pass};

    auto draws = ProfilerRecorder::StartNew(ProfilerCategory::Render, ProfilerRecorder::kDrawCalls);
    auto passes = ProfilerRecorder::StartNew(ProfilerCategory::Render, ProfilerRecorder::kSetPassCalls);
    auto vertices = ProfilerRecorder::StartNew(ProfilerCategory::Render, ProfilerRecorder::kVertices);
    auto unknown = ProfilerRecorder::StartNew(ProfilerCategory::Render, "Batches Count");
    EXPECT_EQ(draws.LastValue(), 0) << "no frame yet";
    RenderPipeline::Render();
    EXPECT_EQ(draws.LastValue(), 4);     // three renderers and the triangle
    EXPECT_EQ(passes.LastValue(), 3);    // a and b share theirs
    EXPECT_EQ(vertices.LastValue(), 3);  // meshes carry no vertices here
    EXPECT_FALSE(unknown.Valid());
    EXPECT_EQ(unknown.LastValue(), 0);

    // A stopped recorder reads 0, and starting it again shows the last frame's count without a new
    // frame being rendered.
    draws.Stop();
    EXPECT_EQ(draws.LastValue(), 0);
    draws.Start();
    EXPECT_EQ(draws.LastValue(), 4);
    passes.Dispose();
    passes.Start();
    EXPECT_FALSE(passes.IsRunning()) << "a disposed recorder stays stopped";
    EXPECT_EQ(passes.LastValue(), 0);
}

TEST_F(PipelineTest, TemporariesHeldPastTheirCameraAreReleasedWithAWarning) {
    struct Leaky : ScriptableRenderPass {
        void OnCameraSetup(CommandBuffer& cmd, RenderingData&) override {
            // Nothing gives this texture back, so it is still held when the camera is done and the
            // pipeline has to reclaim it.
            cmd.GetTemporaryRT(ShaderIds::PropertyToID("_Leak"), RenderTextureDescriptor{4, 4});
        }
        void Execute(ScriptableRenderContext&, RenderingData&) override {}
    } leaky;
    feature->passes = {&leaky};
    MakeCamera("Main", 0);
    RenderPipeline::Render();
    EXPECT_TRUE(RenderTemporaries::Live().empty());
    EXPECT_EQ(RenderTemporaries::Reclaimed(), 1u);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "\"_Leak\""));
}

TEST_F(PipelineTest, TheRenderSystemRunsAfterLateUpdate) {
    struct Late : Component {
        void LateUpdate() override {
            if (g_calls) g_calls->push_back("late");
        }
    };
    SceneObject::Create("Late")->AddComponent<Late>();
    MakeCamera("Main", 0);
    // Puts rendering into the player's loop, so that Step both updates components and renders the
    // frame.
    RenderPipeline::Install();
    Player::Step(1.0f / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "add @Main"}));
    EXPECT_EQ(RenderPipeline::framesRendered(), 1);
}

}  // namespace

TEST_F(PipelineTest, ACameraDrawnByHandInsideAnotherRunsWholeWithItsOwnMatricesAndTheOuterGoesOn) {
    NotingPass pass("P", 300);
    feature->passes = {&pass};
    Camera* main = MakeCamera("Main", 0);
    Camera* hand = MakeCamera("Hand", 0);
    hand->SetEnabled(false);
    // The three matrices differ from each other and from what the transform would give, so a
    // mixed-up or recomputed one is noticed.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), {1.0f, -1.0f, 1.0f});
    const glm::mat4 projection = glm::mat4(2.0f);
    const glm::mat4 culling = glm::mat4(3.0f);
    hand->SetWorldToCameraMatrix(view);
    hand->SetProjectionMatrix(projection);
    hand->SetCullingMatrix(culling);
    const ProfilingSampler after("after");
    RenderPipeline::AddBeginCameraRendering([&](ScriptableRenderContext& context, Camera& cam) {
        calls.push_back("begin @" + cam.name());
        // The listener is called for the hand-drawn camera too; without this return it would ask
        // to draw Hand inside itself.
        if (&cam != main) return;
        // The flag is on only around the drawing by hand, so Hand's record must show it set and
        // Main's must not.
        GL::SetInvertCulling(true);
        RenderPipeline::RenderSingleCamera(context, *hand);
        // Inside itself it is refused.
        RenderPipeline::RenderSingleCamera(context, *main);
        GL::SetInvertCulling(false);
        // An empty sample issued after the nested camera shows which camera later commands are
        // credited to.
        CommandBuffer* cmd = CommandBufferPool::Get();
        cmd->BeginSample(after);
        cmd->EndSample(after);
        context.ExecuteCommandBuffer(*cmd);
        CommandBufferPool::Release(cmd);
    });
    RenderPipeline::Render();

    // Main's listener runs before its passes are added, so Hand's whole run, cleanup included,
    // falls between "begin @Main" and "add @Main". Frame cleanup is left to the end of the outer
    // frame and comes once.
    const std::vector<std::string> expected = {
        "begin @Main", "begin @Hand",   "add @Hand",   "setup P @Hand",   "configure P", "execute P @Hand", "cleanup P",
        "add @Main",   "setup P @Main", "configure P", "execute P @Main", "cleanup P",   "frame P"};
    EXPECT_EQ(calls, expected);
    const auto& frame = RenderPipeline::LastFrame();
    ASSERT_EQ(frame.cameras.size(), 2u);
    // Main comes first because its record is opened before its listener draws Hand.
    EXPECT_EQ(frame.cameras[0].camera.Get(), main);
    EXPECT_FALSE(frame.cameras[0].byHand);
    EXPECT_FALSE(frame.cameras[0].invertCulling);
    EXPECT_EQ(frame.cameras[0].cullingMatrix, main->projectionMatrix() * main->transform()->worldToLocalMatrix());
    const auto& drawn = frame.cameras[1];
    EXPECT_EQ(drawn.camera.Get(), hand);
    EXPECT_TRUE(drawn.byHand);
    EXPECT_TRUE(drawn.invertCulling);
    EXPECT_EQ(drawn.viewMatrix, view);
    EXPECT_EQ(drawn.projectionMatrix, projection);
    EXPECT_EQ(drawn.cullingMatrix, culling);
    EXPECT_EQ(hand->renderCount(), 1);
    // What the outer listener did after the hand-drawn camera is the outer camera's.
    size_t afterCamera = 99;
    // The name is compared by address, so only this sampler's own sample matches. If none is
    // found, the index stays 99 and the check below fails.
    for (const auto& c : frame.commands)
        if (c.command.type == RenderCommand::Type::BeginSample && c.command.name == &after.name())
            afterCamera = c.camera;
    EXPECT_EQ(afterCamera, 0u);
    ASSERT_EQ(frame.passes.size(), 2u);
    // Passes are listed in the order they ran, so Hand's comes before Main's although Main is
    // camera 0.
    EXPECT_EQ(frame.passes[0].camera, 1u);
    EXPECT_EQ(frame.passes[1].camera, 0u);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "camera \"Main\" drawn by hand inside its own rendering; ignored"));

    // From a pass it would take the queue from under the passes.
    struct HandPass : ScriptableRenderPass {
        Camera* hand = nullptr;
        void Execute(ScriptableRenderContext& context, RenderingData&) override {
            RenderPipeline::RenderSingleCamera(context, *hand);
        }
    } handPass;
    handPass.hand = hand;
    feature->passes = {&handPass};
    // The listener is still registered and draws Hand once more before Main's pass tries to.
    RenderPipeline::Render();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "camera \"Hand\" drawn by hand while a camera's passes run; ignored"));
    EXPECT_EQ(hand->renderCount(), 2);  // the listener's, not the pass's

    // Outside a camera's rendering there is nothing to draw it inside.
    ScriptableRenderContext loose;
    RenderPipeline::RenderSingleCamera(loose, *hand);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "camera \"Hand\" drawn by hand outside a camera's rendering; ignored"));
    EXPECT_EQ(hand->renderCount(), 2);
}

TEST_F(PipelineTest, TheOpaqueTextureFollowsTheCameraElseThePipelineAndTheSkyTheCamerasOwn) {
    using Option = CameraRenderSettings::OpaqueTextureOption;
    Camera* c = MakeCamera("Main", 0);
    auto* settings = c->sceneObject()->GetComponent<CameraRenderSettings>();
    auto sky = Shader::Create("Sky", {""});
    auto skyMaterial = Material::Create("Sky", sky.get());
    // The last field is the expected result: On and Off decide by themselves, and only
    // UsePipelineSettings looks at the pipeline's flag.
    struct Case {
        Option option;
        bool pipeline;
        bool made;
    };
    for (const Case& k :
         {Case{Option::UsePipelineSettings, false, false}, Case{Option::UsePipelineSettings, true, true},
          Case{Option::Off, true, false}, Case{Option::On, false, true}}) {
        settings->requiresColorOption = k.option;
        RenderPipelineAsset::Current().supportsCameraOpaqueTexture = k.pipeline;
        RenderPipeline::Render();
        EXPECT_EQ(RenderPipeline::LastFrame().cameras[0].opaqueTextureMade, k.made)
            << int(k.option) << " " << k.pipeline;
    }
    EXPECT_EQ(RenderPipeline::LastFrame().cameras[0].sky.Get(), nullptr);
    c->sceneObject()->AddComponent<SkyboxComponent>()->material = skyMaterial.get();
    RenderPipeline::Render();
    EXPECT_EQ(RenderPipeline::LastFrame().cameras[0].sky.Get(), skyMaterial.get());
    // The sky component stays attached; clearing to a colour is enough to leave the sky out.
    c->clearFlags = CameraClearFlags::SolidColor;
    RenderPipeline::Render();
    EXPECT_EQ(RenderPipeline::LastFrame().cameras[0].sky.Get(), nullptr);
}

TEST_F(PipelineTest, ACameraDestroyedAtOnceByItsListenerIsLeftAndTheNextIsDrawn) {
    NotingPass pass("P", 300);
    feature->passes = {&pass};
    MakeCamera("Doomed", 0);
    Camera* next = MakeCamera("Next", 1);
    // The camera is gone before its passes are added, so the pipeline must look again after the
    // listeners and skip it. The reference is dead after the call and is not used again.
    RenderPipeline::AddBeginCameraRendering([](ScriptableRenderContext&, Camera& camera) {
        if (camera.name() == "Doomed") DestroyImmediate(camera.sceneObject());
    });
    RenderPipeline::Render();
    EXPECT_EQ(next->renderCount(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"add @Next", "setup P @Next", "configure P", "execute P @Next",
                                               "cleanup P", "frame P"}));
}
