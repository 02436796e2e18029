/*
 * Rules behind the program's description that need no toolkit: a shortcut's text, finding a
 * command by id, the two halves of a hint, the progress bar's filled pixels and the error report's
 * text.
 */
#include <cmath>

#include "description/Program.h"
#include "platform/Language.h"

namespace qmv {

std::string ShortcutText(const Shortcut& s) {
    if (!s.key)
        return {};
    std::string text;
    if (s.ctrl)
        text += "Ctrl+";
    if (s.shift)
        text += "Shift+";
    if (s.alt)
        text += "Alt+";
    // The modifiers always come in the order Ctrl, Shift, Alt, so ctrl and alt with key 'X' give
    // "Ctrl+Alt+X".
    return text + s.key;
}

// A linear search over commands; if two entries share an id, the first one wins.
const CommandEntry* ProgramDescription::Find(std::string_view id) const {
    for (const CommandEntry& c : commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

std::string ShortHint(std::string_view hint) {
    const size_t bar = hint.find('|');
    return std::string(bar == std::string_view::npos ? hint : hint.substr(0, bar));
}

std::string LongHint(std::string_view hint) {
    const size_t bar = hint.find('|');
    // Only the first bar splits: "a|b|c" gives the short hint "a" and the long hint "b|c".
    return std::string(bar == std::string_view::npos ? hint : hint.substr(bar + 1));
}

int ProgressPixels(int width, float progress) {
    const float product = static_cast<float>(width) * progress;
    // In the default rounding mode nearbyint rounds halves to even: width 5 at progress 0.5 gives
    // 2.5, so 2 pixels.
    return static_cast<int>(std::nearbyint(product));
}

std::string ErrorReportText(const std::string& message) {
    // TRANSLATORS: an error report: %s is the error's message, a sentence
    // without its full stop.
    return Format(Tr("%s."), message);
}

} // namespace qmv
