#pragma once
// Awaiting a reactive stream in a C++20 coroutine gives its first value or raises its first error;
// later values are not observed. A stream that completes without any value raises
// StreamCompletedWithoutValue, so the await always ends. A value delivered during the subscription
// itself is kept and the subscription is ended as soon as it is known.
//
// The awaiting coroutine resumes on the thread that delivers the value.

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace YarvGame {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

template <typename T>
class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void OnNext(const T& value) = 0;
    virtual void OnError(std::exception_ptr error) = 0;
    virtual void OnCompleted() = 0;
};

template <typename T>
class IObservable {
public:
    virtual ~IObservable() = default;
    virtual std::shared_ptr<IDisposable> Subscribe(std::shared_ptr<IObserver<T>> observer) = 0;
};

class StreamCompletedWithoutValue : public std::runtime_error {
public:
    StreamCompletedWithoutValue();
};

namespace detail {

template <typename T>
class FirstValue : public IObserver<T> {
public:
    void OnNext(const T& value) override { Finish(value, nullptr); }
    void OnError(std::exception_ptr error) override { Finish(std::nullopt, error); }
    void OnCompleted() override { Finish(std::nullopt, std::make_exception_ptr(StreamCompletedWithoutValue())); }

    void Subscribed(std::shared_ptr<IDisposable> subscription) {
        std::unique_lock lock(mutex_);
        if (done_) {
            lock.unlock();
            if (subscription) subscription->Dispose();
            return;
        }
        subscription_ = std::move(subscription);
    }

    bool Done() {
        std::lock_guard lock(mutex_);
        return done_;
    }
    // False when the value is already there and the coroutine need not wait.
    bool Wait(std::coroutine_handle<> waiter) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        waiter_ = waiter;
        return true;
    }
    T Take() {
        std::lock_guard lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    void Finish(std::optional<T> value, std::exception_ptr error) {
        std::shared_ptr<IDisposable> subscription;
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            value_ = std::move(value);
            error_ = error;
            subscription = std::move(subscription_);
            waiter = std::exchange(waiter_, {});
        }
        if (subscription) subscription->Dispose();
        if (waiter) waiter.resume();
    }

    std::mutex mutex_;
    bool done_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::shared_ptr<IDisposable> subscription_;
    std::coroutine_handle<> waiter_;
};

}  // namespace detail

template <typename T>
class StreamAwaiter {
public:
    explicit StreamAwaiter(std::shared_ptr<detail::FirstValue<T>> state) : state_(std::move(state)) {}
    bool await_ready() const { return state_->Done(); }
    bool await_suspend(std::coroutine_handle<> h) { return state_->Wait(h); }
    T await_resume() { return state_->Take(); }

private:
    std::shared_ptr<detail::FirstValue<T>> state_;
};

struct StreamAwaitExtensions {
    template <typename T>
    static StreamAwaiter<T> GetAwaiter(IObservable<T>& stream) {
        auto state = std::make_shared<detail::FirstValue<T>>();
        state->Subscribed(stream.Subscribe(state));
        return StreamAwaiter<T>(state);
    }
};

template <typename T>
StreamAwaiter<T> operator co_await(IObservable<T>& stream) {
    return StreamAwaitExtensions::GetAwaiter(stream);
}

}  // namespace YarvGame
