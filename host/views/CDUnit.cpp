/*
 * Measures cooldowns against game time and recycles click handlers that wrap a script function. A
 * handler is taken with Get, filled in by its user, asked through Invoke or InvokeToggle, and
 * handed back with Release. Clicks and toggles keep separate times, and both are refused while the
 * game manager resets, even with throttling off.
 */
#include "host/views/CDUnit.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "host/frame/GameManager.h"

namespace LuaFramework {

void CDUnit::Trigger() { _prevTime = engine::Time::time(); }

// With Interval 1 and a trigger at 10.0, this is true at 10.4 and false from 11.0 on.
bool CDUnit::IsInCountDown() const { return engine::Time::time() - _prevTime < Interval; }

namespace {

std::vector<std::shared_ptr<DelayLuaFun>>& Pool() {
    static std::vector<std::shared_ptr<DelayLuaFun>> pool;
    // Registers once. The inner lambda calls Pool() only when the reset runs, after this
    // initialisation has finished.
    static const bool registered = [] {
        engine::World::RegisterReset("DelayLuaFun._pool", [] { Pool().clear(); });
        return true;
    }();
    (void)registered;
    return pool;
}

void Throw(const std::string& error) {
    if (!error.empty()) throw engine::LuaException(error);
}

}  // namespace

std::shared_ptr<DelayLuaFun> DelayLuaFun::Get() {
    auto& pool = Pool();
    if (pool.empty()) return std::make_shared<DelayLuaFun>();
    // The handler released last is reused first.
    std::shared_ptr<DelayLuaFun> handler = std::move(pool.back());
    pool.pop_back();
    return handler;
}

void DelayLuaFun::Release() {
    _Clear(this);
    auto self = weak_from_this().lock();
    if (!self) return;  // not owned by a shared pointer: nothing to keep
    auto& pool = Pool();
    // A second Release must not store the handler twice, or two later Get calls would share it.
    for (const auto& kept : pool)
        if (kept == self) return;
    pool.push_back(std::move(self));
}

void DelayLuaFun::_Clear(DelayLuaFun* handler) {
    if (!handler) return;
    handler->Func.Reset();
    handler->EnableDelay = true;
}

bool DelayLuaFun::CanInvoke() const {
    if (LuaFramework::GameManager::OnReseting()) {
        engine::Log::Warning("Current is logout invoking,forbid invoke click event");
        return false;
    }
    if (!EnableDelay) return true;
    return engine::Time::time() - _prevTime >= Interval;
}

void DelayLuaFun::Invoke(const std::vector<engine::LuaValue>& args) {
    if (!CanInvoke()) return;
    if (Func.IsValid()) {
        std::string error;
        if (!Func.Call(args, &error)) Throw(error);
    }
    _prevTime = engine::Time::time();
}

bool DelayLuaFun::CanInvokeToggle() const {
    if (LuaFramework::GameManager::OnReseting()) {
        engine::Log::Warning("Current is logout invoking,forbid invoke click toggle event");
        return false;
    }
    if (!EnableDelay) return true;
    // Strict, unlike clicks: with Interval 1 and a toggle at 10.0, 11.0 is still refused, while a
    // click would pass.
    return engine::Time::time() - lastToggleTime_ > Interval;
}

bool DelayLuaFun::InvokeToggle(const std::vector<engine::LuaValue>& args) {
    if (!CanInvokeToggle()) return false;
    if (Func.IsValid()) {
        std::string error;
        if (!Func.Call(args, &error)) Throw(error);
    }
    lastToggleTime_ = engine::Time::time();
    return true;
}

size_t DelayLuaFun::PoolSize() { return Pool().size(); }
void DelayLuaFun::ClearPool() { Pool().clear(); }

YARV_LUA_PUBLISH(CDUnit) {
    engine::LuaClass<CDUnit>("CDUnit")
        .Constructor<>()
        .Constructor<float>()
        .Method("Trigger", &CDUnit::Trigger)
        .Method("Reset", &CDUnit::Reset)
        .Method("IsInCountDown", &CDUnit::IsInCountDown)
        .Field("Interval", &CDUnit::Interval);
}

YARV_LUA_PUBLISH(LuaFramework_DelayLuaFun) {
    engine::LuaClass<DelayLuaFun>("DelayLuaFun")
        .Base<CDUnit>()
        .Constructor<>()
        .Property("LastTriggerTime", &DelayLuaFun::LastTriggerTime)
        .Property("LastToggleTime", &DelayLuaFun::LastToggleTime);
}

}  // namespace LuaFramework
