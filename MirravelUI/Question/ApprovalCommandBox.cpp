#include "MirravelUI/Question/ApprovalCommandBox.hpp"

#include <algorithm>
#include <utility>

#include "MirravelUI/Controls/MvSeenEnd.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

int columns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || c >= 0x20000;
    return wide ? 2 : 1;
}

// Columns of a character as shown: an escape is as wide as its letters ("⟨U+202E⟩" is 8, "⟨0xFF⟩" 6).
int shownColumns(const MvVisibleText::Shown& s) {
    if (!s.escape) return columns(s.c);
    if (s.length == 1 && s.c == 0) return 6;
    return s.c > 0xFFFFF ? 10 : s.c > 0xFFFF ? 9 : 8;
}

bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// The rows of the last commands shown, made so far: a command can be megabytes, and the box is drawn again and again.
struct CommandRows {
    std::string command;
    std::vector<ApprovalCommandBox::Row> rows;
    ApprovalCommandBox::Scan scan;
    bool complete() const { return scan.at >= command.size(); }
};
std::shared_ptr<CommandRows> cachedRows(const std::string& command) {
    static std::vector<std::shared_ptr<CommandRows>> recent;   // the main thread's, like every view
    for (size_t i = 0; i < recent.size(); ++i)
        if (recent[i]->command == command) {
            auto found = recent[i];
            recent.erase(recent.begin() + static_cast<ptrdiff_t>(i));
            recent.insert(recent.begin(), found);
            return found;
        }
    auto made = std::make_shared<CommandRows>(CommandRows{command, {}, {}});
    recent.insert(recent.begin(), made);
    if (recent.size() > 4) recent.pop_back();
    return made;
}

}  // namespace

ApprovalCommandBox::Command::Command(const std::string& whole) : size(whole.size()) {
    size_t head = std::min(whole.size(), kMaxBytes);
    while (head > 0 && head < whole.size() && (static_cast<unsigned char>(whole[head]) & 0xC0) == 0x80) --head;
    this->head.assign(whole, 0, head);
}

bool ApprovalCommandBox::fitsWhole(const std::string& command) {
    if (command.size() > kWholeBytes) return false;
    return std::count(command.begin(), command.end(), '\n') < kWholeLines &&
           MvVisibleText::escaped(command).size() <= kWholeBytes + 1024;
}

std::vector<ApprovalCommandBox::Row> ApprovalCommandBox::rows(const std::string& command) {
    std::vector<Row> out;
    Scan scan;
    moreRows(command, scan, command.size(), out);
    return out;
}

void ApprovalCommandBox::moreRows(std::string_view command, Scan& scan, size_t budget, std::vector<Row>& out) {
    int blanks = 0;
    size_t blanksEnd = 0;
    auto flushBlanks = [&] {
        if (blanks >= kFoldBlanks) out.push_back(Row{blanksEnd, 0, blanksEnd, blanks});
        else
            for (int k = 0; k < blanks; ++k) out.push_back(Row{blanksEnd, 0, blanksEnd, 0});
        blanks = 0;
    };
    const size_t enough = scan.at + std::min(budget, command.size() - scan.at);
    size_t start = scan.at;
    while (start < command.size()) {
        if (start >= enough && blanks == 0) {
            scan = {start, false};
            return;
        }
        const size_t nl = command.find('\n', start);
        const size_t stop = nl == std::string::npos ? command.size() : nl;
        const size_t next = nl == std::string::npos ? stop : stop + 1;
        const bool rest = std::exchange(scan.midLine, false);
        if (!rest && blank(command.substr(start, stop - start))) {
            ++blanks;
            blanksEnd = next;
        } else {
            flushBlanks();
            // One line in rows of at most kRowColumns columns, cut between the characters as they show.
            size_t rowBegin = start;
            int cols = 0;
            for (size_t i = start; i < stop;) {
                const auto shown = MvVisibleText::shownAt(command.substr(0, stop), i);
                const int w = shownColumns(shown);
                if (cols + w > kRowColumns && i > rowBegin) {
                    out.push_back(Row{rowBegin, i - rowBegin, i, 0});
                    if (i >= enough) {
                        scan = {i, true};
                        return;
                    }
                    rowBegin = i;
                    cols = 0;
                }
                cols += w;
                i += shown.length;
            }
            out.push_back(Row{rowBegin, stop - rowBegin, next, 0});
        }
        start = next;
    }
    flushBlanks();
    scan = {command.size(), false};
}

std::string ApprovalCommandBox::text(const std::string& command, const Row& row) {
    if (row.length == 0) return " ";
    return leftToRight(MvVisibleText::escaped(std::string_view(command).substr(row.begin, row.length), true));
}

namespace {
bool rightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}
}  // namespace

std::string ApprovalCommandBox::leftToRight(std::string shown) {
    bool any = false;
    for (size_t i = 0; i < shown.size() && !any;) {
        const auto s = MvVisibleText::shownAt(shown, i);
        any = rightToLeft(s.c);
        i += s.length;
    }
    if (!any) return shown;
    static const std::string mark = "\u200E";
    std::string out;
    out.reserve(shown.size() + mark.size() * 2);
    out += mark;
    for (char c : shown) {
        out += c;
        if (c == '\n') out += mark;
    }
    return out;
}

ui::View ApprovalCommandBox::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    auto seen = ctx.state<bool>("endSeen", false);
    auto furthest = ctx.state<int>("furthest", -1);
    const bool readable = command.whole();
    auto all = cachedRows(command.head);
    // Rows as far as the person has come and a good way further, a part at a time, never the whole megabyte at once.
    while (!all->complete() && (all->rows.empty() || static_cast<int>(all->rows.size()) < furthest.get() + kRowsAhead))
        moreRows(all->command, all->scan, rowBytesAtOnce, all->rows);
    const int n = static_cast<int>(all->rows.size());
    const bool complete = all->complete();
    const ui::Font mono = ui::Font::footnote().design(ui::Design::monospaced);
    auto done = readable ? endSeen : nullptr;
    // The rows; the last one reports where it lies, so the end counts as seen only once it was measured wholly
    // inside the box (the stack makes rows a little beyond the box's bottom).
    auto stack = ui::LazyVStack(ui::HAlign::leading, 0, n, [all, n, complete, mono, lang, furthest](int i) -> ui::View {
        const Row& r = all->rows[static_cast<size_t>(i)];
        ui::View row = r.blanks
                           ? ui::View(ui::Text(lang.pick("⟨" + std::to_string(r.blanks) + " 行空行⟩",
                                                         "⟨" + std::to_string(r.blanks) + " blank lines⟩"))
                                          .font(mono)
                                          .foregroundColor(MvColor::ink3())
                                          .accessibilityIdentifier("approval-command-blanks"))
                           : ui::View(ui::Text(text(all->command, r)).font(mono).foregroundColor(MvColor::ink()).fixedSize(false, true));
        row = row.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                  .onAppear([furthest, i] {
                      if (i > furthest.get()) furthest.set(i);
                  });
        if (complete && i == n - 1)
            row = MvSeenEnd::last(row);
        return row.accessibilityIdentifier("command-row-" + std::to_string(i)).id("command-row-" + std::to_string(i));
    });
    ui::View box = MvSeenEnd::watch(ui::ScrollView(stack.textSelection(true).padding(ui::EdgeInsets{10, 12, 10, 12}))
                                        .frame(ui::Frame().maxHeight(maxHeight))
                                        .fixedSize(false, true),
                                    [seen, done] {
                                        if (seen.get()) return;
                                        seen.set(true);
                                        if (done) done();
                                    },
                                    "approval-command-end")
                       .background(ArtFill(), ui::RoundedRectangle(10))
                       .accessibilityIdentifier("approval-command");
    if (!readable) {
        const std::string mb = std::to_string((command.size + (1 << 20) - 1) >> 20);
        return ui::VStack(ui::HAlign::leading, 6,
                          {box, ui::Label(lang.pick("这条命令约 " + mb + " MB，超过 1 MB，这里没法完整显示，所以不能在这里允许",
                                                    "This command is about " + mb + " MB, more than 1 MB can show here, so it can't be allowed here"),
                                          "exclamationmark.triangle")
                                    .font(ui::Font::caption())
                                    .foregroundStyle(ArtInk(2))
                                    .fixedSize(false, true)
                                    .accessibilityIdentifier("approval-command-too-long")});
    }
    // The box keeps its place in the tree when the cue goes, so it is not scrolled back to its top.
    if (seen.get()) return ui::VStack(ui::HAlign::leading, 6, {box});
    const int last = std::clamp(furthest.get(), -1, n - 1);
    const size_t shownBytes = last < 0 ? 0 : all->rows[static_cast<size_t>(last)].end;
    const std::string left = std::to_string(command.size - std::min(command.size, shownBytes));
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
