#pragma once
// A first-in first-out queue on one ring of storage that only grows: a pool's instances going out and
// coming back keep cycling through the same slots, where a deque takes and frees a block every few hundred
// passes.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace YarvGame {

template <typename T>
class FifoQueue {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    // From the oldest (0) on.
    const T& operator[](size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    const T& front() const { return ring_[head_]; }

    void push_back(T value) {
        if (size_ == ring_.size()) Grow();
        ring_[(head_ + size_) % ring_.size()] = std::move(value);
        ++size_;
    }
    void pop_front() {
        ring_[head_] = T();
        head_ = (head_ + 1) % ring_.size();
        if (--size_ == 0) head_ = 0;
    }
    void clear() {
        for (size_t i = 0; i < size_; ++i) ring_[(head_ + i) % ring_.size()] = T();
        head_ = size_ = 0;
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator(const FifoQueue* q, size_t i) : q_(q), i_(i) {}
        const T& operator*() const { return (*q_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const FifoQueue* q_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    void Grow() {
        std::vector<T> next(ring_.empty() ? 8 : ring_.size() * 2);
        for (size_t i = 0; i < size_; ++i) next[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        ring_ = std::move(next);
        head_ = 0;
    }

    std::vector<T> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace YarvGame
