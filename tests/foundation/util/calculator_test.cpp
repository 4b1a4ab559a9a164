/*
 * Checks expression handling in separate steps: turning infix text into a postfix queue, applying
 * one operator to two numbers, and testing whether a text counts as an expression. The queue is
 * rendered as plain text first, so a conversion case is just a pair of strings. The steps are not
 * chained here: no test evaluates a whole queue.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/Calculator.h"

using YarvGame::Calculator;

namespace {

// Value tokens as they are, operators in quotes: 1 2 '+'.
std::string Render(const std::deque<Calculator::PostfixItem>& queue) {
    std::string out;
    for (const auto& item : queue) {
        if (!out.empty()) out += ' ';
        // An item holds either a value as a string or an operator as a char. If it held neither,
        // std::get would throw and fail the test.
        if (auto* text = std::get_if<std::string>(&item))
            out += *text;
        else
            out += std::string("'") + std::get<char>(item) + "'";
    }
    return out;
}

}  // namespace

TEST(CalculatorTest, InfixToPostfix) {
    // A leading minus gets a 0 in front, so "-2+3" is worked out as (0 - 2) + 3. Equal priorities
    // group to the left, as in 8-3-1, except '^': 2^3^2 keeps both operators back until the end
    // and means 2^(3^2).
    struct Case {
        const char* infix;
        const char* postfix;
    } cases[] = {
        {"1+2*3", "1 2 3 '*' '+'"},
        {"(1+2)*3", "1 2 '+' 3 '*'"},
        {"-2+3", "0 2 '-' 3 '+'"},
        {"2^3^2", "2 3 2 '^' '^'"},
        {"10.5 * ab", "10.5 ab '*'"},
        {"8-3-1", "8 3 '-' 1 '-'"},
        {"2*3^2", "2 3 2 '^' '*'"},
        {"7%4/2", "7 4 '%' 2 '/'"},
        {"A1 + B2", "1 2 '+'"},       // upper-case letters and blanks are skipped
        {"(2^3)", "2 3 '^'"},         // '^' right inside parentheses
        {"(1+2", "1 2 '+' '('"},      // an unmatched '(' stays in the queue
        {"1+2)*3", "1 2 '+' 3 '*'"},  // an unmatched ')' stops at the bottom of the stack
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.postfix, Render(Calculator::PreOrderToPostOrder(c.infix))) << c.infix;
}

TEST(CalculatorTest, ComputeAndCheck) {
    EXPECT_DOUBLE_EQ(5, Calculator::Compute(2, 3, '+'));
    EXPECT_DOUBLE_EQ(-1, Calculator::Compute(2, 3, '-'));
    EXPECT_DOUBLE_EQ(6, Calculator::Compute(2, 3, '*'));
    EXPECT_DOUBLE_EQ(0.5, Calculator::Compute(1, 2, '/'));
    EXPECT_TRUE(std::isinf(Calculator::Compute(1, 0, '/')));
    EXPECT_DOUBLE_EQ(-1, Calculator::Compute(-7, 3, '%'));  // sign of the left operand
    EXPECT_DOUBLE_EQ(8, Calculator::Compute(2, 3, '^'));
    // An unknown operator yields 0 without throwing, so a caller cannot tell it from a real result
    // of 0.
    EXPECT_DOUBLE_EQ(0, Calculator::Compute(2, 3, '&'));

    EXPECT_TRUE(Calculator::IsExpression("1+2"));
    EXPECT_TRUE(Calculator::IsExpression("a.b*3^2%1"));
    EXPECT_TRUE(Calculator::IsExpression(""));
    // This test is stricter than the converter, which takes parentheses, blanks and upper-case
    // letters in the cases above.
    EXPECT_FALSE(Calculator::IsExpression("(1+2)"));
    EXPECT_FALSE(Calculator::IsExpression("1 + 2"));
    EXPECT_FALSE(Calculator::IsExpression("A+1"));
    EXPECT_EQ(-1, Calculator::priorities().at('#'));
    EXPECT_EQ(2, Calculator::priorities().at('^'));
}
