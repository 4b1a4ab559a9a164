#pragma once
// A reused text buffer emptied and its memory given back.

#include <string>

namespace YarvGame::UIWidgets::StringBuilderExtension {

inline void Clear(std::string& builder) {
    builder.clear();
    builder.shrink_to_fit();
}

}  // namespace YarvGame::UIWidgets::StringBuilderExtension
