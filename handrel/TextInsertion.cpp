#include "handrel/TextInsertion.hpp"

#include <algorithm>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Matching.hpp"
#include "handrel/QueryCommands.hpp"
#include "handrel/TextRoutines.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace b = platform::base;
using b::Json;

namespace {

const std::string kRefused = "the field already holds content that was not written in this run; replace would destroy it";
const std::string kNotLanded = "text did not land in the field (value after write does not match)";

bool oneOf(const std::string& squashedText, const std::vector<std::string>& list) {
    for (const auto& s : list) {
        if (squashed(s) == squashedText) return true;
    }
    return false;
}

// The UTF-8 offset of a UTF-16 offset (clamped to the text).
size_t offsetOfUnits(const std::string& s, int64_t units) {
    size_t i = 0;
    int64_t u = 0;
    while (i < s.size() && u < units) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        u += len == 4 ? 2 : 1;
        i += len;
    }
    return std::min(i, s.size());
}

}  // namespace

bool isTransientField(const AXElement& element) {
    std::string role = axRole(element);
    if (role != "AXTextField" && role != "AXComboBox" && role != "AXSearchField") return false;
    AXElement cur = element;
    for (int step = 0; step < 40; ++step) {
        auto parent = axAttr(cur, "AXParent");
        if (!parent || !parent->element()) return false;
        cur = *parent->element();
        std::string r = axRole(cur);
        if (r == "AXSheet" || r == "AXPopover") return true;
        if (r == "AXWindow") {
            std::string sub = axString(cur, "AXSubrole").value_or("");
            return sub == "AXDialog" || sub == "AXSystemDialog" || sub == "AXFloatingWindow";
        }
    }
    return false;
}

bool landed(const AXElement& field, const std::string& expected, const std::vector<std::string>& ownedPrior) {
    ComposerText composer = axComposerText(field);
    if (!composer.complete) return false;
    if (!composer.text.empty()) return squashed(composer.text) == squashed(expected);
    std::string value = squashed(axString(field, "AXValue").value_or(""));
    if (oneOf(value, ownedPrior)) value.clear();
    return value == squashed(expected);
}

Json axInsert(const std::string& app, const std::string& label, Point near, const std::string& mode, const std::string& text,
              const std::optional<std::vector<std::string>>& ownedPrior) {
    std::optional<AXElement> field;
    if (label.empty()) {
        if (auto f = axFocused(app); f && isTextInput(*f)) field = f;
    }
    if (!field) {
        if (auto m = axMatch(app, label, near, 160); m && isTextInput(m->element)) field = m->element;
    }
    if (!field) {
        if (auto e = axActionable(near, app); e && isTextInput(*e)) field = e;
    }
    if (!field) return Json{{"ok", false}, {"error", "no text input matches \"" + label + "\" there"}};

    std::vector<std::string> hints;
    if (auto placeholder = axString(*field, "AXPlaceholderValue")) {
        if (auto h = squashed(*placeholder); !h.empty()) hints.push_back(h);
    }
    if (auto h = squashed(axLabel(*field)); !h.empty()) hints.push_back(h);
    std::string current = axString(*field, "AXValue").value_or("");
    std::string currentSquashed = squashed(current);
    if (currentSquashed.empty() || std::find(hints.begin(), hints.end(), currentSquashed) != hints.end()) {
        current.clear();
        currentSquashed.clear();
    }
    std::vector<std::string> owned = ownedPrior.value_or(std::vector<std::string>{});
    if (mode == "replace" && !currentSquashed.empty() && !oneOf(currentSquashed, owned) && !isTransientField(*field))
        return Json{{"ok", false}, {"refused", true}, {"element", axInfo(*field)}, {"error", kRefused}};

    std::string effective = mode == "message" ? "replace" : mode;
    std::string payload = text;
    if (effective == "new_line") {
        effective = "end";
        if (!current.empty() && current.back() != '\n') payload = "\n" + text;
    }
    if (effective != "replace" && effective != "caret") effective = "end";

    axSet(*field, "AXFocused", AXValue::ofBool(true));
    int64_t length = utf16Length(current);
    platform::desktop::Range range{length, 0};
    if (effective == "caret") {
        if (auto sel = axAttr(*field, "AXSelectedTextRange"); sel && sel->range()) {
            int64_t location = std::clamp<int64_t>(sel->range()->location, 0, length);
            int64_t selected = std::clamp<int64_t>(sel->range()->length, 0, length - location);
            range = {location, selected};
        }
    }
    std::string method = "none";
    std::string expected;
    if (effective == "replace") {
        expected = payload;
        method = axSet(*field, "AXValue", AXValue::ofString(payload)) == 0 ? "value" : "none";
    } else {
        size_t from = offsetOfUnits(current, range.location);
        size_t to = offsetOfUnits(current, range.location + range.length);
        expected = current.substr(0, from) + payload + current.substr(to);
        if (axSet(*field, "AXSelectedTextRange", AXValue::ofRange(range)) == 0 &&
            axSet(*field, "AXSelectedText", AXValue::ofString(payload)) == 0) {
            pauseMs(150);
            method = "selectedText";
        }
        // Only a field that did not change at all gets the whole value written: a partial insertion is never
        // overwritten by a second one.
        if (!landed(*field, expected, owned) && squashed(axString(*field, "AXValue").value_or("")) == currentSquashed) {
            if (axSet(*field, "AXValue", AXValue::ofString(expected)) == 0) method = "value";
        }
    }
    pauseMs(150);
    bool ok = landed(*field, expected, owned);
    Json reply = Json{{"ok", ok}, {"method", method}, {"element", axInfo(*field)}, {"before", prefixCharacters(current, 20000)}};
    if (!ok) reply["error"] = kNotLanded;
    return reply;
}

void axInsertCommand(const std::vector<std::string>& args) {
    // Bytes that are no text would land in the field as something else than was asked.
    if (!platform::base::Text::isValidUtf8(args[7])) fail("the text is not valid UTF-8");
    Point p{num(4), num(5)};
    std::optional<std::vector<std::string>> owned;
    if (args.size() > 8) {
        if (auto j = b::parse(args[8])) owned = b::stringArray(*j);
    }
    emit(axInsert(args[2], args[3], p, args[6], args[7], owned));
}

}  // namespace mv
