#pragma once
// The component that binds an interface object to the script table of the same name: it injects the
// object's authored parts into the table, calls the table's Awake, Start and OnDestroy, and binds
// script functions to the buttons, toggles, sliders, text inputs and long-press areas under it, with
// click throttling, the click sound and the global before- and after-click events.
//
// A listener a view adds to a widget acts only while its binding is still in place: after RemoveClick,
// ClearClick or the view's end it does nothing, even though ClearClick leaves it on the widget (its
// pooled handler may already serve another binding).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "host/components/Listener.h"
#include "host/frame/Base.h"
#include "host/views/CDUnit.h"
#include "host/views/LuaFieldPair.h"

namespace LuaFramework {

class LuaBehaviour : public View {
public:
    LuaBehaviour() = default;
    // Copies (Instantiate) carry the authored settings and fields, not the bindings.
    LuaBehaviour(const LuaBehaviour& other);

    // Authored on the template.
    bool AutoInject = false;
    bool InjectAllLuaBehaviours = false;
    bool FieldNameToLowercase = false;
    std::vector<LuaFieldPair> Fields;
    // Called once with the object's name when the view is destroyed, then cleared.
    std::function<void(const std::string&)> onLuaBehavDestroy;

    static inline float Interval = 1.0f;
    static constexpr const char* SUFFIX = "Panel";
    using SortingLayerListener = YarvGame::Components::Listener<engine::SceneObject*, std::string, int>;
    static std::vector<SortingLayerListener>& onPanelSortingLayerChanged();

    // The table this view is bound to, from the object's name.
    std::string LuaTableName() const;
    static std::string TableNameFor(const std::string& objectName);
    // The bound table, looked up as a global of the running state when first needed (a miss is logged).
    engine::LuaTable self();

    // Writes gameObject, transform, luabehaviour and the fields into the table. An empty table
    // raises engine::LuaArgumentError naming "table".
    void Inject(const engine::LuaTable& table);

    // Script clicks on a button (args (go) / (self, go, data) / (self, go)) or a toggle (the same
    // followed by isOn).
    void AddClick(engine::SceneObject* go, const engine::LuaFunction& func, bool useInterval = false,
                  float interval = 0.0f);
    void AddClick(engine::SceneObject* go, const engine::LuaFunction& func, const engine::LuaTable& self,
                  const engine::LuaValue& data, bool useInterval = false, float interval = 0.0f);
    void AddClickSelf(engine::SceneObject* go, const engine::LuaFunction& func, const engine::LuaTable& self,
                      bool useInterval = false, float interval = 0.0f);
    // A native click: not throttled, no before-click event, not recorded in buttons.
    void AddClick(engine::SceneObject* go, std::function<void(engine::SceneObject*)> callback);

    // Long presses; see the overload table of the views' documentation.
    void AddLongClick(engine::SceneObject* go, float delay, const engine::LuaFunction& longFn);
    void AddLongClick(engine::SceneObject* go, float delay, const engine::LuaFunction& longFn,
                      const engine::LuaFunction& shortFn, const engine::LuaFunction& upFn,
                      const engine::LuaValue& data);
    void AddLongClick(engine::SceneObject* go, float delay, const engine::LuaFunction& longFn,
                      const engine::LuaFunction& shortFn, const engine::LuaFunction& downFn,
                      const engine::LuaFunction& upFn, const engine::LuaValue& data);
    void AddLongClick(engine::SceneObject* go, float delay, const engine::LuaFunction& longFn,
                      const engine::LuaFunction& shortFn, const engine::LuaFunction& downFn,
                      const engine::LuaFunction& upFn, bool enableDelay);
    void AddLongClickRepeat(engine::SceneObject* go, float delay, float interval, const engine::LuaFunction& longFn);
    void AddLongClickRepeat(engine::SceneObject* go, float delay, float interval, const engine::LuaFunction& longFn,
                            const engine::LuaFunction& shortFn, const engine::LuaFunction& upFn,
                            const engine::LuaValue& data);
    void AddLongClickSelf(engine::SceneObject* go, float delay, const engine::LuaFunction& longFn,
                          const engine::LuaFunction& shortFn, const engine::LuaTable& self,
                          const engine::LuaValue& data);

    void AddValueChange(engine::SceneObject* go, const engine::LuaFunction& func);
    void AddValueChange(engine::SceneObject* go, const engine::LuaFunction& func, const engine::LuaTable& self);
    void AddEndEdit(engine::SceneObject* go, const engine::LuaFunction& func, const engine::LuaTable& self);
    void RemoveValueChange(engine::SceneObject* go);
    void RemoveEndEdit(engine::SceneObject* go);
    void RemoveClick(engine::SceneObject* go);
    void ClearClick();

    static void AddSortingLayerChangedListener(const SortingLayerListener& listener);
    static void RemoveSortingLayerChangedListener(const SortingLayerListener& listener);
    void OnSortingLayerChanged(const std::string& layerName, int order);

    // Click targets for buttons wired where the view is authored.
    void OnClick();
    void OnClickEvent(engine::SceneObject* go);

    // The click sound: the target's SoundID through "AudioMgr", else the script's Audio.PressButtonSound.
    static void PlayButtonSound(engine::SceneObject* go);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // Fields that point into the copied tree point at the copy's objects.
    void RemapReferences(const engine::ObjectRemap& remap) override;

    // What is bound, by target instance id (for tests and tools).
    const std::map<int32_t, std::shared_ptr<DelayLuaFun>>& buttons() const { return buttons_; }
    size_t boundFunctionCount() const;

private:
    enum class ArgForm { Go, SelfGoData, SelfGo, GoData };
    struct BoundArgs {
        ArgForm form = ArgForm::Go;
        engine::LuaTable self;
        engine::LuaValue data;
    };
    enum LongEvents : uint8_t { kLong = 1, kShort = 2, kDown = 4, kUp = 8 };

    void BindClick(engine::SceneObject* go, const engine::LuaFunction& func, BoundArgs args, bool useInterval,
                   float interval);
    void BindLong(engine::SceneObject* go, float delay, bool repeat, float interval, uint8_t events,
                  const engine::LuaFunction& longFn, const engine::LuaFunction& shortFn,
                  const engine::LuaFunction& downFn, const engine::LuaFunction& upFn, BoundArgs args, bool enableDelay);
    void InjectFields(const engine::LuaTable& table, const LuaBehaviour& from, std::set<const LuaBehaviour*>& seen);
    bool IsBound(int32_t id, const DelayLuaFun* handler) const;
    bool IsBound(const std::map<int32_t, engine::LuaFunction>& map, int32_t id, const engine::LuaFunction& fn) const;
    bool IsLongBound(int32_t id, uint32_t binding) const;
    static std::vector<engine::LuaValue> Args(const BoundArgs& bound, engine::SceneObject* go);
    static void GlobalEvent(const char* name, engine::SceneObject* go);

    std::map<int32_t, std::shared_ptr<DelayLuaFun>> buttons_;
    std::map<int32_t, engine::LuaFunction> buttons_long_;
    std::map<int32_t, engine::LuaFunction> buttons_up_;
    std::map<int32_t, engine::LuaFunction> buttons_down_;
    std::map<int32_t, engine::LuaFunction> buttons_value_change_;
    std::map<int32_t, engine::LuaFunction> inputField_event_;
    // The long-press binding in place per target; its listeners act only while it stays.
    std::map<int32_t, uint32_t> longBindings_;
    uint32_t lastLongBinding_ = 0;
    engine::LuaTable injectLuaTable_;
    engine::LuaTable mSelf_;
};

}  // namespace LuaFramework
