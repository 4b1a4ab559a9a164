/*
 * Reorders infix arithmetic into postfix and computes single operations. Values go straight to the
 * output queue, while operators wait on a stack until one of lower or equal priority, a closing
 * parenthesis or the end of the text releases them. Running through the queue and calling Compute
 * is left to the caller.
 */
#include "foundation/util/Calculator.h"

#include <cmath>
#include <stack>

namespace YarvGame {

namespace {

bool IsOperator(char c) { return Calculator::operators.find(c) != std::string_view::npos; }
bool IsValueChar(char c) { return c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

}  // namespace

const std::unordered_map<char, int>& Calculator::priorities() {
    static const std::unordered_map<char, int> table{{'#', -1}, {'+', 0}, {'-', 0}, {'*', 1},
                                                     {'/', 1},  {'%', 1}, {'^', 2}};
    return table;
}

// Checks characters, not grammar: "1+*2" passes, and so does an empty text.
bool Calculator::IsExpression(std::string_view text) {
    for (char c : text) {
        if (!IsOperator(c) && !IsValueChar(c)) return false;
    }
    return true;
}

std::deque<Calculator::PostfixItem> Calculator::PreOrderToPostOrder(std::string_view expression) {
    std::string expr(expression);
    // "-3+5" is read as "0-3+5" and comes out as 0 3 - 5 +.
    if (!expr.empty() && expr[0] == '-') expr.insert(expr.begin(), '0');  // the only unary minus
    const auto& prio = priorities();
    std::deque<PostfixItem> queue;
    std::stack<char> stack;
    // The marker is never popped while the text is scanned, so stack.top() is valid throughout
    // that loop.
    stack.push('#');
    size_t i = 0;
    while (i < expr.size()) {
        char c = expr[i];
        if (c == '(') {
            stack.push(c);
            ++i;
        } else if (c == ')') {
            // An unmatched ')' stops at the bottom marker, which stays out of the queue.
            while (stack.top() != '#') {
                char top = stack.top();
                stack.pop();
                if (top == '(') break;
                queue.emplace_back(top);
            }
            ++i;
        } else if (IsValueChar(c)) {
            // Takes the longest run of value characters as one token without checking that it
            // forms a number.
            size_t start = i;
            while (i < expr.size() && IsValueChar(expr[i])) ++i;
            queue.emplace_back(expr.substr(start, i - start));
        } else if (IsOperator(c)) {
            // '^' is right-associative and binds tightest, so it never pops; that holds inside
            // parentheses as well.
            if (c != '^') {
                // Popping on equal priority makes operators left-associative: "8-3-2" gives 8 3 -
                // 2 -, while "2^3^2" gives 2 3 2 ^ ^. An opening parenthesis is not an operator,
                // so it ends the loop before prio.at could throw on it.
                while (IsOperator(stack.top()) && prio.at(c) <= prio.at(stack.top())) {
                    queue.emplace_back(stack.top());
                    stack.pop();
                }
            }
            stack.push(c);
            ++i;
        } else {
            ++i;  // blanks, upper-case letters, '#'
        }
    }
    while (!stack.empty()) {
        if (stack.top() != '#') queue.emplace_back(stack.top());
        stack.pop();
    }
    return queue;
}

// Division by zero follows floating-point rules and gives infinity or NaN instead of throwing. The
// remainder takes the sign of the left operand: -7 % 3 is -1.
double Calculator::Compute(double left, double right, char op) {
    switch (op) {
        case '+': return left + right;
        case '-': return left - right;
        case '*': return left * right;
        case '/': return left / right;
        case '%': return std::fmod(left, right);
        case '^': return std::pow(left, right);
        default: return 0.0;
    }
}

}  // namespace YarvGame
