#include "main/Captures/VondWaitLine.hpp"

#include <algorithm>

#include "main/Captures/VondDrop.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace pb = platform::base;
namespace loop = platform::loop;
using pb::Json;
using State = VondWaitLine::Item::State;

const char* VondWaitLine::Item::word(State s) {
    switch (s) {
        case State::queued: return "queued";
        case State::sending: return "sending";
        case State::sent: return "sent";
        case State::failed: return "failed";
    }
    return "queued";
}

std::optional<State> VondWaitLine::Item::stateOf(const std::string& w) {
    for (State s : {State::queued, State::sending, State::sent, State::failed})
        if (w == word(s)) return s;
    return std::nullopt;
}

Json VondWaitLine::Item::encode() const {
    Json j = {{"id", id}, {"sessionKey", sessionKey}, {"title", title}, {"text", text}, {"at", at * 1000.0},
              {"state", word(state)}};
    if (task) j["task"] = *task;
    if (until) j["until"] = *until * 1000.0;
    if (sendingSince) j["since"] = *sendingSince * 1000.0;
    return j;
}

namespace {
// The ids name files in the inbox: only the lower-case UUIDs this application makes are taken.
bool waitLineId(const std::optional<std::string>& s) {
    return s && pb::Uuid::isValid(*s) && std::none_of(s->begin(), s->end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
}  // namespace

std::optional<VondWaitLine::Item> VondWaitLine::Item::decode(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    Item i;
    auto id = pb::str(v, "id"), key = pb::str(v, "sessionKey"), title = pb::str(v, "title"), text = pb::str(v, "text");
    auto at = pb::number(v, "at");
    auto word = pb::str(v, "state");
    auto st = word ? stateOf(*word) : std::nullopt;
    if (!waitLineId(id) || !key || !title || !text || !at || !st) return std::nullopt;
    i.id = *id;
    i.sessionKey = *key;
    i.title = *title;
    i.text = *text;
    i.at = *at / 1000.0;
    i.state = *st;
    if (auto task = pb::str(v, "task"); waitLineId(task)) i.task = task;
    if (auto u = pb::number(v, "until")) i.until = *u / 1000.0;
    if (auto s = pb::number(v, "since")) i.sendingSince = *s / 1000.0;
    return i;
}

std::string VondWaitLine::path() { return KernelPaths::runDir() + "/vond-wait.json"; }
std::string VondWaitLine::badPath() { return KernelPaths::runDir() + "/waitline.json.bad"; }

VondWaitLine& VondWaitLine::shared() {
    static auto* w = new VondWaitLine(true);
    return *w;
}

VondWaitLine::VondWaitLine(bool persisting)
    : file(persisting ? std::optional<std::string>(path()) : std::nullopt),
      agentUse([] { return MacConfigModel::shared().agentUse.get(); }) {
    if (file) load();
}

VondWaitLine::~VondWaitLine() = default;

void VondWaitLine::load() {
    constexpr int64_t kMaxFile = 16 << 20;
    auto info = pb::lstat(*file);
    if (!info.exists) return;
    auto bytes = pb::readRegular(*file, kMaxFile);
    auto j = bytes ? pb::parse(*bytes) : std::nullopt;
    if (!j || !j->is_array()) {
        // Kept aside rather than overwritten by the next save, next to any kept before: nothing queued is
        // dropped unseen.
        pb::Log::line("waitline", info.size > kMaxFile ? "the wait line file is over 16 MB; moved aside"
                                                       : "the wait line file is no JSON list; moved aside");
        pb::moveAside(*file, badPath());
        return;
    }
    double now = loop::Clock::current().now();
    std::vector<Item> list;
    for (const auto& e : *j) {
        auto item = Item::decode(e);
        if (!item) {
            pb::Log::line("waitline", "skipped a wait line entry that could not be read");
            continue;
        }
        // A send with no request to follow, or a sent one with no end, would never finish: it failed.
        if ((item->state == State::sending && !item->task) || (item->state == State::sent && !item->until)) {
            pb::Log::line("waitline", std::string("a ") + Item::word(item->state) + " entry cannot finish; marked failed");
            item->state = State::failed;
        }
        if ((item->state == State::queued || item->state == State::failed) && now - item->at > kExpiry) continue;
        list.push_back(*item);
    }
    items.set(std::move(list));
}

void VondWaitLine::save() {
    if (!file) return;
    pb::makeDirs(KernelPaths::runDir(), 0700);
    Json arr = Json::array();
    for (const auto& i : items.peek())
        if (i.state != State::sent) arr.push_back(i.encode());
    pb::writeAtomic(*file, pb::dump(arr), 0600);
}

bool VondWaitLine::add(const std::string& text, const FrontierSession& session) {
    std::string t = pb::Text::trim(text);
    if (!agentUse() || t.empty() || pb::Text::utf16Length(t) > kMaxUnits) return false;
    Item i;
    i.id = pb::Uuid::makeLower();
    i.sessionKey = session.id;
    i.title = session.title;
    i.text = t;
    i.at = loop::Clock::current().now();
    items.modify([&](auto& list) { list.push_back(i); });
    save();
    return true;
}

std::vector<VondWaitLine::Item> VondWaitLine::itemsFor(const std::string& key) const {
    std::vector<Item> out;
    for (const auto& i : items.get())
        if (i.sessionKey == key) out.push_back(i);
    return out;
}

void VondWaitLine::cancel(const std::string& id) {
    const auto& list = items.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const Item& i) { return i.id == id; });
    if (it == list.end() || it->state == State::sending) return;
    auto next = list;
    next.erase(next.begin() + (it - list.begin()));
    items.set(std::move(next));
    save();
}

void VondWaitLine::watch(LocalSessionsModel& sessions) {
    std::weak_ptr<bool> alive = m_alive;
    auto first = std::make_shared<bool>(true);
    m_bag = sessions.snapshot.sink([this, alive, &sessions, first](const auto&) {
        // The current value comes at once; that first tick is the one below, after the sink is in place.
        if (*first) return;
        if (alive.expired()) return;
        // Delivered on the main run loop, after the publishing code has finished.
        loop::Queue::main().async([this, alive, &sessions] {
            if (!alive.expired()) tick(sessions);
        });
    });
    *first = false;
    tick(sessions);
}

void VondWaitLine::tick(LocalSessionsModel& sessions) {
    const double now = loop::Clock::current().now();
    auto work = items.get();
    const auto& snapshot = sessions.snapshot.get();
    for (auto& item : work) {
        if (item.state == State::queued) {
            if (!agentUse()) continue;
            const FrontierSession* s = nullptr;
            if (snapshot)
                for (const auto& x : snapshot->sessions)
                    if (x.id == item.sessionKey) s = &x;
            if (!s) continue;
            std::string status = sessions.stale() && s->state == "running" ? "unknown" : s->state;
            if (status != "ended") continue;
            auto target = VondDrop::target(*s);
            if (!target) {
                item.state = State::failed;
                continue;
            }
            std::string id = pb::Uuid::makeLower();
            if (VondDrop::writeSend(id, *target, item.text, "queue", s->id, {})) {
                item.state = State::sending;
                item.task = id;
                item.sendingSince = now;
            } else {
                item.state = State::failed;
            }
        } else if (item.state == State::sending && item.task) {
            auto result = VondDrop::delivered(*item.task, VondDrop::inboxDir());
            if (result) {
                item.state = *result ? State::sent : State::failed;
                if (*result) item.until = now + kSentShown;
            } else if (now - item.sendingSince.value_or(item.at) >= kNoAnswer) {
                // Nobody answered: withdrawn when no runner claimed it, and shown as not delivered.
                VondDrop::withdraw(*item.task);
                item.state = State::failed;
            }
        }
    }
    std::erase_if(work, [&](const Item& i) {
        if (i.state == State::sent) return i.until.value_or(now) < now;
        if (i.state == State::queued || i.state == State::failed) return now - i.at > kExpiry;
        return false;
    });
    if (work != items.peek()) {
        items.set(work);
        save();
    }
    bool follow = std::any_of(work.begin(), work.end(), [](const Item& i) { return i.state == State::sending || i.state == State::sent; });
    if (!follow) {
        m_timer.invalidate();
        return;
    }
    if (m_timer.isValid()) return;
    std::weak_ptr<bool> alive = m_alive;
    m_timer = loop::Timer::repeating(1, loop::TimerModes::defaultMode, [this, alive, &sessions] {
        if (!alive.expired()) tick(sessions);
    });
}

}  // namespace mv
