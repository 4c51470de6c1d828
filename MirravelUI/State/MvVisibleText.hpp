#pragma once
// Another program's text, shown for a decision (a command to approve, a file to be written, a rule, a file
// name): every character that changes how the text reads or hides part of it is drawn as a visible escape, so
// what the person reads is what the text holds. Controls other than tab and line feed, DEL and the C1 controls,
// NUL (which never ends the shown text), the bidirectional marks, embeddings, overrides and isolates
// (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069), zero-width and invisible characters (U+00AD,
// U+180E, U+200B–U+200D, U+2060–U+2064, U+FEFF), the line and paragraph separators and the tag characters
// become "⟨U+202E⟩"; so do the invisible fillers and format characters that read as nothing or as a space
// (U+034F, U+115F, U+1160, U+17B4, U+17B5, U+2065, U+206A–U+206F, U+3164, U+FFA0, U+FFF9–U+FFFB); a byte
// that is not UTF-8 becomes "⟨0xFF⟩".
#include <string>
#include <string_view>

namespace mv {

struct MvVisibleText {
    // The text with those characters escaped; line feeds are kept unless `oneLine`, where they show as "⟨U+000A⟩".
    static std::string escaped(std::string_view text, bool oneLine = false);
    // Whether `escaped` would change the text.
    static bool hasHidden(std::string_view text, bool oneLine = false);
    // The text with each of those characters, each line break or tab and each byte that is not UTF-8 replaced by
    // `with`: for a name that must read the same wherever it is written (a file name, say).
    static std::string replaced(std::string_view text, char with = '_');
    // Whether a code point is one of those characters (tab and line feed are not).
    static bool hides(char32_t c);

    // One character of the text at byte `at`, as `escaped` shows it: its length in bytes (at least 1), whether it
    // shows as an escape, and its code point (0 for a byte that is not UTF-8). The shown form is appended to
    // `out` when given. A caller that cuts shown text into pieces cuts between these, never inside an escape.
    struct Shown {
        size_t length = 1;
        bool escape = false;
        char32_t c = 0;
    };
    static Shown shownAt(std::string_view text, size_t at, std::string* out = nullptr, bool oneLine = false);
};

}  // namespace mv
