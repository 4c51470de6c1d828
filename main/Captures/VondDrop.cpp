#include "main/Captures/VondDrop.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/ui/ItemProvider.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/UniformType.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
namespace dnd = platform::ui;
namespace loop = platform::loop;
using pb::Json;

namespace {

double now() { return loop::Clock::current().now(); }

// A copy's file name: valid UTF-8 with no control, bidirectional or invisible character (a line break would split
// the message's list of names, an override would make it read as another name), so the name in the request is the
// name on disk and reads as it is; at most 255 bytes, keeping the extension and never cutting a character in two.
std::string safeName(const std::string& name) { return MvVisibleText::replaced(name, '_'); }

std::string fitName(const std::string& base, const std::string& suffix) {
    constexpr size_t kMax = 255;
    if (base.size() + suffix.size() <= kMax) return base + suffix;
    size_t keep = kMax > suffix.size() ? kMax - suffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    return base.substr(0, keep) + suffix;
}

struct Staged {
    bool tooLarge = false;
    bool failed = false;
    std::string body;
    std::vector<VondDrop::Attachment> files;
};

// Off the main thread: classify (links are never followed), apply the limits, check the free space, copy.
Staged stage(const std::vector<std::string>& paths, const std::string& dir) {
    Staged s;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, int64_t>> regular;
    int64_t total = 0;
    for (const auto& p : paths) {
        auto info = pb::lstat(p);
        if (!info.exists || info.isSymlink) continue;
        if (info.isDir) {
            folders.push_back(p);
            continue;
        }
        if (!info.isRegular) continue;   // FIFOs, sockets, devices
        regular.emplace_back(p, info.size);
        total += info.size;
        if (info.size > VondDrop::kMaxFileBytes) s.tooLarge = true;
    }
    if (regular.size() > VondDrop::kMaxFiles || total > VondDrop::kMaxTotalBytes) s.tooLarge = true;
    if (s.tooLarge) return s;
    if (!regular.empty()) {
        // The root is our own folder: a link there could send the copies anywhere.
        if (!VondDrop::attachmentsRootUsable()) {
            s.failed = true;
            return s;
        }
        auto fail = [&] {
            s.failed = true;
            s.files.clear();
            pb::removeTree(dir);
        };
        if (!pb::makeDirs(dir, 0700, true) || !pb::writeAtomic(pb::joinPath(dir, ".from"), "vond", 0600)) {
            fail();
            return s;
        }
        auto free = pb::availableBytes(dir);
        if (!free || *free < total + (1 << 20)) {
            fail();
            return s;
        }
        std::set<std::string> taken;
        for (const auto& [path, size] : regular) {
            std::string name = safeName(pb::baseName(path));
            if (name.starts_with(".")) name = "_" + name;
            std::string ext = pb::extension(name);
            std::string base = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
            std::string suffixExt = ext.empty() ? "" : "." + ext;
            std::string chosen = fitName(base, suffixExt);
            for (int n = 2; taken.count(pb::Text::lowercase(chosen)); ++n)
                chosen = fitName(base, " (" + std::to_string(n) + ")" + suffixExt);
            taken.insert(pb::Text::lowercase(chosen));
            std::string to = pb::joinPath(dir, chosen);
            if (!pb::copyRegularChunked(path, to, VondDrop::kMaxFileBytes, 0600)) {
                fail();
                return s;
            }
            auto type = pb::UniformType::fromExtension(ext);
            std::string mime = !ext.empty() && type.isData() ? type.preferredMIMEType() : "application/octet-stream";
            s.files.push_back({to, chosen, mime});
        }
    }
    std::vector<std::string> lines;
    for (const auto& [path, _] : regular) lines.push_back(safeName(pb::baseName(path)));
    for (const auto& f : folders) lines.push_back(safeName(f));
    for (size_t i = 0; i < lines.size(); ++i) s.body += (i ? "\n" : "") + lines[i];
    return s;
}

}  // namespace

VondDrop& VondDrop::shared() {
    static auto* d = new VondDrop();
    return *d;
}

VondDrop::VondDrop() = default;
VondDrop::~VondDrop() = default;

std::string VondDrop::inboxDir() { return InboxRunner::inboxDir(); }
std::string VondDrop::attachmentsDir() { return pb::joinPath(KernelPaths::supportDir(), "attachments"); }

bool VondDrop::attachmentsRootUsable() {
    auto info = pb::lstat(attachmentsDir());
    return !info.exists || (info.isDir && !info.isSymlink);
}

std::string VondDrop::deliveredText(const std::string& title) {
    return UILanguage::isChinese() ? "消息已送达「" + title + "」" : "Message delivered to \u201C" + title + "\u201D";
}
std::string VondDrop::notDeliveredText() { return UILanguage::pick("没送到", "Not delivered"); }
std::string VondDrop::noAnswerText() { return UILanguage::pick("没送到：没有回音", "Not delivered: no answer"); }
std::string VondDrop::tooLargeText() {
    return UILanguage::pick("没送到：最多 10 个文件，每个不超过 100 MB", "Not delivered: at most 10 files, 100 MB each");
}
std::string VondDrop::tooLongText() { return UILanguage::pick("最多输入 8000 个字。", "Enter at most 8,000 characters."); }

std::optional<VondDrop::Target> VondDrop::target(const FrontierSession& s) {
    if (s.agent == "claude" || s.agent == "claude-code") {
        if (s.surface == "desktop-code" && s.appId) return Target{"claude-code", *s.appId};
        return std::nullopt;
    }
    if (s.agent == "codex") {
        if (s.surface == "subagent" || s.surface == "cli" || s.surface == "exec") return std::nullopt;
        return Target{"codex", s.nativeId};
    }
    if (s.agent == "cursor" && (s.surface == "ide" || s.surface == "agents")) return Target{"cursor", s.nativeId};
    return std::nullopt;
}

void VondDrop::target(const FrontierSession& session, bool on) {
    if (on) {
        targeted.set(target(session) ? std::optional<std::string>(session.id) : std::nullopt);
        return;
    }
    if (targeted.get() == session.id) targeted.set(std::nullopt);
}

const std::vector<std::string>& VondDrop::types() {
    static const std::vector<std::string> list{dnd::dropType::fileURL, dnd::dropType::utf8PlainText,
                                               dnd::dropType::plainText};
    return list;
}

bool VondDrop::drop(const std::vector<dnd::ItemProvider>& providers, const FrontierSession& session) {
    targeted.set(std::nullopt);
    auto t = target(session);
    if (!t) return false;
    std::vector<const dnd::ItemProvider*> files, texts;
    for (const auto& p : providers) {
        if (p.hasItemConformingTo(dnd::dropType::fileURL)) files.push_back(&p);
        else if (p.canLoadString()) texts.push_back(&p);
    }
    if (files.empty() && texts.empty()) return false;
    const uint64_t seq = ++m_nextDrop;
    m_latest[session.id] = seq;
    // Loads finish in any order on any thread; each keeps its provider's place, so a drop reads the same every time.
    struct Collected {
        std::mutex mu;
        std::vector<std::pair<size_t, std::string>> urls, strings;
    };
    auto got = std::make_shared<Collected>();
    loop::Group group;
    std::weak_ptr<bool> alive = m_alive;
    const bool byFile = !files.empty();
    const auto& chosen = byFile ? files : texts;
    for (size_t i = 0; i < chosen.size(); ++i) {
        group.enter();
        auto keep = [got, group, i, byFile](std::optional<std::string> value) mutable {
            if (value) {
                std::lock_guard lock(got->mu);
                (byFile ? got->urls : got->strings).emplace_back(i, *value);
            }
            group.leave();
        };
        if (byFile) chosen[i]->loadFileURL(std::move(keep));
        else chosen[i]->loadString(std::move(keep));
    }
    group.notify(loop::Queue::main(), [this, alive, got, session, target = *t, seq] {
        if (alive.expired() || !isLatest(session.id, seq)) return;   // a newer drop came meanwhile
        std::sort(got->urls.begin(), got->urls.end());
        std::sort(got->strings.begin(), got->strings.end());
        if (!got->urls.empty()) {
            std::vector<std::string> paths;
            for (auto& [_, p] : got->urls) paths.push_back(p);
            return send(paths, session, target);
        }
        std::string joined;
        for (size_t i = 0; i < got->strings.size(); ++i) joined += (i ? "\n\n" : "") + got->strings[i].second;
        std::string text = pb::Text::trim(joined);
        if (text.empty()) return;
        if (pb::Text::utf16Length(text) > kMaxTextUnits) return fail(session.id, tooLongText());
        queueTask(pb::Uuid::makeLower(), text, {}, session, target, "queue");
    });
    return true;
}

void VondDrop::send(const std::vector<std::string>& paths, const FrontierSession& session, const Target& t) {
    std::string id = pb::Uuid::makeLower();
    const uint64_t seq = ++m_nextDrop;
    m_latest[session.id] = seq;
    std::string dir = pb::joinPath(attachmentsDir(), id);
    receipts.modify([&](auto& r) { r[session.id] = Receipt{UILanguage::pick("送出中", "Sending"), false, std::nullopt, std::nullopt, session.title}; });
    std::weak_ptr<bool> alive = m_alive;
    loop::Queue::global(loop::Qos::userInitiated).async([this, alive, paths, dir, id, session, t, seq] {
        auto staged = std::make_shared<Staged>(stage(paths, dir));
        loop::Queue::main().async([this, alive, staged, id, dir, session, t, seq] {
            if (alive.expired()) return;
            // A newer drop onto the session replaced this one's receipt: this one is dropped unsent, its copies with it.
            if (!isLatest(session.id, seq)) {
                pb::removeTree(dir);
                return;
            }
            if (staged->tooLarge) return fail(session.id, tooLargeText());
            if (!staged->failed && !staged->body.empty())
                return queueTask(id, staged->body, staged->files, session, t, "queue");
            fail(session.id, notDeliveredText());
        });
    });
}

bool VondDrop::writeSend(const std::string& id, const Target& t, const std::string& body, const std::string& delivery,
                         const std::string& sessionKey, const std::vector<Attachment>& files) {
    std::string dir = inboxDir();
    if (!pb::isDir(dir) && !pb::makeDirs(dir, 0700)) return false;
    Json request = {{"kind", "send"},
                    {"name", "Vond message"},
                    {"target", {{"kind", t.kind}, {"sessionId", t.sessionId}}},
                    {"body", body},
                    {"delivery", delivery},
                    {"origin", {{"from", "mac"}, {"id", id}, {"session_key", sessionKey}}}};
    if (!files.empty()) {
        Json list = Json::array();
        for (const auto& f : files) list.push_back({{"path", f.path}, {"name", f.name}, {"mime", f.mime}});
        request["attachments"] = list;
    }
    return pb::writeAtomic(pb::joinPath(dir, id + ".json"), pb::dump(request), 0600, nullptr, "." + id + ".tmp");
}

void VondDrop::queueTask(const std::string& id, const std::string& body, const std::vector<Attachment>& files,
                         const FrontierSession& session, const Target& t, const std::string& delivery) {
    if (!writeSend(id, t, body, delivery, session.id, files)) {
        pb::removeTree(pb::joinPath(attachmentsDir(), id));
        return fail(session.id, notDeliveredText());
    }
    m_sentAt[id] = now();
    receipts.modify([&](auto& r) { r[session.id] = Receipt{UILanguage::pick("送出中", "Sending"), false, id, std::nullopt, session.title}; });
    watch();
}

bool VondDrop::isLatest(const std::string& sessionId, uint64_t seq) const {
    auto it = m_latest.find(sessionId);
    return it != m_latest.end() && it->second == seq;
}

void VondDrop::fail(const std::string& sessionId, const std::string& text) {
    receipts.modify([&](auto& r) { r[sessionId] = Receipt{text, true, std::nullopt, now() + 12, ""}; });
    watch();
}

void VondDrop::watch() {
    if (m_timer.isValid()) return;
    std::weak_ptr<bool> alive = m_alive;
    m_timer = loop::Timer::repeating(1, loop::TimerModes::defaultMode, [this, alive] {
        if (!alive.expired()) poll();
    });
}

void VondDrop::withdraw(const std::string& id) { pb::remove(pb::joinPath(inboxDir(), id + ".json")); }

void VondDrop::poll() {
    double t = now();
    auto next = receipts.get();
    std::set<std::string> followed;
    for (auto it = next.begin(); it != next.end();) {
        Receipt& r = it->second;
        if (r.until) {
            if (*r.until < t) {
                it = next.erase(it);
                continue;
            }
        } else if (r.task) {
            const std::string task = *r.task;
            auto result = delivered(task, inboxDir());
            auto sent = m_sentAt.find(task);
            bool silent = !result && sent != m_sentAt.end() && t - sent->second >= kNoAnswer;
            if (result || silent) {
                if (silent) withdraw(task);
                bool ok = result && *result;
                r = ok ? Receipt{deliveredText(r.title), false, std::nullopt, t + 6, ""}
                       : Receipt{silent ? noAnswerText() : notDeliveredText(), true, std::nullopt, t + 12, ""};
                // The staged copies have served once the outcome is final.
                pb::removeTree(pb::joinPath(attachmentsDir(), task));
                m_sentAt.erase(task);
            } else {
                followed.insert(task);
            }
        }
        ++it;
    }
    // A request no receipt follows any more (a newer drop replaced it) is still watched to its end, for its
    // staging folder alone: the copies go once its outcome is final or nobody answered.
    std::erase_if(m_sentAt, [&](const auto& e) {
        if (followed.count(e.first)) return false;
        auto result = delivered(e.first, inboxDir());
        bool silent = !result && t - e.second >= kNoAnswer;
        if (!result && !silent) return false;
        if (silent) withdraw(e.first);
        pb::removeTree(pb::joinPath(attachmentsDir(), e.first));
        return true;
    });
    if (next != receipts.peek()) receipts.set(next);
    if (next.empty() && m_sentAt.empty()) m_timer.invalidate();
}

std::optional<bool> VondDrop::delivered(const std::string& id, const std::string& queue) {
    // Asked on every poll for each send followed: a result is read and parsed only when it is another file than
    // at the last look. The results of the latest few sends are remembered.
    struct Looked {
        pb::WatchedFile file{kMaxResultBytes};
        std::optional<bool> answer;
        uint64_t used = 0;
    };
    static std::mutex mutex;
    static std::map<std::string, Looked> looked;
    static uint64_t uses = 0;
    std::lock_guard guard(mutex);
    const std::string path = pb::joinPath(queue, id + ".result.json");
    auto it = looked.find(path);
    if (it == looked.end()) {
        if (looked.size() >= 64)
            looked.erase(std::min_element(looked.begin(), looked.end(),
                                          [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
        it = looked.try_emplace(path).first;
    }
    Looked& l = it->second;
    l.used = ++uses;
    if (!l.file.changed(path)) return l.answer;
    l.answer.reset();
    if (!l.file.last().ok()) return std::nullopt;
    auto j = pb::parse(l.file.take());
    if (!j || !j->is_object()) return std::nullopt;
    const Json* outcome = pb::object(*j, "outcome");
    l.answer = outcome && pb::str(*outcome, "status") == std::optional<std::string>("done");
    return l.answer;
}

void VondDrop::sweepStaging(double nowSeconds) {
    std::string root = attachmentsDir();
    if (!attachmentsRootUsable()) return;
    for (const auto& name : pb::listDir(root)) {
        std::string dir = pb::joinPath(root, name);
        auto info = pb::lstat(dir);
        // Only our own staging folders: real folders with the marker.
        if (!info.isDir || info.isSymlink || !pb::isRegular(pb::joinPath(dir, ".from"))) continue;
        if (nowSeconds - info.mtime() > kStagingKept) pb::removeTree(dir);
    }
}

}  // namespace mv
