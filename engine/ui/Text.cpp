/*
 * Measures plain text and lays out rich text on a grid where an ordinary character is half the
 * font size wide and a line is the full size high. Text measures its string on request and tells
 * registered callbacks when text or colour changes; RichText marks itself dirty in its setters and
 * rebuilds characters, lines, links and sub-meshes when textInfo is next read. Layout finds markup
 * with ReadTag, which RichTextStripTags uses too, so both agree on what is a tag. Two process-wide
 * events serve shadows and sub-meshes, and the last block publishes RichText to Lua.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include <utf8.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"

namespace engine {

namespace {
// Lines of the text and the characters of its longest line.
std::pair<size_t, size_t> TextExtent(const std::string& text) {
    // A line break opens a new line even at the very end: "ab\ncde" gives 2 lines and a longest of
    // 3, "a\n" gives 2 and 1. Markup is not parsed here, so the characters of a tag are counted
    // too.
    size_t lines = text.empty() ? 0 : 1;
    size_t longest = 0;
    size_t current = 0;
    for (auto it = text.begin(); it != text.end();) {
        char32_t c = 0;
        try {
            c = char32_t(utf8::next(it, text.end()));
        } catch (const utf8::exception&) {
            ++it;  // a broken byte counts as one character
        }
        if (c == U'\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    return {lines, longest};
}
}  // namespace

// With 3 characters in the longest line and font size 14 this is 3 * 14 * 0.5 = 21.
float Text::preferredWidth() const { return float(TextExtent(text_).second) * float(fontSize) * 0.5f; }

float Text::preferredHeight() const { return float(TextExtent(text_).first) * float(fontSize); }

int32_t Text::BestFitSize() const {
    if (!resizeTextForBestFit) return fontSize;
    const auto* rect = sceneObject() ? RectTransform::Of(sceneObject()) : nullptr;
    // Without a rectangle nothing limits the text, so the upper bound is used.
    if (!rect) return resizeTextMaxSize;
    const auto [lines, longest] = TextExtent(text_);
    const Rect box = rect->rect();
    // Searches downwards, so the first fit is the largest. For one line of 10 characters in a box
    // 100 wide and 30 high, the width needs 5 * size <= 100, so a search from 40 stops at 20. The
    // lower bound is returned untested, also when the bounds are equal or reversed.
    for (int32_t size = resizeTextMaxSize; size > resizeTextMinSize; --size)
        if (float(longest) * float(size) * 0.5f <= box.width && float(lines) * float(size) <= box.height) return size;
    return resizeTextMinSize;
}

UiEvent<SceneObject*>& DropShadow::ParentChanged() {
    // The first call creates the event and installs the hook on Transform, so moves made before
    // anyone asks for the event go unreported. The event is never deleted. The hook may call
    // ParentChanged itself because it runs only on later moves, after this initialiser has
    // finished.
    static auto* event = [] {
        auto* e = new UiEvent<SceneObject*>();
        // Moving a subtree moves every shadow in it.
        Transform::parentChangedHook = [](Transform& moved) {
            // Skips the walk through the moved subtree when nobody listens, since the hook runs
            // for transforms without shadows too.
            if (ParentChanged().listenerCount() == 0) return;
            for (DropShadow* shadow : moved.sceneObject()->GetComponentsInChildren<DropShadow>(true))
                ParentChanged().Invoke(shadow->sceneObject());
        };
        return e;
    }();
    return *event;
}

UiEvent<RichTextSubMesh*>& RichText::SubMeshChanged() {
    // Lives for the process: sub-meshes may be told about while statics go down.
    static auto* event = new UiEvent<RichTextSubMesh*>();
    return *event;
}

void Text::SetText(std::string value) {
    // Setting the same text again must not wake the listeners.
    if (value == text_) return;
    text_ = std::move(value);
    SetVerticesDirty();
}

void Text::SetColor(glm::vec4 value) {
    if (value == color_) return;
    color_ = value;
    SetVerticesDirty();
}

int32_t Text::RegisterDirtyVerticesCallback(std::function<void()> callback) {
    // Ids start at 1, grow and are not reused after an unregister, so an old id cannot remove a
    // newer listener. The map is ordered by id, which makes listeners run in the order they
    // registered.
    const int32_t id = nextCallback_++;
    dirtyCallbacks_.emplace(id, std::move(callback));
    return id;
}

void Text::UnregisterDirtyVerticesCallback(int32_t id) { dirtyCallbacks_.erase(id); }

void Text::SetVerticesDirty() {
    // A listener may unregister itself or others while it runs.
    std::vector<int32_t> ids;
    // The ids are copied first and looked up again before each call, so a listener removed
    // meanwhile is skipped and one added meanwhile waits for the next change.
    for (const auto& [id, cb] : dirtyCallbacks_) ids.push_back(id);
    for (int32_t id : ids) {
        auto it = dirtyCallbacks_.find(id);
        if (it != dirtyCallbacks_.end() && it->second) {
            // Runs a copy, because a listener that unregisters itself destroys the function stored
            // in the map.
            auto cb = it->second;
            cb();
        }
    }
}

namespace {

constexpr std::array<std::string_view, 22> kTagNames = {
    "b",     "i",     "u",      "s",      "color",   "size",  "link", "material", "sprite",  "mark",   "font",
    "alpha", "align", "cspace", "mspace", "noparse", "style", "sub",  "sup",      "voffset", "indent", "gradient"};

// The tag starting at `at` ("<" ... ">"): its name, whether it closes, and its value (after "=", quotes
// removed); false when the markup is not a tag the label knows.
struct Tag {
    // Points into kTagNames, while whole and attributes point into the parsed text, which must
    // therefore outlive the tag unchanged; value is a copy of its own.
    std::string_view name;
    bool closing = false;
    std::string value;
    std::string_view whole;
    std::string_view attributes;  // everything after the name
};

bool ReadTag(std::string_view text, size_t at, Tag& tag) {
    if (at >= text.size() || text[at] != '<') return false;
    // The first '>' ends the tag, even one inside a quoted value.
    const size_t end = text.find('>', at + 1);
    if (end == std::string_view::npos) return false;
    std::string_view inner = text.substr(at + 1, end - at - 1);
    tag = Tag{};
    tag.whole = text.substr(at, end - at + 1);
    if (!inner.empty() && inner[0] == '/') {
        tag.closing = true;
        inner.remove_prefix(1);
    }
    size_t n = 0;
    while (n < inner.size() && (std::isalpha(static_cast<unsigned char>(inner[n])) != 0)) ++n;
    std::string name(inner.substr(0, n));
    // Only the name is matched without regard to case; the value keeps its case. Markup such as
    // "<3>" has an empty name here and is refused by the lookup below.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto known = std::find(kTagNames.begin(), kTagNames.end(), name);
    if (known == kTagNames.end()) return false;
    tag.name = *known;
    tag.attributes = inner.substr(n);
    // A closing tag takes nothing after its name: "</b>" is a tag, "</b x>" stays text.
    if (tag.closing) return tag.attributes.empty();
    if (!tag.attributes.empty() && tag.attributes[0] == '=') {
        std::string_view v = tag.attributes.substr(1);
        if (!v.empty() && v[0] == '"') {
            // Quotes let a value hold spaces: link="a b" gives a b. If the second quote is
            // missing, the rest of the tag is the value.
            const size_t q = v.find('"', 1);
            tag.value = std::string(v.substr(1, q == std::string_view::npos ? std::string_view::npos : q - 1));
        } else {
            // An unquoted value ends at the first space, so "=3 x=1" gives 3; with no space it
            // runs to the end.
            const size_t sp = v.find(' ');
            tag.value = std::string(v.substr(0, sp));
        }
    } else if (!tag.attributes.empty() && tag.attributes[0] != ' ') {
        // A known name must be followed by '=', a space or the end, so "<b2>" is not read as b.
        return false;
    }
    return true;
}

bool ParseColor(std::string_view v, glm::vec4& out) {
    static const std::map<std::string_view, glm::vec4> named = {
        {"red", {1, 0, 0, 1}},       {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},      {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},     {"yellow", {1, 1, 0, 1}},
        {"orange", {1, 0.5f, 0, 1}}, {"purple", {0.63f, 0.13f, 0.94f, 1}}};
    if (auto it = named.find(v); it != named.end()) {
        out = it->second;
        return true;
    }
    // Beyond the named colours, which are matched in lower case, only '#' with 6 or 8 hex digits
    // is accepted. On failure out is left untouched.
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
    uint32_t value = 0;
    for (char c : v.substr(1)) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0) return false;
        value = value * 16u + uint32_t(d);
    }
    // Six digits get full alpha appended so both forms unpack alike: "#FF8000" becomes 0xFF8000FF,
    // about (1, 0.5, 0, 1).
    if (v.size() == 7) value = (value << 8) | 0xFFu;
    out = {float((value >> 24) & 0xFF) / 255.0f, float((value >> 16) & 0xFF) / 255.0f,
           float((value >> 8) & 0xFF) / 255.0f, float(value & 0xFF) / 255.0f};
    return true;
}

glm::vec<4, uint8_t> ToColor32(glm::vec4 c) {
    // Adding 0.5 rounds to nearest instead of cutting off: 0.5 becomes 128. The clamp keeps the
    // result within a byte.
    auto b = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace

std::string RichTextStripTags(const std::string& text) {
    std::string out;
    Tag tag;
    for (size_t i = 0; i < text.size();) {
        if (ReadTag(text, i, tag)) {
            i += tag.whole.size();
            continue;
        }
        // Copying byte by byte keeps multi-byte characters whole, since '<' never occurs inside a
        // UTF-8 sequence. "a<b>b</b><3" gives "ab<3".
        out += text[i++];
    }
    return out;
}

const RichTextInfo& RichText::textInfo() {
    // Only the setters raise dirty_. Public fields such as fontSize, and the size of the
    // rectangle, take effect at the next layout, which ForceMeshUpdate can bring about.
    if (dirty_) Layout();
    return info_;
}

void RichText::ForceMeshUpdate() {
    // Runs even when nothing is dirty, which discards edits made through mutableTextInfo.
    Layout();
    ++meshUpdates_;
}

bool RichText::HasCharacter(char32_t c) const {
    // Refuses both control ranges, below 0x20 and 0x7F to 0x9F, so a line break counts as not
    // drawable.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return missingGlyphs.find(c) == std::u32string::npos;
}

void RichText::Layout() {
    dirty_ = false;
    info_ = RichTextInfo{};
    // Sub-mesh 0 is the font's own material and must exist before the first character is added.
    info_.meshInfo.push_back({});
    const float advance = fontSize * 0.5f;
    const float lineHeight = fontSize;
    Rect area;
    if (RectTransform* rt = sceneObject() ? RectTransform::Of(sceneObject()) : nullptr) area = rt->rect();
    const float wrapWidth = enableWordWrapping ? area.width : 0.0f;

    // Both are stacks whose bottom entry is the label's default and is never popped, so back() is
    // valid even after stray closing tags.
    std::vector<glm::vec4> colors{color_};
    std::vector<int32_t> materials{0};
    int32_t link = -1;
    int32_t line = 0;
    float x = 0.0f;
    info_.lineInfo.push_back({0, -1, 0});

    auto addChar = [&](char32_t c, int32_t index, int32_t length, float width) {
        const bool newline = c == U'\n';
        // Wrapping is per character, not per word. At font size 20 in a width of 35, three
        // characters reach x = 30 and the fourth would end at 40, so it starts a new line. The x >
        // 0 test keeps at least one character on a line, however narrow the rectangle.
        if (!newline && wrapWidth > 0.0f && x > 0.0f && x + width > wrapWidth) {
            ++line;
            x = 0.0f;
            info_.lineInfo.push_back({int32_t(info_.characterInfo.size()), int32_t(info_.characterInfo.size()) - 1, 0});
        }
        RichTextCharacterInfo ci;
        ci.character = c;
        ci.index = index;
        ci.stringLength = length;
        ci.lineNumber = line;
        ci.origin = x;
        ci.xAdvance = x + (newline ? 0.0f : width);
        ci.bottomLeft = {area.xMin() + x, area.yMax() - float(line + 1) * lineHeight};
        ci.topRight = {area.xMin() + ci.xAdvance, area.yMax() - float(line) * lineHeight};
        ci.materialReferenceIndex = materials.back();
        ci.linkIndex = link;
        ci.color = colors.back();
        const bool blank = c == U' ' || c == U'\t' || newline || c == U'\r';
        const int32_t count = int32_t(info_.characterInfo.size());
        ci.isVisible = !blank && count < maxVisibleCharacters_;
        // Characters beyond the visible limit still get their four vertices, so changing the limit
        // does not shift vertexIndex. In "a b" the letters start at 0 and 4, and the space keeps
        // -1.
        if (!blank) {
            auto& mesh = info_.meshInfo[size_t(ci.materialReferenceIndex)];
            ci.vertexIndex = int32_t(mesh.colors32.size());
            for (int v = 0; v < 4; ++v) mesh.colors32.push_back(ToColor32(ci.color));
        }
        if (link >= 0) {
            auto& l = info_.linkInfo[size_t(link)];
            if (l.characterCount == 0) l.firstCharacterIndex = count;
            ++l.characterCount;
            // Takes the source bytes, so a sprite inside a link adds its whole tag to the link's
            // text.
            l.text += std::string(text_.substr(size_t(index), size_t(length)));
        }
        info_.characterInfo.push_back(ci);
        auto& li = info_.lineInfo.back();
        li.lastCharacterIndex = count;
        ++li.characterCount;
        x = ci.xAdvance;
        if (newline) {
            ++line;
            x = 0.0f;
            // The break itself belongs to the line it ends. The new line starts empty, with its
            // last index one below its first, until a character arrives.
            info_.lineInfo.push_back({count + 1, count, 0});
        }
    };

    std::map<std::string, int32_t> materialIndex;
    Tag tag;
    const std::string& s = text_;
    for (size_t i = 0; i < s.size();) {
        if (richText && ReadTag(s, i, tag)) {
            const auto at = int32_t(i);
            i += tag.whole.size();
            if (tag.name == "color") {
                glm::vec4 c;
                if (tag.closing) {
                    if (colors.size() > 1) colors.pop_back();
                } else if (ParseColor(tag.value, c)) {
                    // The tag's alpha is scaled by the label's: "#FF000080" in a label with alpha
                    // 0.5 ends at about 0.25.
                    colors.push_back(c * glm::vec4(1.0f, 1.0f, 1.0f, color_.a));
                }
            } else if (tag.name == "link") {
                if (tag.closing) {
                    // Links do not nest: any closing tag ends the current one, and an opening tag
                    // replaces it.
                    link = -1;
                } else {
                    info_.linkInfo.push_back({tag.value, "", int32_t(info_.characterInfo.size()), 0});
                    link = int32_t(info_.linkInfo.size()) - 1;
                }
            } else if (tag.name == "material") {
                if (tag.closing) {
                    if (materials.size() > 1) materials.pop_back();
                } else {
                    // A material named twice shares one sub-mesh, so its vertices continue in the
                    // same colour array.
                    auto [it, added] = materialIndex.try_emplace(tag.value, int32_t(info_.meshInfo.size()));
                    if (added) info_.meshInfo.push_back({tag.value, {}});
                    materials.push_back(it->second);
                }
            } else if (tag.name == "sprite" && !tag.closing) {
                // A sprite is stored as this private-use character, one font size wide. The Lua
                // property spriteTags looks for the same code, so the two must change together.
                addChar(char32_t(0xE000), at, int32_t(tag.whole.size()), fontSize);
            }
            // The other known tags are swallowed here without effect on the layout.
            continue;
        }
        auto it = s.begin() + ptrdiff_t(i);
        char32_t c;
        try {
            c = char32_t(utf8::next(it, s.end()));
        } catch (const utf8::exception&) {
            // A broken byte becomes one replacement character of length 1, which guarantees that
            // the loop moves on.
            c = U'\uFFFD';
            it = s.begin() + ptrdiff_t(i) + 1;
        }
        // Counted in bytes, not characters, because index and stringLength address the UTF-8
        // source.
        const auto length = int32_t(it - (s.begin() + ptrdiff_t(i)));
        addChar(c, int32_t(i), length, advance);
        i += size_t(length);
    }
    info_.characterCount = int32_t(info_.characterInfo.size());
}

int32_t RichText::FindIntersectingLink(glm::vec2 screenPoint, const Camera* camera) {
    RectTransform* rt = sceneObject() ? RectTransform::Of(sceneObject()) : nullptr;
    if (!rt) return -1;
    glm::vec2 local;
    if (!RectUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, camera, local)) return -1;
    for (const RichTextCharacterInfo& ci : textInfo().characterInfo) {
        if (ci.linkIndex < 0) continue;
        // Left and bottom edges are inside, right and top edges outside, so a point on the border
        // of two neighbours hits only one. A line break has no width and is never hit.
        if (local.x >= ci.bottomLeft.x && local.x < ci.topRight.x && local.y >= ci.bottomLeft.y &&
            local.y < ci.topRight.y)
            return ci.linkIndex;
    }
    return -1;
}

}  // namespace engine

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(engine_RichText) {
    using engine::RichText;
    // Text goes through SetText and so marks the layout dirty, whereas the two fields are written
    // directly.
    engine::LuaClass<RichText>("RichText")
        .Base<engine::Component>()
        .Property(
            "text", [](RichText& t) { return t.text(); }, [](RichText& t, const std::string& v) { t.SetText(v); })
        .Field("fontSize", &RichText::fontSize)
        .Field("richText", &RichText::richText)
        // The inline sprites of the current text, each as its tag's whole markup, in order.
        .Property("spriteTags", [](RichText& t) {
            // textInfo lays the text out first if needed, so the byte ranges fit the current text.
            // With richText off no tag is parsed into a sprite.
            std::vector<std::string> tags;
            for (const engine::RichTextCharacterInfo& c : t.textInfo().characterInfo)
                if (c.character == char32_t(0xE000))
                    tags.push_back(t.text().substr(size_t(c.index), size_t(c.stringLength)));
            return tags;
        });
}
