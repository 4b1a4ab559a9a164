#pragma once
// Pieces of an infix arithmetic evaluator: the operator table, one operation on two operands, an
// expression check and the conversion of an infix text to postfix order.

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace YarvGame {

class Calculator {
public:
    static constexpr std::string_view operators = "+-*/%^";
    static const std::unordered_map<char, int>& priorities();

    // A value token (digits, '.', 'a'..'z') or one operator or parenthesis character.
    using PostfixItem = std::variant<std::string, char>;

    static bool IsExpression(std::string_view text);
    static std::deque<PostfixItem> PreOrderToPostOrder(std::string_view expression);
    static double Compute(double left, double right, char op);
};

}  // namespace YarvGame
