/*
 * Connects a scene view to the Lua table named after its scene object. Awake can inject the
 * configured fields into that table, and lifecycle calls are forwarded to it by name. Binding
 * methods store a script function or pooled handler under the scene object's instance id and add a
 * widget listener. That listener holds handles and checks the stored entry before it acts, so
 * dropping the entry is enough to silence it. Binding again first removes the earlier binding of
 * the same kind. The sorting-layer listeners are one static list shared by the views.
 */
#include "host/views/LuaBehaviour.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/Widgets.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"
#include "host/views/SoundID.h"
#include "scene/input/LongPressEventTrigger.h"

namespace LuaFramework {

namespace {

using engine::LuaFunction;
using engine::LuaTable;
using engine::LuaValue;
using engine::SceneObject;
using YarvGame::Input::LongPressEventTrigger;

// Bound functions report their errors to the event that called them.
void CallOrThrow(const LuaFunction& fn, const std::vector<LuaValue>& args) {
    // An unset function is skipped quietly, so callers may pass optional ones without checking.
    if (!fn.IsValid()) return;
    std::string error;
    if (!fn.Call(args, &error) && !error.empty()) throw engine::LuaException(error);
}

// Gives null when no manager is registered or when it does not implement ISoundPlayer, so callers
// need a fallback.
ISoundPlayer* AudioMgr() {
    engine::Object* manager = AppFacade::Instance().GetManager<engine::Object>(ManagerName::AudioMgr);
    return dynamic_cast<ISoundPlayer*>(manager);
}

void Erase(std::map<int32_t, LuaFunction>& map, int32_t id) {
    auto it = map.find(id);
    if (it == map.end()) return;
    it->second.Reset();
    map.erase(it);
}

}  // namespace

// Copies the configured data only. Bindings, the cached script tables and the destroy callback
// start out empty, so a copy looks up its own table and has to be bound anew.
LuaBehaviour::LuaBehaviour(const LuaBehaviour& other)
    : View(other),
      AutoInject(other.AutoInject),
      InjectAllLuaBehaviours(other.InjectAllLuaBehaviours),
      FieldNameToLowercase(other.FieldNameToLowercase),
      Fields(other.Fields) {}

// The world reset empties the list. The registration runs once, on first use, and its lambda calls
// back in here only at reset time, when the static is already set up.
std::vector<LuaBehaviour::SortingLayerListener>& LuaBehaviour::onPanelSortingLayerChanged() {
    static std::vector<SortingLayerListener> listeners;
    static const bool registered = [] {
        engine::World::RegisterReset("LuaBehaviour.onPanelSortingLayerChanged",
                                     [] { onPanelSortingLayerChanged().clear(); });
        return true;
    }();
    (void)registered;
    return listeners;
}

// Cuts whatever follows the last occurrence of SUFFIX. Writing S for the suffix, "BagS" stays as
// it is, "BagS(Clone)" becomes "BagS", and "Bag", which has no suffix, is returned unchanged.
std::string LuaBehaviour::TableNameFor(const std::string& name) {
    const std::string suffix = SUFFIX;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name;
    size_t last = name.rfind(suffix);
    // The suffix itself is kept: for a suffix of length 4 found at position 3, the first 7
    // characters remain.
    if (last != std::string::npos) return name.substr(0, last + suffix.size());
    return name;
}

std::string LuaBehaviour::LuaTableName() const { return TableNameFor(sceneObject() ? sceneObject()->name() : ""); }

// Looks the table up on first use and caches it. A failed lookup leaves the cache invalid, so the
// next call tries again. Without an open script state the result is an empty table and nothing is
// logged.
LuaTable LuaBehaviour::self() {
    if (mSelf_.IsValid()) return mSelf_;
    ::LuaFramework::LuaManager* manager = ::LuaFramework::LuaManager::Find();
    if (!manager || !manager->Lua() || !manager->Lua()->IsOpen()) return {};
    std::string name = LuaTableName();
    mSelf_ = manager->Lua()->GetTable(name);
    if (!mSelf_.IsValid()) engine::Log::ErrorF("Lua table {} not exists", name);
    return mSelf_;
}

// Writes the view and its fields into the table. Injecting the same table twice in a row does
// nothing, so values the scripts have changed since are kept. An invalid table throws, which
// callers passing the result of self() must expect.
void LuaBehaviour::Inject(const LuaTable& table) {
    if (!table.IsValid()) throw engine::LuaArgumentError("argument is null: table");
    if (injectLuaTable_.IsValid() && injectLuaTable_ == table) return;
    // These three keys are written before the fields, so a field with the same key replaces them.
    table.Set("gameObject", engine::LuaObject(sceneObject()));
    table.Set("transform", engine::LuaObject(transform()));
    table.Set("luabehaviour", engine::LuaObject(this));
    std::set<const LuaBehaviour*> seen;
    InjectFields(table, *this, seen);
    // Remembered last: if a write above throws, the next call starts the injection again instead
    // of taking it as done.
    injectLuaTable_ = table;
}

// Nested views write into the same table as the outer one, not into their own, so with equal keys
// the later write wins. The walk goes depth first in the order of Fields.
void LuaBehaviour::InjectFields(const LuaTable& table, const LuaBehaviour& from, std::set<const LuaBehaviour*>& seen) {
    // Two views that refer to each other would otherwise inject without end.
    if (!seen.insert(&from).second) return;
    for (const LuaFieldPair& pair : from.Fields) {
        switch (pair.T) {
            case LuaFieldType::SceneObject:
            case LuaFieldType::Asset: table.Set(pair.K, engine::LuaObject(pair.V.Get())); break;
            case LuaFieldType::String: table.Set(pair.K, LuaValue(pair.V1)); break;
            case LuaFieldType::Number: table.Set(pair.K, LuaValue(static_cast<double>(pair.V2))); break;
            // Booleans share the number slot: 0 is false, any other value is true.
            case LuaFieldType::Boolean: table.Set(pair.K, LuaValue(pair.V2 != 0.0f)); break;
            case LuaFieldType::Component: {
                table.Set(pair.K, engine::LuaObject(pair.V.Get()));
                auto* nested = dynamic_cast<LuaBehaviour*>(pair.V.Get());
                // The switch is read from the view that started the injection, not from `from`, so
                // it governs the whole walk. A nested view with AutoInject is not descended into,
                // as it fills its own table in Awake.
                if (InjectAllLuaBehaviours && nested && !nested->AutoInject) InjectFields(table, *nested, seen);
                break;
            }
            default: break;  // 4-7: nothing is written
        }
    }
}

// Builds the leading arguments of a script call. SelfGoData, for example, gives (self, go, data),
// and a toggle then appends its state as the fourth.
std::vector<LuaValue> LuaBehaviour::Args(const BoundArgs& bound, SceneObject* go) {
    switch (bound.form) {
        case ArgForm::Go: return {engine::LuaObject(go)};
        case ArgForm::GoData: return {engine::LuaObject(go), bound.data};
        case ArgForm::SelfGo: return {LuaValue(bound.self), engine::LuaObject(go)};
        case ArgForm::SelfGoData: return {LuaValue(bound.self), engine::LuaObject(go), bound.data};
    }
    // Reached only if form holds a value outside the four cases above.
    return {};
}

void LuaBehaviour::GlobalEvent(const char* name, SceneObject* go) {
    Util::CallMethod("EventManager", "OnGlobalEvent", {LuaValue(name), engine::LuaObject(go)});
}

// Plays the object's own sound when it has a SoundID and a player is available. In the other cases
// the scripts play their default button sound.
void LuaBehaviour::PlayButtonSound(SceneObject* go) {
    if (go) {
        if (auto* sound = go->GetComponent<SoundID>()) {
            if (ISoundPlayer* audio = AudioMgr()) {
                audio->PlaySound(sound->soundID);
                return;
            }
        }
    }
    Util::CallMethod("Audio", "PressButtonSound");
}

// The handler is compared by address only and never dereferenced, so a listener may ask this with
// a pointer that is no longer current.
bool LuaBehaviour::IsBound(int32_t id, const DelayLuaFun* handler) const {
    auto it = buttons_.find(id);
    return it != buttons_.end() && it->second.get() == handler;
}

// Handlers are pooled, and a rebind may get the very same one back. The binding number still tells
// the old long-press listeners from the new ones.
bool LuaBehaviour::IsLongBound(int32_t id, uint32_t binding) const {
    auto it = longBindings_.find(id);
    return it != longBindings_.end() && it->second == binding;
}

// True only while this very function is the one stored for the id, so a listener whose function
// was replaced or removed goes quiet.
bool LuaBehaviour::IsBound(const std::map<int32_t, LuaFunction>& map, int32_t id, const LuaFunction& fn) const {
    auto it = map.find(id);
    return it != map.end() && it->second == fn;
}

// ---- clicks ----

void LuaBehaviour::BindClick(SceneObject* go, const LuaFunction& func, BoundArgs args, bool useInterval,
                             float interval) {
    // Returns before RemoveClick, so a call with an invalid function leaves an existing binding in
    // place.
    if (!go || !func.IsValid()) return;
    RemoveClick(go);
    std::shared_ptr<DelayLuaFun> handler = DelayLuaFun::Get();
    handler->Func = func;
    handler->EnableDelay = useInterval;
    // Zero or a negative interval selects the class-wide Interval: 0.5 is used as given, 0 is not.
    handler->Interval = interval > 0.0f ? interval : Interval;
    const int32_t id = go->GetInstanceID();
    // Stored even when the object has neither a button nor a toggle. The handler then waits here
    // until RemoveClick or ClearClick releases it.
    buttons_[id] = handler;

    engine::Handle<LuaBehaviour> view(this);
    engine::Handle<SceneObject> target(go);
    // The listeners use this only to recognise their binding; the handler itself is fetched from
    // buttons_ on each click.
    DelayLuaFun* raw = handler.get();
    // A button takes precedence: on an object with both components the toggle gets no listener.
    // RemoveClick makes the same choice.
    if (auto* button = go->GetComponent<engine::Button>()) {
        button->onClick.AddListener([view, target, raw, id, args] {
            LuaBehaviour* v = view.Get();
            SceneObject* g = target.Get();
            if (!v || !g || !v->IsBound(id, raw)) return;
            // The reference keeps the handler alive through the call, as the script may unbind
            // this click or clear the pool meanwhile.
            std::shared_ptr<DelayLuaFun> keep = v->buttons_[id];
            // Asked before the event and the sound, so that a throttled click causes neither.
            // Invoke asks again, which covers a reset begun by the BeforeClick event.
            if (!keep->CanInvoke()) return;
            GlobalEvent("BeforeClick", g);
            PlayButtonSound(g);
            // A script error leaves here as an exception, so AfterClick is then not sent.
            keep->Invoke(Args(args, g));
            GlobalEvent("AfterClick", g);
        });
    } else if (auto* toggle = go->GetComponent<engine::Toggle>()) {
        toggle->onValueChanged.AddListener([view, target, raw, id, args](bool isOn) {
            LuaBehaviour* v = view.Get();
            SceneObject* g = target.Get();
            if (!v || !g || !v->IsBound(id, raw)) return;
            std::shared_ptr<DelayLuaFun> keep = v->buttons_[id];
            std::vector<LuaValue> call = Args(args, g);
            // The new state comes last, after whatever the argument form supplies: (go, isOn) for
            // the plain form.
            call.emplace_back(isOn);
            // For toggles the function runs first and the events and the sound follow, since
            // acceptance is known only from InvokeToggle. A refused toggle has none of them,
            // although the widget has already changed.
            if (!keep->InvokeToggle(call)) return;
            GlobalEvent("BeforeClick", g);
            PlayButtonSound(g);
            GlobalEvent("AfterClick", g);
        });
    }
}

// The function is called as (go).
void LuaBehaviour::AddClick(SceneObject* go, const LuaFunction& func, bool useInterval, float interval) {
    BindClick(go, func, BoundArgs{ArgForm::Go, {}, {}}, useInterval, interval);
}

// The function is called as (self, go, data).
void LuaBehaviour::AddClick(SceneObject* go, const LuaFunction& func, const LuaTable& self, const LuaValue& data,
                            bool useInterval, float interval) {
    BindClick(go, func, BoundArgs{ArgForm::SelfGoData, self, data}, useInterval, interval);
}

// The function is called as (self, go), without a data argument.
void LuaBehaviour::AddClickSelf(SceneObject* go, const LuaFunction& func, const LuaTable& self, bool useInterval,
                                float interval) {
    BindClick(go, func, BoundArgs{ArgForm::SelfGo, self, {}}, useInterval, interval);
}

// For native callbacks, on buttons only. It bypasses the pooled handlers, so there is no
// throttling, no refusal during a reset and no BeforeClick event.
void LuaBehaviour::AddClick(SceneObject* go, std::function<void(SceneObject*)> callback) {
    if (!go || !callback) return;
    auto* button = go->GetComponent<engine::Button>();
    if (!button) return;
    // Drops the listeners already on the button, script-bound ones included.
    button->onClick.RemoveAllListeners();
    engine::Handle<SceneObject> target(go);
    button->onClick.AddListener([target, callback = std::move(callback)] {
        SceneObject* g = target.Get();
        if (!g) return;
        // The callback runs before the sound, the reverse of the script-bound buttons.
        callback(g);
        auto* sound = g->GetComponent<SoundID>();
        if (ISoundPlayer* audio = AudioMgr()) {
            // An object without a SoundID plays sound 201; the script sound is used only when
            // there is no player.
            audio->PlaySound(sound ? sound->soundID : 201);
        } else {
            Util::CallMethod("Audio", "PressButtonSound");
        }
        GlobalEvent("AfterClick", g);
    });
}

// ---- long presses ----

void LuaBehaviour::BindLong(SceneObject* go, float delay, bool repeat, float interval, uint8_t events,
                            const LuaFunction& longFn, const LuaFunction& shortFn, const LuaFunction& downFn,
                            const LuaFunction& upFn, BoundArgs args, bool enableDelay) {
    // At least one valid function is needed; otherwise the object's present bindings stay
    // untouched.
    if (!go) return;
    if (!longFn.IsValid() && !shortFn.IsValid() && !downFn.IsValid() && !upFn.IsValid()) return;
    // Clicks and long presses share buttons_ and the instance id, so an earlier binding of either
    // kind has to go first.
    RemoveClick(go);
    auto* trigger = go->GetComponent<LongPressEventTrigger>();
    // RemoveClick leaves the component in place, so a rebind finds the earlier trigger and sets it
    // up again.
    if (!trigger) trigger = go->AddComponent<LongPressEventTrigger>();
    if (!trigger) return;
    trigger->TimeDelay = delay;
    trigger->IsRepeat = repeat;
    // Without repeat, the interval from an earlier binding stays in the trigger.
    if (repeat) trigger->TimeInterval = interval;

    const int32_t id = go->GetInstanceID();
    engine::Handle<LuaBehaviour> view(this);
    engine::Handle<SceneObject> target(go);

    // A new number for each call makes listeners of earlier bindings on this object fail
    // IsLongBound. One number covers all the listeners added below.
    const uint32_t binding = ++lastLongBinding_;
    longBindings_[id] = binding;
    // A bound function is called with the arguments, then the after-click event follows.
    auto bindFn = [&](uint8_t event, const LuaFunction& fn, std::map<int32_t, LuaFunction> LuaBehaviour::*map,
                      engine::UiEvent<>& on) {
        // `events` decides which listeners exist, and the function only what they call: a selected
        // event without a function still sends AfterClick.
        if (!(events & event)) return;
        if (fn.IsValid()) (this->*map)[id] = fn;
        // The function is captured as well as stored, so the listener calls its own copy. The map
        // entry serves for counting and clearing.
        on.AddListener([view, target, id, binding, fn, args] {
            LuaBehaviour* v = view.Get();
            SceneObject* g = target.Get();
            if (!v || !g || !v->IsLongBound(id, binding)) return;
            CallOrThrow(fn, Args(args, g));
            GlobalEvent("AfterClick", g);
        });
    };
    bindFn(kLong, longFn, &LuaBehaviour::buttons_long_, trigger->OnLongPress);
    bindFn(kDown, downFn, &LuaBehaviour::buttons_down_, trigger->OnDown);
    bindFn(kUp, upFn, &LuaBehaviour::buttons_up_, trigger->OnUp);

    // The short press differs from the other three: it goes through a pooled handler, which adds
    // throttling and the refusal during a reset, and without a function it gets no listener.
    if ((events & kShort) && shortFn.IsValid()) {
        std::shared_ptr<DelayLuaFun> handler = DelayLuaFun::Get();
        handler->Func = shortFn;
        // With throttling off the handler still refuses while the client resets.
        handler->EnableDelay = enableDelay;
        handler->Interval = Interval;
        buttons_[id] = handler;
        DelayLuaFun* raw = handler.get();
        trigger->OnPress.AddListener([view, target, raw, id, binding, args] {
            LuaBehaviour* v = view.Get();
            SceneObject* g = target.Get();
            // Both checks are needed: the number guards against a handler reused from the pool,
            // the pointer against an entry in buttons_ that was replaced.
            if (!v || !g || !v->IsLongBound(id, binding) || !v->IsBound(id, raw)) return;
            std::shared_ptr<DelayLuaFun> keep = v->buttons_[id];
            if (!keep->CanInvoke()) return;
            keep->Invoke(Args(args, g));
            GlobalEvent("AfterClick", g);
        });
    }
}

// Only the long press is bound; the function is called as (go).
void LuaBehaviour::AddLongClick(SceneObject* go, float delay, const LuaFunction& longFn) {
    BindLong(go, delay, false, 0.0f, kLong, longFn, {}, {}, {}, BoundArgs{ArgForm::Go, {}, {}}, false);
}

// Binds long, short and release; all three functions get (go, data), and the short press is not
// throttled.
void LuaBehaviour::AddLongClick(SceneObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                const LuaFunction& upFn, const LuaValue& data) {
    BindLong(go, delay, false, 0.0f, kLong | kShort | kUp, longFn, shortFn, {}, upFn,
             BoundArgs{ArgForm::GoData, {}, data}, false);
}

// As above with the press-down event added; note that downFn comes before upFn.
void LuaBehaviour::AddLongClick(SceneObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                const LuaFunction& downFn, const LuaFunction& upFn, const LuaValue& data) {
    BindLong(go, delay, false, 0.0f, kLong | kShort | kDown | kUp, longFn, shortFn, downFn, upFn,
             BoundArgs{ArgForm::GoData, {}, data}, false);
}

// The form in which the caller chooses whether short presses are throttled, at the class-wide
// Interval. The functions get (go) alone.
void LuaBehaviour::AddLongClick(SceneObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                const LuaFunction& downFn, const LuaFunction& upFn, bool enableDelay) {
    BindLong(go, delay, false, 0.0f, kLong | kShort | kDown | kUp, longFn, shortFn, downFn, upFn,
             BoundArgs{ArgForm::Go, {}, {}}, enableDelay);
}

// Keeps reporting while held: `delay` goes to the trigger's TimeDelay and `interval` to its
// TimeInterval.
void LuaBehaviour::AddLongClickRepeat(SceneObject* go, float delay, float interval, const LuaFunction& longFn) {
    BindLong(go, delay, true, interval, kLong, longFn, {}, {}, {}, BoundArgs{ArgForm::Go, {}, {}}, false);
}

// The repeating form with short press and release; the functions get (go, data).
void LuaBehaviour::AddLongClickRepeat(SceneObject* go, float delay, float interval, const LuaFunction& longFn,
                                      const LuaFunction& shortFn, const LuaFunction& upFn, const LuaValue& data) {
    BindLong(go, delay, true, interval, kLong | kShort | kUp, longFn, shortFn, {}, upFn,
             BoundArgs{ArgForm::GoData, {}, data}, false);
}

// Binds long and short press; both functions are called as (self, go, data).
void LuaBehaviour::AddLongClickSelf(SceneObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                    const LuaTable& self, const LuaValue& data) {
    BindLong(go, delay, false, 0.0f, kLong | kShort, longFn, shortFn, {}, {},
             BoundArgs{ArgForm::SelfGoData, self, data}, false);
}

// ---- sliders and text input ----

void LuaBehaviour::AddValueChange(SceneObject* go, const LuaFunction& func) {
    if (!go || !func.IsValid()) return;
    RemoveValueChange(go);
    const int32_t id = go->GetInstanceID();
    // Recorded before the slider is looked for, so an object without one still counts in
    // boundFunctionCount until it is removed.
    buttons_value_change_[id] = func;
    auto* slider = go->GetComponent<engine::Slider>();
    if (!slider) return;
    engine::Handle<LuaBehaviour> view(this);
    engine::Handle<SceneObject> target(go);
    slider->onValueChanged.AddListener([view, target, id, func](float value) {
        LuaBehaviour* v = view.Get();
        SceneObject* g = target.Get();
        // After ClearClick the listener is still on the slider, but the entry is gone, so the call
        // ends here.
        if (!v || !g || !v->IsBound(v->buttons_value_change_, id, func)) return;
        GlobalEvent("BeforeClick", g);
        PlayButtonSound(g);
        CallOrThrow(func, {engine::LuaObject(g), LuaValue(static_cast<double>(value))});
        GlobalEvent("AfterClick", g);
    });
}

// Same as the form above, except that the function is called as (self, go, value).
void LuaBehaviour::AddValueChange(SceneObject* go, const LuaFunction& func, const LuaTable& self) {
    if (!go || !func.IsValid()) return;
    RemoveValueChange(go);
    const int32_t id = go->GetInstanceID();
    buttons_value_change_[id] = func;
    auto* slider = go->GetComponent<engine::Slider>();
    if (!slider) return;
    engine::Handle<LuaBehaviour> view(this);
    engine::Handle<SceneObject> target(go);
    slider->onValueChanged.AddListener([view, target, id, func, self](float value) {
        LuaBehaviour* v = view.Get();
        SceneObject* g = target.Get();
        if (!v || !g || !v->IsBound(v->buttons_value_change_, id, func)) return;
        GlobalEvent("BeforeClick", g);
        PlayButtonSound(g);
        CallOrThrow(func, {LuaValue(self), engine::LuaObject(g), LuaValue(static_cast<double>(value))});
        GlobalEvent("AfterClick", g);
    });
}

// Calls the function as (self, go, text) when editing ends. Bindings live in their own map, so
// RemoveClick and RemoveValueChange do not affect them.
void LuaBehaviour::AddEndEdit(SceneObject* go, const LuaFunction& func, const LuaTable& self) {
    if (!go || !func.IsValid()) return;
    RemoveEndEdit(go);
    const int32_t id = go->GetInstanceID();
    inputField_event_[id] = func;
    auto* input = go->GetComponent<engine::RichInputField>();
    if (!input) return;
    engine::Handle<LuaBehaviour> view(this);
    engine::Handle<SceneObject> target(go);
    input->onEndEdit.AddListener([view, target, id, func, self](std::string text) {
        LuaBehaviour* v = view.Get();
        SceneObject* g = target.Get();
        if (!v || !g || !v->IsBound(v->inputField_event_, id, func)) return;
        GlobalEvent("BeforeClick", g);
        PlayButtonSound(g);
        CallOrThrow(func, {LuaValue(self), engine::LuaObject(g), LuaValue(std::move(text))});
        GlobalEvent("AfterClick", g);
    });
}

// Removes all listeners of the slider, including ones that were not added through this view.
void LuaBehaviour::RemoveValueChange(SceneObject* go) {
    if (!go) return;
    if (auto* slider = go->GetComponent<engine::Slider>()) slider->onValueChanged.RemoveAllListeners();
    Erase(buttons_value_change_, go->GetInstanceID());
}

// Also clears every listener on the field, whoever added it, before the stored function is
// dropped.
void LuaBehaviour::RemoveEndEdit(SceneObject* go) {
    if (!go) return;
    if (auto* input = go->GetComponent<engine::RichInputField>()) input->onEndEdit.RemoveAllListeners();
    Erase(inputField_event_, go->GetInstanceID());
}

// ---- removal ----

void LuaBehaviour::RemoveClick(SceneObject* go) {
    // Undoes both BindClick and BindLong for the object, so it is safe to call when only one of
    // them, or neither, was used. Slider and text bindings are left alone.
    if (!go) return;
    if (auto* button = go->GetComponent<engine::Button>()) {
        button->onClick.RemoveAllListeners();
    } else if (auto* toggle = go->GetComponent<engine::Toggle>()) {
        toggle->onValueChanged.RemoveAllListeners();
    }
    if (auto* trigger = go->GetComponent<LongPressEventTrigger>()) {
        trigger->OnLongPress.RemoveAllListeners();
        trigger->OnPress.RemoveAllListeners();
        trigger->OnUp.RemoveAllListeners();
        trigger->OnDown.RemoveAllListeners();
    }
    const int32_t id = go->GetInstanceID();
    longBindings_.erase(id);
    Erase(buttons_long_, id);
    Erase(buttons_up_, id);
    Erase(buttons_down_, id);
    auto it = buttons_.find(id);
    if (it != buttons_.end()) {
        // Taken out of the map before Release, so the view no longer refers to a handler that the
        // pool may give to another object.
        std::shared_ptr<DelayLuaFun> handler = std::move(it->second);
        buttons_.erase(it);
        handler->Release();
    }
}

// Drops the bindings of the whole view without touching the widgets, which may already be gone.
// Listeners left on them find no entry and return.
void LuaBehaviour::ClearClick() {
    auto handlers = std::move(buttons_);
    // A moved-from map is only guaranteed to be valid, not empty, hence the explicit clear.
    buttons_.clear();
    for (auto& [id, handler] : handlers) handler->Release();
    longBindings_.clear();
    for (auto* map : {&buttons_long_, &buttons_up_, &buttons_down_, &buttons_value_change_, &inputField_event_}) {
        for (auto& [id, fn] : *map) fn.Reset();
        map->clear();
    }
}

// Counts the functions in the five maps and not the pooled handlers in buttons_: one object with
// long, short and release bound adds 2.
size_t LuaBehaviour::boundFunctionCount() const {
    return buttons_long_.size() + buttons_up_.size() + buttons_down_.size() + buttons_value_change_.size() +
           inputField_event_.size();
}

// ---- sorting layers ----

void LuaBehaviour::AddSortingLayerChangedListener(const SortingLayerListener& listener) {
    // Duplicates are kept: a listener added twice is called twice and needs two removals.
    if (listener) onPanelSortingLayerChanged().push_back(listener);
}

void LuaBehaviour::RemoveSortingLayerChangedListener(const SortingLayerListener& listener) {
    auto& list = onPanelSortingLayerChanged();
    // The last one added goes first, as with a multicast delegate.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == listener) {
            // Turns the reverse iterator into the forward one for the same element. Removing A
            // from [A, B, A] erases index 2 and leaves [A, B].
            list.erase(std::next(it).base());
            return;
        }
    }
}

void LuaBehaviour::OnSortingLayerChanged(const std::string& layerName, int order) {
    // Iterates over a copy, as a listener may add or remove listeners. One removed during the
    // round is still called in it, and one added waits for the next.
    auto snapshot = onPanelSortingLayerChanged();
    for (const auto& listener : snapshot) listener(sceneObject(), layerName, order);
}

// ---- lifecycle ----

void LuaBehaviour::OnClick() { Util::CallMethod(LuaTableName(), "OnClick"); }

// Lets the script's OnClick know which object was clicked.
void LuaBehaviour::OnClickEvent(SceneObject* go) {
    Util::CallMethod(LuaTableName(), "OnClick", {engine::LuaObject(go)});
}

// Injection comes first so that the script's Awake can already use its fields. If self() finds no
// table, Inject throws and the script's Awake is not called.
void LuaBehaviour::Awake() {
    if (AutoInject) Inject(self());
    Util::CallMethod(LuaTableName(), "Awake", {engine::LuaObject(sceneObject())});
}

// Runs over every pair whatever its type, replacing the object reference with what `remap` returns
// for it.
void LuaBehaviour::RemapReferences(const engine::ObjectRemap& remap) {
    for (LuaFieldPair& pair : Fields) pair.V = remap(pair.V);
}

void LuaBehaviour::Start() { Util::CallMethod(LuaTableName(), "Start"); }

// The script's OnDestroy runs while bindings and fields still exist; only then are they dropped.
// The destroy callback comes last and gets the name read at the start, empty when there is no
// scene object.
void LuaBehaviour::OnDestroy() {
    std::string name = sceneObject() ? sceneObject()->name() : std::string();
    Util::CallMethod(LuaTableName(), "OnDestroy");
    ClearClick();
    Fields.clear();
    if (onLuaBehavDestroy) {
        // Moved out and cleared before the call, so it runs at most once even if it leads back
        // here or sets a new callback.
        auto callback = std::move(onLuaBehavDestroy);
        onLuaBehavDestroy = nullptr;
        callback(name);
    }
}

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH_ENUM(LuaFramework_LuaFieldType) {
    using LuaFramework::LuaFieldType;
    // Scripts see these names, so renaming one here breaks scripts that use it.
    engine::LuaEnum<LuaFieldType>("LuaFramework.LuaFieldType")
        .Value("SceneObject", LuaFieldType::SceneObject)
        .Value("String", LuaFieldType::String)
        .Value("Number", LuaFieldType::Number)
        .Value("Boolean", LuaFieldType::Boolean)
        .Value("LuaTable", LuaFieldType::LuaTable)
        .Value("Component", LuaFieldType::Component)
        .Value("Asset", LuaFieldType::Asset);
}

// Exposes the value slots separately; T decides which of them InjectFields reads: V for objects,
// V1 for strings, V2 for numbers and booleans.
YARV_LUA_PUBLISH(LuaFramework_LuaFieldPair) {
    using LuaFramework::LuaFieldPair;
    engine::LuaClass<LuaFieldPair>("LuaFramework.LuaFieldPair")
        .Constructor<>()
        .Field("K", &LuaFieldPair::K)
        .Field("V", &LuaFieldPair::V)
        .Field("V1", &LuaFieldPair::V1)
        .Field("V2", &LuaFieldPair::V2)
        .Field("T", &LuaFieldPair::T)
        .Method("ClearValues", &LuaFieldPair::ClearValues);
}

// Several script overloads share one name and are mapped to differently named methods, such as
// AddClickSelf or AddLongClickRepeat. Reading Fields gives a copy, so a changed list has to be
// assigned back to take effect.
YARV_LUA_PUBLISH(LuaFramework_LuaBehaviour) {
    using engine::LuaFunction;
    using engine::LuaTable;
    using engine::LuaValue;
    using engine::SceneObject;
    using LuaFramework::LuaBehaviour;
    using B = LuaBehaviour;
    // Overloads are tried in this order; those with a script table before the data come first so that
    // (go, func, self) is not taken for (go, func, self, data) with the data missing.
    engine::LuaClass<LuaBehaviour>("LuaFramework.LuaBehaviour")
        .Method("Inject", &B::Inject)
        .Method("AddClick", [](B& b, SceneObject* go, LuaFunction f) { b.AddClick(go, f); })
        .Method("AddClick", [](B& b, SceneObject* go, LuaFunction f, bool use,
                               float interval) { b.AddClick(go, f, use, interval); })
        .Method("AddClick", [](B& b, SceneObject* go, LuaFunction f, LuaTable self) { b.AddClickSelf(go, f, self); })
        .Method("AddClick", [](B& b, SceneObject* go, LuaFunction f, LuaTable self,
                               LuaValue data) { b.AddClick(go, f, self, data); })
        .Method("AddClick", [](B& b, SceneObject* go, LuaFunction f, LuaTable self, bool use,
                               float interval) { b.AddClickSelf(go, f, self, use, interval); })
        .Method("AddClick", [](B& b, SceneObject* go, LuaFunction f, LuaTable self, LuaValue data, bool use,
                               float interval) { b.AddClick(go, f, self, data, use, interval); })
        .Method("AddLongClick", [](B& b, SceneObject* go, float delay, LuaFunction l) { b.AddLongClick(go, delay, l); })
        .Method("AddLongClick", [](B& b, SceneObject* go, float delay, float interval,
                                   LuaFunction l) { b.AddLongClickRepeat(go, delay, interval, l); })
        .Method("AddLongClick", [](B& b, SceneObject* go, float delay, LuaFunction l, LuaFunction s, LuaFunction up,
                                   LuaValue data) { b.AddLongClick(go, delay, l, s, up, data); })
        .Method("AddLongClick", [](B& b, SceneObject* go, float delay, LuaFunction l, LuaFunction s, LuaTable self,
                                   LuaValue data) { b.AddLongClickSelf(go, delay, l, s, self, data); })
        .Method("AddLongClick",
                [](B& b, SceneObject* go, float delay, LuaFunction l, LuaFunction s, LuaFunction down, LuaFunction up,
                   bool enableDelay) { b.AddLongClick(go, delay, l, s, down, up, enableDelay); })
        .Method("AddLongClick", [](B& b, SceneObject* go, float delay, LuaFunction l, LuaFunction s, LuaFunction down,
                                   LuaFunction up, LuaValue data) { b.AddLongClick(go, delay, l, s, down, up, data); })
        .Method("AddLongClick",
                [](B& b, SceneObject* go, float delay, float interval, LuaFunction l, LuaFunction s, LuaFunction up,
                   LuaValue data) { b.AddLongClickRepeat(go, delay, interval, l, s, up, data); })
        .Method("AddValueChange", [](B& b, SceneObject* go, LuaFunction f) { b.AddValueChange(go, f); })
        .Method("AddValueChange",
                [](B& b, SceneObject* go, LuaFunction f, LuaTable self) { b.AddValueChange(go, f, self); })
        .Method("AddEndEdit", &B::AddEndEdit)
        .Method("RemoveEndEdit", &B::RemoveEndEdit)
        .Method("RemoveClick", &B::RemoveClick)
        .Method("RemoveValueChange", &B::RemoveValueChange)
        .Method("ClearClick", &B::ClearClick)
        .Method("OnSortingLayerChanged", &B::OnSortingLayerChanged)
        .Static("AddSortingLayerChangedListener", &B::AddSortingLayerChangedListener)
        .Static("RemoveSortingLayerChangedListener", &B::RemoveSortingLayerChangedListener)
        .Field("onLuaBehavDestroy", &B::onLuaBehavDestroy)
        .Field("AutoInject", &B::AutoInject)
        .Field("InjectAllLuaBehaviours", &B::InjectAllLuaBehaviours)
        .Property(
            "Fields", [](B& b) { return b.Fields; },
            [](B& b, std::vector<LuaFramework::LuaFieldPair> fields) { b.Fields = std::move(fields); })
        .StaticProperty(
            "Interval", [] { return B::Interval; }, [](float v) { B::Interval = v; })
        .StaticProperty(
            "onPanelSortingLayerChanged", [] { return LuaValue(); },
            [](B::SortingLayerListener listener) {
                // Assigning replaces the listeners of all views, not just one, and an empty
                // listener merely clears the list. Reading the property returns an empty value, so
                // scripts cannot fetch and extend the list; they add through
                // AddSortingLayerChangedListener.
                auto& list = B::onPanelSortingLayerChanged();
                list.clear();
                if (listener) list.push_back(listener);
            });
}
