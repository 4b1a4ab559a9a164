/*
 * Stores the items in a std::tuple behind an interface that counts and prints them. TupleFamily
 * does the work, and STuple and SArray differ in whether its accessors may hand out mutable
 * references. Size and ToString carry on into Rest, so a chain of tuples reads as one flat list.
 * The empty forms STuple<> and SArray<> serve as the entry point, deducing the item types in
 * Create.
 */
#pragma once
// Value tuples of one to eight items: STuple (read-only) and SArray (items also settable). The
// eight-item form holds seven items and a Rest, another tuple of the same families, for the eighth
// and later items. No allocation.
//
//   auto t = STuple<>::Create(1, 2, 3);   // t.Item2() == 2, t.ToString() == "(1, 2, 3)"

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace ShaderVariantCollector {

class ISTuple {
public:
    virtual int Size() const = 0;
    // Appends the items and the closing parenthesis; gives the builder's text.
    virtual std::string& ToString(std::string& builder) const = 0;

protected:
    // Protected and not virtual: a tuple cannot be deleted through an ISTuple pointer and must be
    // destroyed as its own type.
    ~ISTuple() = default;
};

namespace detail {

template <typename V>
void AppendItem(std::string& b, const V& v) {
    // Formattable values print as text, and a nested tuple gets its own parentheses: Create(1,
    // Create(2, 3)) prints "(1, (2, 3))". Anything else shows the implementation's name for its
    // type.
    if constexpr (fmt::is_formattable<V>::value) {
        b += fmt::format("{}", v);
    } else if constexpr (std::is_base_of_v<ISTuple, V>) {
        b += "(";
        v.ToString(b);
    } else {
        b += typeid(V).name();
    }
}

template <bool Mutable, typename... T>
class TupleFamily : public ISTuple {
    static constexpr size_t N = sizeof...(T);
    static_assert(N >= 1 && N <= 8, "tuples hold one to eight items");
    using Items = std::tuple<T...>;
    template <size_t I>
    using At = std::tuple_element_t<I, Items>;

public:
    TupleFamily() = default;
    explicit TupleFamily(T... items) : items_(std::move(items)...) {
        // The check sits in the constexpr branch because At<7> does not exist for shorter tuples.
        if constexpr (N == 8)
            static_assert(std::is_base_of_v<ISTuple, At<7>>, "Rest must be a tuple of these families");
    }
    // N - 1 is 1 whenever this constructor is usable. A plain At<1> would break one-item tuples,
    // because the signature is formed even where the constraint fails.
    TupleFamily(const std::pair<At<0>, At<N - 1>>& pair) requires(N == 2) : items_(pair.first, pair.second) {}
    operator std::pair<At<0>, At<N - 1>>() const requires(N == 2) { return {std::get<0>(items_), std::get<1>(items_)}; }

// ItemN reads slot N - 1. The constraint hides items beyond the end, and their bodies are not
// instantiated, so the out-of-range get does no harm. Only the Mutable form gives a plain
// reference: t.Item2() = 5 compiles for an SArray but not for an STuple.
#define YARV_TUPLE_ITEM(n)                                                                                  \
    const auto& Item##n() const requires(N >= n && !(N == 8 && n == 8)) { return std::get<n - 1>(items_); } \
    auto& Item##n() requires(Mutable && N >= n && !(N == 8 && n == 8)) { return std::get<n - 1>(items_); }
    YARV_TUPLE_ITEM(1)
    YARV_TUPLE_ITEM(2)
    YARV_TUPLE_ITEM(3)
    YARV_TUPLE_ITEM(4)
    YARV_TUPLE_ITEM(5)
    YARV_TUPLE_ITEM(6)
    YARV_TUPLE_ITEM(7)
#undef YARV_TUPLE_ITEM

    const auto& Rest() const requires(N == 8) { return std::get<7>(items_); }
    auto& Rest() requires(Mutable&& N == 8) { return std::get<7>(items_); }

    // Counts through the chain: seven items and a Rest of three give 10.
    int Size() const override {
        if constexpr (N == 8)
            return 7 + std::get<7>(items_).Size();
        else
            return static_cast<int>(N);
    }

    // Rest follows without an opening parenthesis and the innermost tuple writes the closing one,
    // so eight values from Create print as "(1, 2, 3, 4, 5, 6, 7, 8)".
    std::string& ToString(std::string& builder) const override {
        constexpr size_t shown = N == 8 ? 7 : N;
        AppendItems(builder, std::make_index_sequence<shown>{});
        if constexpr (N == 8) {
            builder += ", ";
            return std::get<7>(items_).ToString(builder);
        } else {
            builder += ")";
            return builder;
        }
    }
    // Supplies the opening parenthesis, which the builder overload leaves to its caller.
    std::string ToString() const {
        std::string b = "(";
        ToString(b);
        return b;
    }

private:
    template <size_t... I>
    void AppendItems(std::string& b, std::index_sequence<I...>) const {
        ((b += (I ? ", " : ""), AppendItem(b, std::get<I>(items_))), ...);
    }

    // The braces value-initialise the items, so numbers in a default-constructed tuple are zero.
    Items items_{};
};

}  // namespace detail

template <typename... T>
class STuple : public detail::TupleFamily<false, T...> {
public:
    using detail::TupleFamily<false, T...>::TupleFamily;
};

template <typename... T>
class SArray : public detail::TupleFamily<true, T...> {
public:
    using detail::TupleFamily<true, T...>::TupleFamily;
};

// STuple<>::Create(...) and SArray<>::Create(...): the builders.
template <>
class STuple<> {
public:
    // Up to seven items are moved straight in. Eight go through Wrap, because the last slot must
    // be a tuple: the eighth value is then read as t.Rest().Item1(). An eighth item that is
    // already a tuple is wrapped as well and counts as one.
    template <typename... T>
    static auto Create(T... items) {
        if constexpr (sizeof...(T) == 8)
            return Wrap(std::make_index_sequence<7>{}, std::forward_as_tuple(items...));
        else
            return STuple<T...>(std::move(items)...);
    }
    // Gives a std::pair, which a two-item tuple can be built from and converted to.
    template <typename K, typename V>
    static std::pair<K, V> Pair(K key, V value) {
        return {std::move(key), std::move(value)};
    }

private:
    template <size_t... I, typename Tup>
    static auto Wrap(std::index_sequence<I...>, Tup&& t) {
        using Eighth = std::decay_t<std::tuple_element_t<7, std::decay_t<Tup>>>;
        // The forwarded items are lvalues, so they are copied here and eight-item tuples need
        // copyable types. decay_t strips the references; otherwise the result would refer to
        // Create's parameters, which end with the call.
        return STuple<std::decay_t<std::tuple_element_t<I, std::decay_t<Tup>>>..., STuple<Eighth>>(
            std::get<I>(t)..., STuple<Eighth>(std::get<7>(t)));
    }
};

template <>
class SArray<> {
public:
    // As in STuple<>, but both levels are mutable, so t.Rest().Item1() = 9 changes the eighth
    // value.
    template <typename... T>
    static auto Create(T... items) {
        if constexpr (sizeof...(T) == 8)
            return Wrap(std::make_index_sequence<7>{}, std::forward_as_tuple(items...));
        else
            return SArray<T...>(std::move(items)...);
    }
    template <typename K, typename V>
    static std::pair<K, V> Pair(K key, V value) {
        return {std::move(key), std::move(value)};
    }

private:
    template <size_t... I, typename Tup>
    static auto Wrap(std::index_sequence<I...>, Tup&& t) {
        using Eighth = std::decay_t<std::tuple_element_t<7, std::decay_t<Tup>>>;
        return SArray<std::decay_t<std::tuple_element_t<I, std::decay_t<Tup>>>..., SArray<Eighth>>(
            std::get<I>(t)..., SArray<Eighth>(std::get<7>(t)));
    }
};

}  // namespace ShaderVariantCollector
