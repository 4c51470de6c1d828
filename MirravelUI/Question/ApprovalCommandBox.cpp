#include "MirravelUI/Question/ApprovalCommandBox.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

// The length of the UTF-8 character starting with byte `b` (the text is valid UTF-8 once escaped).
size_t charLength(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    return 4;
}

char32_t charAt(const std::string& s, size_t i, size_t n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (n == 1) return b;
    char32_t c = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

int columns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || c >= 0x20000;
    return wide ? 2 : 1;
}

bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

}  // namespace

std::vector<ApprovalCommandBox::Row> ApprovalCommandBox::rows(const std::string& command) {
    std::vector<Row> out;
    int blanks = 0;
    size_t blanksEnd = 0;
    auto flushBlanks = [&] {
        if (blanks >= kFoldBlanks) out.push_back(Row{{}, blanksEnd, blanks});
        else
            for (int k = 0; k < blanks; ++k) out.push_back(Row{" ", blanksEnd, 0});
        blanks = 0;
    };
    size_t start = 0;
    while (start < command.size()) {
        const size_t nl = command.find('\n', start);
        const size_t stop = nl == std::string::npos ? command.size() : nl;
        const size_t next = nl == std::string::npos ? stop : stop + 1;
        const std::string_view line(command.data() + start, stop - start);
        if (blank(line)) {
            ++blanks;
            blanksEnd = next;
        } else {
            flushBlanks();
            // One line in rows of at most kRowColumns columns; each row's end is its share of the line's bytes.
            const std::string shown = MvVisibleText::escaped(line, true);
            size_t i = 0;
            while (i < shown.size()) {
                size_t j = i;
                int cols = 0;
                while (j < shown.size()) {
                    const size_t n = std::min(charLength(static_cast<unsigned char>(shown[j])), shown.size() - j);
                    const int w = columns(charAt(shown, j, n));
                    if (cols + w > kRowColumns && j > i) break;
                    cols += w;
                    j += n;
                }
                out.push_back(Row{shown.substr(i, j - i), start + (line.size() * j) / shown.size(), 0});
                i = j;
            }
            out.back().end = next;
        }
        start = next;
    }
    flushBlanks();
    return out;
}

ui::View ApprovalCommandBox::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    auto seen = ctx.state<bool>("endSeen", false);
    auto furthest = ctx.state<int>("furthest", -1);
    auto all = std::make_shared<const std::vector<Row>>(rows(command));
    const int n = static_cast<int>(all->size());
    const ui::Font mono = ui::Font::footnote().design(ui::Design::monospaced);
    auto done = endSeen;
    // The rows, two rows of no height (the lazy stack makes one row beyond what is on screen), and the end mark:
    // the mark is made only once the row after the command's last has come on screen.
    auto stack = ui::LazyVStack(ui::HAlign::leading, 0, n + 3, [all, n, mono, lang, furthest, seen, done](int i) -> ui::View {
        if (i < n) {
            const Row& r = (*all)[static_cast<size_t>(i)];
            ui::View row = r.blanks
                               ? ui::View(ui::Text(lang.pick("⟨" + std::to_string(r.blanks) + " 行空行⟩",
                                                             "⟨" + std::to_string(r.blanks) + " blank lines⟩"))
                                              .font(mono)
                                              .foregroundColor(MvColor::ink3())
                                              .accessibilityIdentifier("approval-command-blanks"))
                               : ui::View(ui::Text(r.text).font(mono).foregroundColor(MvColor::ink()).fixedSize(false, true));
            return row.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                .onAppear([furthest, i] {
                    if (i > furthest.get()) furthest.set(i);
                })
                .accessibilityIdentifier("command-row-" + std::to_string(i))
                .id("command-row-" + std::to_string(i));
        }
        ui::View gap = ui::View(ui::Color::clear()).frame(ui::Frame().height(0));
        if (i < n + 2) return gap.id("command-gap-" + std::to_string(i - n));
        return gap
            .onAppear([seen, done] {
                if (seen.get()) return;
                seen.set(true);
                if (done) done();
            })
            .accessibilityIdentifier("approval-command-end")
            .id("command-end");
    });
    ui::View box = ui::ScrollView(stack.textSelection(true).padding(ui::EdgeInsets{10, 12, 10, 12}))
                       .frame(ui::Frame().maxHeight(kMaxHeight))
                       .fixedSize(false, true)
                       .background(ArtFill(), ui::RoundedRectangle(10))
                       .accessibilityIdentifier("approval-command");
    if (seen.get()) return box;
    const int last = std::clamp(furthest.get(), -1, n - 1);
    const size_t shownBytes = last < 0 ? 0 : (*all)[static_cast<size_t>(last)].end;
    const std::string left = std::to_string(command.size() - std::min(command.size(), shownBytes));
    auto cue = ui::Label(lang.pick("下面还有：" + left + " 字节还没显示，滚到底才能允许",
                                   "Continues below: " + left + " bytes not shown yet; scroll to the end to allow"),
                         "chevron.down")
                   .font(ui::Font::caption())
                   .foregroundStyle(ArtInk(2))
                   .fixedSize(false, true)
                   .accessibilityIdentifier("approval-command-more");
    return ui::VStack(ui::HAlign::leading, 6, {box, cue});
}

namespace {
std::string previewCommand() {
    std::string c = "psql \"$DATABASE_URL\" <<'SQL'\n";
    for (int i = 1; i <= 14; ++i) c += "  UPDATE accounts SET plan = 'free' WHERE id = " + std::to_string(1000 + i) + ";\n";
    c += std::string(40, '\n');
    c += "  DROP TABLE invoices;\nSQL";
    return c;
}
}  // namespace

UI_PREVIEW("ApprovalCommandBox/long command, continues below", ui::Size{360, 0}, [] {
    return ui::view(ApprovalCommandBox{previewCommand(), {}}).padding(12);
});

}  // namespace mv
