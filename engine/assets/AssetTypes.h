#pragma once
// The kinds of asset a bundle can hold and the engine objects they become when loaded. Kinds form a tree
// (every texture kind derives from the texture, the override controller from the controller, every kind
// from the plain engine object), and the classes mirror it so that "is this asset a T" is a cast.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/ShaderIds.h"
#include "engine/core/Object.h"

namespace engine {

enum class AssetKind : int32_t {
    Object = 0,
    Prefab,  // scene-object template
    Material,
    Mesh,
    Shader,
    Sprite,
    Texture,
    CustomRenderTexture,
    RenderTexture,
    Texture2D,
    Texture3D,
    Cubemap,
    WebCamTexture,
    SparseTexture,
    AnimationClip,
    AudioClip,
    AnimatorOverrideController,
    AnimatorController,
    Skybox,
    TextAsset,
    Font,
    Avatar,
    AudioMixer,
    AvatarMask,
    VideoClip,
    SceneAsset,
    TimelineAsset,
};

// The kind a kind derives from; the plain object has none (answers itself).
inline AssetKind BaseKind(AssetKind kind) {
    switch (kind) {
        case AssetKind::CustomRenderTexture: return AssetKind::RenderTexture;
        case AssetKind::RenderTexture:
        case AssetKind::Texture2D:
        case AssetKind::Texture3D:
        case AssetKind::Cubemap:
        case AssetKind::WebCamTexture:
        case AssetKind::SparseTexture: return AssetKind::Texture;
        case AssetKind::AnimatorOverrideController: return AssetKind::AnimatorController;
        default: return AssetKind::Object;
    }
}

// True when `kind` equals `base` or derives from it.
inline bool IsKindOf(AssetKind kind, AssetKind base) {
    for (;;) {
        if (kind == base) return true;
        if (kind == AssetKind::Object) return false;
        kind = BaseKind(kind);
    }
}

inline std::string_view KindName(AssetKind kind) {
    static constexpr std::string_view names[] = {"Object",
                                                 "Prefab",
                                                 "Material",
                                                 "Mesh",
                                                 "Shader",
                                                 "Sprite",
                                                 "Texture",
                                                 "CustomRenderTexture",
                                                 "RenderTexture",
                                                 "Texture2D",
                                                 "Texture3D",
                                                 "Cubemap",
                                                 "WebCamTexture",
                                                 "SparseTexture",
                                                 "AnimationClip",
                                                 "AudioClip",
                                                 "AnimatorOverrideController",
                                                 "AnimatorController",
                                                 "Skybox",
                                                 "TextAsset",
                                                 "Font",
                                                 "Avatar",
                                                 "AudioMixer",
                                                 "AvatarMask",
                                                 "VideoClip",
                                                 "SceneAsset",
                                                 "TimelineAsset"};
    auto i = static_cast<size_t>(kind);
    return i < std::size(names) ? names[i] : "Object";
}

// The kind named in a bundle's index ("Prefab", "Sprite", "TextAsset" ...); "GameObject" is the template
// too. An unknown name is a plain object.
inline AssetKind KindFromName(std::string_view name) {
    if (name == "GameObject") return AssetKind::Prefab;
    for (int32_t i = 0; i <= static_cast<int32_t>(AssetKind::TimelineAsset); ++i) {
        if (KindName(static_cast<AssetKind>(i)) == name) return static_cast<AssetKind>(i);
    }
    return AssetKind::Object;
}

// A loaded asset: its name, its kind and the bytes the bundle stored for it.
class Asset : public Object {
public:
    static constexpr AssetKind StaticKind = AssetKind::Object;

    Asset(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Object(std::move(name)), kind_(kind), bytes_(std::move(bytes)) {
        Object::Register(*this, ObjectOrigin::Asset);
    }
    AssetKind kind() const { return kind_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
    // The same bytes read in place, for a reader that need not copy an asset of many megabytes.
    std::string_view textView() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
    AssetKind kind_;
    std::vector<uint8_t> bytes_;
};

#define YARV_ASSET_CLASS(Name, Base)                                                    \
    class Name : public Base {                                                          \
    public:                                                                             \
        static constexpr AssetKind StaticKind = AssetKind::Name;                        \
        Name(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind) \
            : Base(std::move(name), std::move(bytes), kind) {}                          \
    };

YARV_ASSET_CLASS(Prefab, Asset)
YARV_ASSET_CLASS(Mesh, Asset)
YARV_ASSET_CLASS(Texture, Asset)
// A picture cut from a texture; the texture it was cut from is what a material shows of it.
class Sprite : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::Sprite;
    Sprite(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Asset(std::move(name), std::move(bytes), kind) {}
    Handle<Texture> texture;
};
// A texture the pipeline draws into. Nothing is drawn headless; what is kept is whether its contents exist:
// made on first use (Create), let go by Release and made again by the next use.
class RenderTexture : public Texture {
public:
    static constexpr AssetKind StaticKind = AssetKind::RenderTexture;
    RenderTexture(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Texture(std::move(name), std::move(bytes), kind) {}
    bool IsCreated() const { return created_; }
    void Create() { created_ = true; }
    void Release() {
        if (created_) ++releases_;
        created_ = false;
    }
    // Times contents that existed were let go.
    int32_t releaseCount() const { return releases_; }
    // Says the contents need not be kept for the next draw into it (a full overwrite follows); counted.
    void DiscardContents() { ++discards_; }
    int32_t discardCount() const { return discards_; }

private:
    bool created_ = false;
    int32_t releases_ = 0;
    int32_t discards_ = 0;
};
YARV_ASSET_CLASS(CustomRenderTexture, RenderTexture)
YARV_ASSET_CLASS(Texture2D, Texture)
YARV_ASSET_CLASS(Texture3D, Texture)
YARV_ASSET_CLASS(Cubemap, Texture)
YARV_ASSET_CLASS(WebCamTexture, Texture)
YARV_ASSET_CLASS(SparseTexture, Texture)
// An animation clip: how long it runs and at how many frames a second it was sampled. Nothing is animated.
class AnimationClip : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::AnimationClip;
    AnimationClip(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Asset(std::move(name), std::move(bytes), kind) {}
    // A clip made in code (tests, generated motions).
    static std::unique_ptr<AnimationClip> Create(std::string name, float length, float frameRate = 30.0f) {
        auto clip = std::make_unique<AnimationClip>(std::move(name), std::vector<uint8_t>{});
        clip->length = length;
        clip->frameRate = frameRate;
        return clip;
    }
    float length = 0.0f;
    float frameRate = 30.0f;
    // Bytes the clip takes once loaded, as the importer measured them; unset (below 0), its stored bytes.
    int64_t runtimeMemory = -1;
    int64_t RuntimeMemorySize() const { return runtimeMemory >= 0 ? runtimeMemory : int64_t(bytes().size()); }

    // A call the clip makes on its object's receivers when playback passes `time` seconds.
    struct Event {
        float time = 0.0f;
        std::string functionName;
        int32_t intParameter = 0;
        float floatParameter = 0.0f;
    };
    std::vector<Event> events;
    void AddEvent(Event event) { events.push_back(std::move(event)); }
};
using AnimationEvent = AnimationClip::Event;

struct AnimatorControllerLayout;

// An animator controller: the clips its states play, in the order it lists them, and the state machine
// (layers, states, parameters, behaviours) animators that use it play. A controller read from a bundle or
// a template holds both (AnimatorControllerFormat.h); one made in code may hold clips only, and its
// animators keep the layers they were given by hand.
class AnimatorController : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::AnimatorController;
    // A controller's bytes are its record (AnimatorControllerFormat.h); bytes that are no such record give a
    // controller without states, with a warning naming it. An override controller's bytes are not read.
    AnimatorController(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind);
    ~AnimatorController() override;
    std::vector<Handle<AnimationClip>> animationClips;
    // Its state machine; none for a controller without states.
    std::shared_ptr<const AnimatorControllerLayout> layout;
    // The clips its record carried, which animationClips points at.
    std::vector<std::unique_ptr<AnimationClip>> ownedClips;
};

// A controller that plays another one's states with some of its clips swapped: pairs of (the base
// controller's clip, the clip played in its place), in order; a pair whose override is empty keeps the base
// clip.
class AnimatorOverrideController : public AnimatorController {
public:
    static constexpr AssetKind StaticKind = AssetKind::AnimatorOverrideController;
    AnimatorOverrideController(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : AnimatorController(std::move(name), std::move(bytes), kind) {}
    Handle<AnimatorController> runtimeAnimatorController;
    std::vector<std::pair<Handle<AnimationClip>, Handle<AnimationClip>>> overrides;
    // The override of the base clip named `name`; none when there is no such pair or it keeps the base clip.
    AnimationClip* OverrideOf(std::string_view name) const {
        for (const auto& [base, over] : overrides)
            if (base && base->name() == name) return over.Get();
        return nullptr;
    }
};
YARV_ASSET_CLASS(Skybox, Asset)
YARV_ASSET_CLASS(TextAsset, Asset)
YARV_ASSET_CLASS(Font, Asset)
YARV_ASSET_CLASS(Avatar, Asset)
YARV_ASSET_CLASS(AvatarMask, Asset)
YARV_ASSET_CLASS(SceneAsset, Asset)

#undef YARV_ASSET_CLASS

// Render queues of the pipeline: opaque up to 2500, transparent above.
namespace RenderQueue {
inline constexpr int32_t Background = 1000;
inline constexpr int32_t Geometry = 2000;
inline constexpr int32_t AlphaTest = 2450;
inline constexpr int32_t GeometryLast = 2500;
inline constexpr int32_t Transparent = 3000;
inline constexpr int32_t Overlay = 4000;
}  // namespace RenderQueue

// The kinds of value a shader declares for its materials.
enum class ShaderPropertyType : int32_t { Float = 0, Int = 1, Color = 2, Vector = 3, Matrix = 4, Texture = 5 };

// One value of a material (or a shader's default for it). Colours and vectors share their four floats.
struct MaterialValue {
    ShaderPropertyType type = ShaderPropertyType::Float;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    glm::vec4 vector{0.0f};
    glm::mat4 matrix{1.0f};
    Handle<Texture> texture;
};

// A shader as the pipeline sees it: its passes, each with its light-mode tag, its render queue and the
// properties its materials carry. A pass without a light mode is drawn as "SRPDefaultUnlit". Nothing is
// compiled.
class Shader : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::Shader;
    struct Pass {
        std::string name;
        ShaderTagId lightMode;
    };
    struct Property {
        std::string name;
        MaterialValue defaultValue;
    };

    Shader(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Asset(std::move(name), std::move(bytes), kind) {}
    // A shader made in code: light modes of its passes in pass order (an empty one: no tag).
    static std::unique_ptr<Shader> Create(std::string name, std::vector<std::string> lightModes,
                                          int32_t renderQueue = RenderQueue::Geometry) {
        auto shader = std::make_unique<Shader>(std::move(name), std::vector<uint8_t>{});
        shader->renderQueue = renderQueue;
        for (size_t i = 0; i < lightModes.size(); ++i)
            shader->passes.push_back({"Pass" + std::to_string(i), ShaderTagId(lightModes[i])});
        return shader;
    }

    // Declares a property (again: replaces its default). Returns the shader, so that declarations chain.
    Shader& AddFloat(std::string name, float value = 0.0f);
    Shader& AddInt(std::string name, int32_t value = 0);
    Shader& AddColor(std::string name, const glm::vec4& value = glm::vec4(1.0f));
    Shader& AddVector(std::string name, const glm::vec4& value = glm::vec4(0.0f));
    Shader& AddMatrix(std::string name, const glm::mat4& value = glm::mat4(1.0f));
    Shader& AddTexture(std::string name, Handle<Texture> value = {});
    // The declared property of that name, or null.
    const Property* FindProperty(std::string_view name) const;
    const std::vector<Property>& properties() const { return properties_; }

    int32_t renderQueue = RenderQueue::Geometry;
    std::vector<Pass> passes;
    // Its subshader's tags ("RenderType" ...), which a material's override tags replace.
    std::vector<std::pair<std::string, std::string>> tags;

private:
    Shader& Declare(std::string name, MaterialValue value);
    Shader& DeclareFour(std::string name, ShaderPropertyType type, const glm::vec4& value);
    std::vector<Property> properties_;
};

// A material: its shader, unless -1 its own render queue, and a value for each property its shader declares
// (the shader's default until set). Values of names the shader does not declare are not kept, as the pipeline
// would never read them. Keywords, passes switched off by name and override tags travel with it.
//
// Copies (Instantiate) are run-time objects with their own ids; they live in the run-time asset store until
// DestroyCopy, which frees them at once, or until the world is reset.
class Material : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::Material;
    Material(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Asset(std::move(name), std::move(bytes), kind) {}
    static std::unique_ptr<Material> Create(std::string name, const Shader* shader, int32_t renderQueue = -1) {
        auto material = std::make_unique<Material>(std::move(name), std::vector<uint8_t>{});
        material->shader = Handle<Shader>(shader);
        material->renderQueueOverride = renderQueue;
        return material;
    }

    // A copy of `source` (shader, queue, values, keywords, passes, tags) named "<name> (Instance)".
    static Material* Instantiate(const Material& source);
    // Frees a copy made by Instantiate at once; false (nothing happens) for any other material.
    static bool DestroyCopy(Material* material);
    // Copies alive in the store.
    static size_t CopyCount();

    // The queue it draws in: its own, else its shader's, else the geometry queue.
    int32_t renderQueue() const {
        if (renderQueueOverride >= 0) return renderQueueOverride;
        const Shader* s = shader.Get();
        return s ? s->renderQueue : RenderQueue::Geometry;
    }

    // Whether its shader declares the property.
    bool HasProperty(std::string_view name) const;
    // Setters of a property its shader does not declare do nothing; getters of one answer the zero value
    // (colour (0, 0, 0, 0), the identity matrix, no texture).
    void SetFloat(std::string_view name, float value);
    void SetInt(std::string_view name, int32_t value);
    void SetColor(std::string_view name, const glm::vec4& value);
    void SetVector(std::string_view name, const glm::vec4& value);
    void SetMatrix(std::string_view name, const glm::mat4& value);
    // Inline, as the keyword and pass switches below: effects set them on shared materials every frame, and
    // with the name a literal of the caller the comparisons need no library call.
    void SetTexture(std::string_view name, Handle<Texture> value) {
        if (MaterialValue* v = Write(name)) v->texture = value;
    }
    float GetFloat(std::string_view name) const;
    int32_t GetInt(std::string_view name) const;
    glm::vec4 GetColor(std::string_view name) const;
    glm::vec4 GetVector(std::string_view name) const;
    glm::mat4 GetMatrix(std::string_view name) const;
    Texture* GetTexture(std::string_view name) const;

    void EnableKeyword(std::string_view keyword) {
        if (!Contains(keywords_, keyword)) keywords_.emplace_back(keyword);
    }
    void DisableKeyword(std::string_view keyword) {
        if (Contains(keywords_, keyword)) Remove(keywords_, keyword);
    }
    bool IsKeywordEnabled(std::string_view keyword) const { return Contains(keywords_, keyword); }
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

    // Passes are on unless switched off, named by their light mode.
    void SetShaderPassEnabled(std::string_view passName, bool enabled) {
        if (Contains(disabledPasses_, passName) != enabled) return;
        if (enabled)
            Remove(disabledPasses_, passName);
        else
            disabledPasses_.emplace_back(passName);
    }
    bool GetShaderPassEnabled(std::string_view passName) const { return !Contains(disabledPasses_, passName); }

    // An override tag set on the material wins over the shader's; `defaultValue` when neither has one.
    void SetOverrideTag(std::string_view tag, std::string_view value);
    std::string GetTag(std::string_view tag, std::string_view defaultValue = {}) const;

    Handle<Shader> shader;
    int32_t renderQueueOverride = -1;

private:
    struct Entry {
        std::string name;
        MaterialValue value;
    };
    // The entry of a declared property, made from the shader's default on first write; null when undeclared.
    MaterialValue* Write(std::string_view name) {
        for (Entry& e : values_)
            if (e.name == name) return &e.value;
        return AddEntry(name);
    }
    // Write's second half: the entry made for a name not written yet.
    MaterialValue* AddEntry(std::string_view name);
    static bool Contains(const std::vector<std::string>& names, std::string_view name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    }
    static void Remove(std::vector<std::string>& names, std::string_view name);
    // The value to read: the written one, else the shader's default, else null.
    const MaterialValue* Read(std::string_view name) const;

    std::vector<Entry> values_;
    std::vector<std::string> keywords_;
    std::vector<std::string> disabledPasses_;
    std::vector<std::pair<std::string, std::string>> tags_;
};

// A 4 x 4 opaque white texture that lives for the process (what an unset texture property samples).
Texture2D* WhiteTexture();
// The same in opaque black (what a texture property is given to sample nothing).
Texture2D* BlackTexture();

// A sound clip. Its bytes are a JSON record {"length": seconds, "frequency": Hz, "channels": n}; nothing is
// decoded, the clip only knows how long it is. Bytes that are no such record give an empty clip, with a
// warning the first time the clip is read.
class AudioClip : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::AudioClip;
    AudioClip(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Asset(std::move(name), std::move(bytes), kind) {}
    // A clip made in code (tests, generated sounds).
    static std::unique_ptr<AudioClip> Create(std::string name, float length, int32_t frequency = 44100);

    float length() const;
    int32_t samples() const;
    int32_t frequency() const;

private:
    void Read() const;
    mutable bool read_ = false;
    mutable float length_ = 0;
    mutable int32_t frequency_ = 0;
    mutable int32_t samples_ = 0;
};

// What a video holds here: its bytes are a JSON record {"length": seconds, "frameRate": frames per second,
// "width": pixels, "height": pixels}; nothing is decoded.
struct VideoFacts {
    double length = 0;
    double frameRate = 30;
    int32_t width = 0;
    int32_t height = 0;
    // Sound tracks the video carries ("audioTracks", 1 when not given).
    uint16_t audioTrackCount = 1;
    // Frames of the whole video.
    uint64_t frameCount() const;
    // None when the bytes are no such record (or hold an impossible length or rate).
    static std::optional<VideoFacts> Read(const std::vector<uint8_t>& bytes);
};

class VideoClip : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::VideoClip;
    VideoClip(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind)
        : Asset(std::move(name), std::move(bytes), kind) {}
    // A clip made in code (tests, the demo).
    static std::unique_ptr<VideoClip> Create(std::string name, double length, double frameRate = 30,
                                             uint16_t audioTracks = 1);
    // The sound tracks of the clip; 0 for bytes that are no video record.
    uint16_t audioTrackCount() const { return facts() ? facts()->audioTrackCount : 0; }
    // The clip's facts; none for bytes that are no video record.
    const std::optional<VideoFacts>& facts() const;

private:
    mutable bool read_ = false;
    mutable std::optional<VideoFacts> facts_;
};

// A group of a mixer: its name and its path from the master group ("Master/SFX/UI").
struct AudioMixerGroup {
    std::string name;
    std::string path;
};

// A mixer: groups and exposed float parameters, from the JSON record
// {"groups": [{"name": .., "path": ..}], "parameters": {"volume_UI": 0.0}}. Nothing is mixed; the
// parameters keep what was set.
class AudioMixer : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::AudioMixer;
    AudioMixer(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind);

    // Groups whose path contains `subPath` (the whole path for an empty one), in mixer order.
    std::vector<const AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;
    // Whether `group` is among the groups FindMatchingGroups(subPath) gives: for callers that walk groups()
    // themselves and keep no list.
    static bool Matches(const AudioMixerGroup& group, std::string_view subPath) {
        return group.path.find(subPath) != std::string::npos;
    }
    const std::vector<AudioMixerGroup>& groups() const { return groups_; }
    // False for a parameter the mixer does not expose.
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;

private:
    std::vector<AudioMixerGroup> groups_;
    std::map<std::string, float, std::less<>> parameters_;
};

// A timeline as a bundle stores it: its JSON (engine/timeline reads it). The directors of templates name
// their timeline, and find it among the loaded ones by that name.
class TimelineAssetFile : public Asset {
public:
    static constexpr AssetKind StaticKind = AssetKind::TimelineAsset;
    TimelineAssetFile(std::string name, std::vector<uint8_t> bytes, AssetKind kind = StaticKind);
    ~TimelineAssetFile() override;
    // The most recently loaded live one of that name, or null.
    static TimelineAssetFile* FindLoaded(std::string_view name);
};

// The object of the given kind holding the bytes.
inline std::unique_ptr<Asset> CreateAsset(AssetKind kind, std::string name, std::vector<uint8_t> bytes) {
#define YARV_MAKE(Name) \
    case AssetKind::Name: return std::make_unique<Name>(std::move(name), std::move(bytes))
    switch (kind) {
        YARV_MAKE(Prefab);
        YARV_MAKE(Material);
        YARV_MAKE(Mesh);
        YARV_MAKE(Shader);
        YARV_MAKE(Sprite);
        YARV_MAKE(Texture);
        YARV_MAKE(RenderTexture);
        YARV_MAKE(CustomRenderTexture);
        YARV_MAKE(Texture2D);
        YARV_MAKE(Texture3D);
        YARV_MAKE(Cubemap);
        YARV_MAKE(WebCamTexture);
        YARV_MAKE(SparseTexture);
        YARV_MAKE(AnimationClip);
        YARV_MAKE(AudioClip);
        YARV_MAKE(AnimatorController);
        YARV_MAKE(AnimatorOverrideController);
        YARV_MAKE(Skybox);
        YARV_MAKE(TextAsset);
        YARV_MAKE(Font);
        YARV_MAKE(Avatar);
        YARV_MAKE(AudioMixer);
        YARV_MAKE(AvatarMask);
        YARV_MAKE(VideoClip);
        YARV_MAKE(SceneAsset);
        case AssetKind::TimelineAsset: return std::make_unique<TimelineAssetFile>(std::move(name), std::move(bytes));
        case AssetKind::Object: break;
    }
#undef YARV_MAKE
    return std::make_unique<Asset>(std::move(name), std::move(bytes));
}

}  // namespace engine
