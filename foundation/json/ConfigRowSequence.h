#pragma once
// A lazy sequence of rows: nothing happens until the first step. Each enumerator is independent;
// restarting one (Reset) is not supported. Usable with range-for.

#include <functional>
#include <iterator>
#include <memory>

namespace YarvGame::Json {

class ConfigRow;

class ConfigRowEnumerator {
public:
    virtual ~ConfigRowEnumerator() = default;
    // Steps to the next row; false at the end.
    virtual bool MoveNext() = 0;
    // The shared row of the current step (null before the first step or after the end).
    ConfigRow* Current() const { return current_; }
    // Throws NotSupportedException.
    void Reset();

protected:
    ConfigRow* current_ = nullptr;
};

class ConfigRowSequence {
public:
    using Factory = std::function<std::unique_ptr<ConfigRowEnumerator>()>;
    explicit ConfigRowSequence(Factory factory) : factory_(std::move(factory)) {}

    std::unique_ptr<ConfigRowEnumerator> GetEnumerator() const { return factory_(); }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ConfigRow;
        using difference_type = std::ptrdiff_t;
        using pointer = ConfigRow*;
        using reference = ConfigRow&;

        iterator() = default;
        explicit iterator(std::shared_ptr<ConfigRowEnumerator> e) : e_(std::move(e)) { step(); }
        ConfigRow& operator*() const { return *e_->Current(); }
        ConfigRow* operator->() const { return e_->Current(); }
        iterator& operator++() {
            step();
            return *this;
        }
        void operator++(int) { step(); }
        bool operator==(const iterator& o) const { return e_ == o.e_; }

    private:
        void step() {
            if (e_ && !e_->MoveNext()) e_.reset();
        }
        std::shared_ptr<ConfigRowEnumerator> e_;
    };

    iterator begin() const { return iterator(std::shared_ptr<ConfigRowEnumerator>(factory_())); }
    iterator end() const { return iterator(); }

private:
    Factory factory_;
};

}  // namespace YarvGame::Json
