#pragma once
// The sorting layers that canvases and renderers draw in, in drawing order: a layer later in the list
// draws over an earlier one whatever their orders. "Default" (id 0, value 0) always exists; the game
// adds its own after it. A layer keeps its id for the life of the process; its value is its place in
// the list.
//
// A name the registry lacks resolves to "Default", with one warning per name, so that a misspelt
// authored layer still draws, and says so once.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
public:
    static constexpr int kDefaultId = 0;
    static inline const std::string kDefaultName = "Default";

    struct Layer {
        int id;
        std::string name;
    };

    // Appends a layer (after the last); an existing name keeps its place and id. An empty name is
    // refused with -1.
    static int Add(std::string name);
    static bool Exists(std::string_view name);
    // The id of a named layer; a name the registry lacks gives the id of "Default" (and its warning).
    static int NameToID(std::string_view name);
    // The name of a layer by id; "Default" (and a warning naming the id) for an id the registry lacks.
    static std::string IDToName(int id);
    static bool IsValid(int id);
    // The place of a layer in the drawing order; that of "Default" for an id the registry lacks.
    static int GetLayerValueFromID(int id);
    static int GetLayerValueFromName(std::string_view name) { return GetLayerValueFromID(NameToID(name)); }
    static const std::vector<Layer>& layers();
    // Back to "Default" alone; the warnings already given are forgotten.
    static void Reset();
};

}  // namespace engine
