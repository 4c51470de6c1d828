#include "main/Pairing/PairingModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "main/Sync/Failure.hpp"
#include "main/Sync/JSONLines.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/services/QrCode.hpp"

namespace mv {
namespace pb = platform::base;
namespace loop = platform::loop;
using Kind = PairingModel::Phase::Kind;

// ---- phases

PairingModel::Phase PairingModel::Phase::showing(std::string qr, std::optional<double> expiresAt) {
    Phase p = of(Kind::showing);
    p.qr = std::move(qr);
    p.expiresAt = expiresAt;
    return p;
}

PairingModel::Phase PairingModel::Phase::awaiting(std::string name, std::optional<std::string> code, std::string token,
                                                  bool suspicious) {
    Phase p = of(Kind::awaiting);
    p.name = std::move(name);
    p.code = std::move(code);
    p.token = std::move(token);
    p.suspicious = suspicious;
    return p;
}

PairingModel::Phase PairingModel::Phase::approving(std::string name) {
    Phase p = of(Kind::approving);
    p.name = std::move(name);
    return p;
}

PairingModel::Phase PairingModel::Phase::claimed(std::string phone, double at) {
    Phase p = of(Kind::claimed);
    p.phone = std::move(phone);
    p.at = at;
    return p;
}

PairingModel::Phase PairingModel::Phase::failed(std::string message) {
    Phase p = of(Kind::failed);
    p.message = std::move(message);
    return p;
}

// ---- the child

namespace {

const std::string& pairPick(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }

// The last non-empty line of a child's standard error, read as it comes: memory stays bounded however much it
// writes, and a line longer than the cap keeps its beginning.
class ErrorTail {
public:
    static constexpr size_t kCap = 4096;
    void feed(std::string_view chunk) {
        for (char c : chunk) {
            if (c == '\n') {
                close();
                continue;
            }
            if (m_partial.size() < kCap) m_partial.push_back(c);
        }
    }
    void finish() { close(); }
    const std::optional<std::string>& last() const { return m_last; }

private:
    void close() {
        if (!pb::Text::trimBlanks(m_partial).empty() && m_partial != "\r") m_last = pb::Text::decodeUtf8Lossy(m_partial);
        m_partial.clear();
    }
    std::string m_partial;
    std::optional<std::string> m_last;
};

// A child that was asked to end and has not yet: killed when it ignores the request.
constexpr double kTermGrace = 3.0;

std::vector<PairingModel*>& liveModels() {
    static auto* models = new std::vector<PairingModel*>();   // main thread only
    return *models;
}

std::string errorSentence(const std::string& code) {
    if (code == "pairing_failed")
        return pairPick("没能完成配对。请检查网络，在这台 Mac 上生成新码后再试。",
                    "Couldn't complete pairing. Check your connection, then create a new code on this Mac and try again.");
    if (code == "pairing_conflict")
        return pairPick("配对记录有冲突，手机没有连上。请在这台 Mac 上生成新码后再试。",
                    "The pairing records conflict. The phone didn't connect. Create a new code on this Mac and try again.");
    if (code == "pairing_clock_skew")
        return pairPick("这台 Mac 的时间不准确。请开启自动设置日期与时间后重试。",
                    "This Mac's clock is out of sync. Turn on automatic date and time, then try again.");
    if (code == "pairing_registration_failed")
        return pairPick("服务器未能验证这台 Mac。请生成新码后重试。", "The server couldn't verify this Mac. Create a new code and try again.");
    return Failure::explain(code, std::nullopt);
}

// A time the child sent as milliseconds since 1970; none for what no clock shows.
std::optional<double> millis(const pb::Json& line, std::string_view key) {
    auto n = pb::number(line, key);
    if (!n || !std::isfinite(*n) || std::fabs(*n) > 253402300799000.0) return std::nullopt;   // past 9999
    return *n / 1000.0;
}

}  // namespace

struct PairingModel::Child {
    loop::Process process;
    std::shared_ptr<JSONLines> reader;
    ErrorTail err;
    loop::Timer limit;
    bool timedOut = false;
};

namespace {
std::vector<std::shared_ptr<PairingModel::Child>>& retiring() {
    static auto* children = new std::vector<std::shared_ptr<PairingModel::Child>>();   // main thread only
    return *children;
}

void retire(std::shared_ptr<PairingModel::Child> child) {
    child->limit.invalidate();
    child->process.terminate();
    child->process.closeStdin();
    if (!child->process.isRunning()) return;
    retiring().push_back(child);
    std::weak_ptr<PairingModel::Child> weak = child;
    child->limit = loop::Timer::once(kTermGrace, loop::TimerModes::common, [weak] {
        if (auto c = weak.lock(); c && c->process.isRunning()) c->process.kill();
    });
}
}  // namespace

// ---- the model

PairingModel::PairingModel() : m_self(std::make_shared<PairingModel*>(this)) {
    now.set(loop::Clock::current().now());
    liveModels().push_back(this);
}

PairingModel::PairingModel(Sample) : m_self(std::make_shared<PairingModel*>(this)) {
    now.set(loop::Clock::current().now());
}

PairingModel::~PairingModel() {
    auto& v = liveModels();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    m_self.reset();
    if (m_child) retire(std::move(m_child));
}

void PairingModel::start() {
    stop();
    const uint64_t generation = m_generation;
    phase.set(Phase::starting());
    std::weak_ptr<PairingModel*> weak = m_self;
    // Finding the runtime checks files; it stays off the main thread.
    loop::Queue::global(loop::Qos::userInitiated).async([weak, generation] {
        auto node = NodeLocator::find();
        loop::Queue::main().async([weak, generation, node] {
            auto self = weak.lock();
            if (!self || (*self)->m_generation != generation) return;
            if (!node) (*self)->phase.set(Phase::failed(pairPick("没找到 node", "node not found")));
            else (*self)->launch(*node);
        });
    });
}

void PairingModel::launch(const std::string& node) {
    const std::string script = KernelPaths::ferrantScript();
    if (!pb::lstat(script).exists) {
        phase.set(Phase::failed(Failure::explain("ferrant not found at " + script)));
        return;
    }
    loop::ProcessOptions options;
    options.executable = node;
    options.args = {script, "pair"};
    options.cwd = pb::dirName(pb::dirName(script));
    options.env = NodeLocator::environment(node);
    options.stdinMode = loop::StdinMode::pipe;
    options.stdoutMode = loop::OutputMode::pipe;
    options.stderrMode = loop::OutputMode::pipe;

    auto child = std::make_shared<Child>();
    std::weak_ptr<PairingModel*> weakSelf = m_self;
    std::weak_ptr<Child> weakChild = child;
    child->reader = JSONLines::attach(
        child->process,
        [weakSelf, weakChild](const pb::Json& line) {
            auto self = weakSelf.lock();
            auto c = weakChild.lock();
            if (self && c && (*self)->m_child == c) (*self)->take(line);
        },
        kMaxLine);
    // Read as it comes, so a chatty child never fills the pipe and stalls.
    child->process.onStderr([weakChild](std::string_view chunk) {
        auto c = weakChild.lock();
        if (!c) return;
        if (chunk.empty()) c->err.finish();
        else c->err.feed(chunk);
    });
    child->process.onExit([weakSelf, weakChild](loop::Termination t) {
        auto c = weakChild.lock();
        if (!c) return;
        c->limit.invalidate();
        auto& r = retiring();
        r.erase(std::remove(r.begin(), r.end(), c), r.end());
        if (auto self = weakSelf.lock()) (*self)->ended(c, t.code, t.signaled);
    });
    if (!child->process.start(options)) {
        phase.set(Phase::failed(Failure::explain(child->process.launchError())));
        return;
    }
    child->limit = loop::Timer::once(kTimeLimit, loop::TimerModes::common, [weakChild] {
        if (auto c = weakChild.lock(); c && c->process.isRunning()) {
            c->timedOut = true;
            c->process.kill();
        }
    });
    m_child = std::move(child);
}

void PairingModel::take(const pb::Json& line) {
    if (!line.is_object()) return;
    ++m_linesRead;
    const Phase current = phase.peek();
    if (auto qr = pb::str(line, "qr"); qr && !qr->empty()) {
        phase.set(Phase::showing(*qr, millis(line, "expiresAt")));
        startTicker();
        return;
    }
    if (pb::boolean(line, "expired") == true) {
        phase.set(Phase::expired());
        return;
    }
    if (const pb::Json* c = pb::object(line, "confirmation")) {
        if (auto token = pb::str(*c, "token")) {
            // The run already ended in a failure or a phone: a phone offered now was never part of it, and the
            // failure stays what the sheet says.
            if (current.is(Kind::failed) || current.is(Kind::claimed)) {
                if (m_child) retire(std::move(m_child));
                return;
            }
            // One phone a run: a confirmation after another one, or after the person answered, would put a phone
            // on the sheet the person did not look at.
            if (m_confirmations++ > 0 || current.is(Kind::awaiting) || current.is(Kind::approving) || current.is(Kind::rejected)) {
                interrupt();
                return;
            }
            auto name = pb::str(*c, "name");
            std::string shown = name && !name->empty() ? *name : pairPick("一台 iPhone", "An iPhone");
            bool suspicious = pb::Text::graphemeCount(shown) > kMaxName;
            if (suspicious) shown = pb::Text::truncateGraphemes(shown, kMaxName);
            std::optional<std::string> code;
            const pb::Json* sent = pb::member(*c, "code");
            if (auto text = pb::str(*c, "code"); text && PairingCode::isMatchCode(*text)) code = *text;
            // A code that breaks the digit rule is not a missing code: the phone cannot be checked.
            else if (sent && !sent->is_null()) suspicious = true;
            phase.set(Phase::awaiting(shown, code, *token, suspicious));
            return;
        }
    }
    if (pb::boolean(line, "rejected") == true) {
        phase.set(Phase::rejected());
        return;
    }
    if (const pb::Json* paired = pb::member(line, "paired")) {
        auto id = paired->is_object() ? pb::str(*paired, "id") : std::nullopt;
        if (!id) {
            phase.set(Phase::failed(pairPick("配对没有完成", "Pairing did not complete")));
            return;
        }
        // A phone is the person's only after this run's yes to the code the sheet showed: one paired without it
        // (no confirmation, no answer, a no, an expired or failed code) is reported, never shown as theirs, and
        // the run ends there.
        if (!current.is(Kind::approving)) {
            phase.set(Phase::failed(pairPick("同步服务在你回答之前就配对了一台手机。如果它不是你的，到设置里的手机一栏把它移除。",
                                         "The sync service paired a phone before you said it was yours. If it isn't "
                                         "yours, remove it from the phones in Settings.")));
            if (m_child) retire(std::move(m_child));
            return;
        }
        phase.set(Phase::claimed(*id, loop::Clock::current().now()));
        tick();
        return;
    }
    if (auto error = pb::str(line, "error")) phase.set(Phase::failed(errorSentence(*error)));
}

void PairingModel::confirm(bool approve, const std::string& shownToken) {
    const Phase current = phase.peek();
    if (!current.is(Kind::awaiting)) return;
    // The sheet moved on under the press: that answer was for another phone, and this one was never shown.
    if (current.token != shownToken) {
        interrupt();
        return;
    }
    if (approve && current.suspicious) return;
    const std::string bytes = pb::dump(pb::Json{{"token", current.token}, {"approve", approve}}) + "\n";
    if (m_child && !m_child->process.writeStdin(bytes)) m_child->process.terminate();
    phase.set(approve ? Phase::approving(current.name) : Phase::rejected());
}

void PairingModel::interrupt() {
    phase.set(Phase::failed(pairPick("配对意外中断，请生成新码后重试。", "Pairing was interrupted. Create a new code and try again.")));
    // Nothing more of this run is read: a later "paired" cannot make it the person's.
    if (m_child) retire(std::move(m_child));
}

void PairingModel::ended(const std::shared_ptr<Child>& child, int code, bool signaled) {
    if (m_child != child) return;
    m_child.reset();
    const Phase current = phase.peek();
    const bool live = current.is(Kind::showing) || current.is(Kind::starting) || current.is(Kind::approving);
    if (child->timedOut && (live || current.is(Kind::awaiting))) {
        phase.set(Phase::failed(pairPick("配对太久没有完成，已经停下。请生成新码后重试。",
                                     "Pairing took too long and was stopped. Create a new code and try again.")));
        return;
    }
    if (current.is(Kind::awaiting)) {
        interrupt();
        return;
    }
    if (!live) return;
    if (!signaled && code == 0) {
        // Nobody listens for the code or the verdict any more.
        phase.set(Phase::failed(pairPick("配对命令没做完就结束了。请生成新码后重试。",
                                     "The pairing command ended before pairing finished. Create a new code and try again.")));
        return;
    }
    std::string why = child->err.last() ? *child->err.last()
                      : signaled         ? "signal " + std::to_string(code)
                                         : "exit " + std::to_string(code);
    phase.set(Phase::failed(Failure::explain(why)));
}

void PairingModel::stop() {
    ++m_generation;
    m_linesRead = 0;
    m_confirmations = 0;
    if (m_child) retire(std::move(m_child));
    m_child.reset();
    m_ticker.invalidate();
    phase.set(Phase::idle());
}

void PairingModel::startTicker() {
    if (m_ticker.isValid()) return;
    std::weak_ptr<PairingModel*> weak = m_self;
    m_ticker = loop::Timer::repeating(1.0, loop::TimerModes::common, [weak] {
        if (auto self = weak.lock()) (*self)->tick();
    });
    m_ticker.setTolerance(0.1);   // shares a wake-up with other timers due within a tenth of its interval
}

void PairingModel::tick() {
    now.set(loop::Clock::current().now());
    if (phase.peek().is(Kind::claimed)) snapshot.setIfChanged(SyncStatusModel::read());
}

std::optional<PhoneLink> PairingModel::link() const {
    const Phase& p = phase.get();
    if (!p.is(Kind::claimed)) return std::nullopt;
    for (const auto& l : snapshot.get().phones)
        if (l.id == p.phone) return l;
    return std::nullopt;
}

std::optional<PhoneLink::Stage> PairingModel::stage() const {
    if (!phase.get().is(Kind::claimed)) return std::nullopt;
    if (auto l = link()) return l->stage();
    return PhoneLink::waitingForPhone;
}

std::optional<double> PairingModel::stageSince() const {
    const Phase& p = phase.get();
    if (!p.is(Kind::claimed)) return std::nullopt;
    auto l = link();
    auto st = stage();
    using SK = PhoneLink::Stage::Kind;
    if (l && l->join && st && (st->is(SK::failed) || st->is(SK::joining) || st->is(SK::confirming))) return l->join->at;
    return p.at;
}

std::optional<int> PairingModel::childPid() const {
    if (!m_child || !m_child->process.isRunning()) return std::nullopt;
    return m_child->process.pid();
}

void PairingModel::endAll() {
    for (auto* m : liveModels()) {
        if (m->m_child) m->m_child->process.kill();
        m->stop();
    }
    for (auto& c : retiring()) {
        c->limit.invalidate();
        c->process.kill();
    }
}

bool PairingModel::anyInProgress() {
    for (auto* m : liveModels()) {
        const Kind k = m->phase.peek().kind;
        if (k == Kind::starting || k == Kind::showing || k == Kind::awaiting || k == Kind::approving) return true;
    }
    return false;
}

// ---- PairingCode

namespace PairingCode {

std::optional<platform::ui::Image> qrImage(const std::string& text, int side) {
    // The sheet redraws every second while a code shows: the last code is kept.
    struct Last {
        std::string text;
        int side = 0;
        std::optional<platform::ui::Image> image;
    };
    static auto* last = new Last();   // main thread only
    if (last->side == side && last->text == text && last->side != 0) return last->image;
    std::optional<platform::ui::Image> image;
    if (auto code = platform::services::QrCode::encode(text, platform::services::QrCode::Correction::medium)) {
        auto rgba = code->rgba(side, 2, 2);
        if (!rgba.empty()) image = platform::ui::Image::fromRgba(side, side, std::move(rgba));
    }
    *last = {text, side, image};
    return image;
}

std::string time(double date) {
    return pb::Locale::formatDate(date, pb::Locale::Style::none, pb::Locale::Style::shortStyle, UILanguage::locale(),
                                  pb::TimeZone::current());
}

bool isMatchCode(const std::string& code) {
    return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string shownName(const std::string& name) {
    std::string out;
    // Enough bytes for the characters shown and one more: the rest of a long name is never decoded.
    size_t n = std::min(name.size(), 4 * (kShownNameChars + 1));
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    size_t shown = 0;
    for (char32_t c : pb::Text::codePoints(std::string_view(name).substr(0, n))) {
        if (shown++ == kShownNameChars) {
            out += "…";
            break;
        }
        if (c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029') {
            out += "⏎";
            continue;
        }
        const bool hidden = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
                            (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
        if (!hidden) {
            out += pb::Text::fromCodePoint(c);
            continue;
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
        out += "⟨" + std::string(buf) + "⟩";
    }
    return out;
}

}  // namespace PairingCode

}  // namespace mv
