#include "main/Return/VondSitreps.hpp"

#include <cmath>

#include "main/Board/VondAsksModel.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Uuid.hpp"

namespace mv {

namespace pb = platform::base;

VondSitreps& VondSitreps::shared() {
    static auto* s = new VondSitreps();
    return *s;
}

std::string VondSitreps::notSynced() {
    return UILanguage::pick("这次返回的简报还没同步过来，请重试。", "This return’s sitrep has not synced yet. Try again.");
}

std::string VondSitreps::unreadable() {
    return UILanguage::pick("未能读取数据，因为它的格式不正确。", "The data couldn’t be read because it isn’t in the correct format.");
}

VondSitreps::VondSitreps() : m_generation(pb::Uuid::make()), m_currentRead(pb::Uuid::make()) {
    call = [](const std::string& m, const pb::Json& p, std::function<void(VondContent::Result)> d) {
        VondContent::call(m, p, std::move(d));
    };
    std::optional<std::string> first = accountKey();
    m_scope = std::nullopt;
    m_accountObs = VondAsksModel::shared()
                       .snapshot.publisher()
                       .map([](const std::shared_ptr<const VondAsksSnapshot>& s) -> std::optional<std::string> {
                           if (!s) return std::nullopt;
                           return s->account_scope ? s->account_scope : s->account_revision;
                       })
                       .removeDuplicates()
                       .sink([this](const std::optional<std::string>& key) { accountChanged(key, true); });
    (void)first;
}

std::optional<std::string> VondSitreps::accountKey() {
    auto s = VondAsksModel::shared().snapshot.peek();
    if (!s) return std::nullopt;
    return s->account_scope ? s->account_scope : s->account_revision;
}

void VondSitreps::accountChanged(const std::optional<std::string>& key, bool clearSelected) {
    if (key == m_scope) return;
    m_scope = key;
    if (clearSelected) selected.set(std::nullopt);
    current.set(std::nullopt);
    currentIdentity.set(std::nullopt);
    currentError.set(std::nullopt);
    next.set(std::nullopt);
    error.set(std::nullopt);
    history.set({});
    loading.set(false);
    currentLoading.set(false);
    m_cursors.clear();
    m_detailRead.clear();
    m_generation = pb::Uuid::make();
    m_currentRead = pb::Uuid::make();
}

void VondSitreps::resetAccount() { accountChanged(accountKey(), false); }

void VondSitreps::loadCurrent(std::optional<std::string> identity, std::optional<std::string> expectedTo,
                              std::function<void()> done) {
    resetAccount();
    if (identity && currentIdentity.get() && *currentIdentity.get() != *identity) {
        if (done) done();
        return;
    }
    std::string generation = m_generation;
    m_currentRead = pb::Uuid::make();
    std::string read = m_currentRead;
    currentIdentity.set(identity ? *identity : pb::Uuid::make());
    current.set(std::nullopt);
    currentLoading.set(true);
    currentError.set(std::nullopt);
    auto live = [this, generation, read] { return m_generation == generation && m_currentRead == read; };
    auto finish = [this, live, done](std::optional<std::string> failure) {
        if (live()) {
            if (failure) currentError.set(*failure);
            currentLoading.set(false);
        }
        if (done) done();
    };
    call("returnBriefing", pb::Json::object(), [this, live, finish, expectedTo](VondContent::Result r) {
        if (!r.ok()) return finish(r.failure ? r.failure->message : unreadable());
        const pb::Json& data = *r.data;
        auto id = data.is_object() ? pb::str(data, "sitrep_id") : std::nullopt;
        if (!id) {
            if (live()) current.set(std::nullopt);
            return finish(std::nullopt);
        }
        call("sitrep", pb::Json{{"id", *id}}, [this, live, finish, expectedTo, id](VondContent::Result r) {
            if (!r.ok()) return finish(r.failure ? r.failure->message : unreadable());
            std::weak_ptr<bool> alive = m_alive;
            VondSitrep::read<std::optional<VondSitrep>>(
                worker, std::move(*r.data), "sitrep", [](const pb::Json& d) { return VondSitrep::decode(d); },
                [alive, this, live, finish, expectedTo, id](std::optional<VondSitrep> s) {
                    if (alive.expired()) return;
                    if (!s) return finish(unreadable());
                    bool accepted = s->id == *id;
                    if (auto want = expectedTo ? ISO::parse(*expectedTo) : std::nullopt) {
                        auto to = ISO::parse(s->window.to);
                        accepted = accepted && to && std::fabs(*to - *want) < 1.0;
                    }
                    if (!accepted) return finish(notSynced());
                    if (live()) current.set(std::move(*s));
                    finish(std::nullopt);
                },
                std::nullopt);
        });
    });
}

void VondSitreps::loadHistory(bool more, std::function<void()> done) {
    resetAccount();
    std::string generation = m_generation;
    if (loading.get()) {
        if (done) done();
        return;
    }
    loading.set(true);
    error.set(std::nullopt);
    pb::Json params = pb::Json::object();
    std::optional<std::string> cursor;
    if (more && next.get()) {
        cursor = *next.get();
        params["before"] = *cursor;
    } else {
        m_cursors.clear();
    }
    params["limit"] = kPage;
    call("sitreps", params, [this, generation, more, cursor, done](VondContent::Result r) {
        if (!r.ok()) return applyPage(generation, more, cursor, std::nullopt, r.failure ? r.failure->message : unreadable(), done);
        std::weak_ptr<bool> alive = m_alive;
        VondSitrep::read<std::optional<Page>>(
            worker, std::move(*r.data), "sitreps", [](const pb::Json& d) { return readPage(d); },
            [alive, this, generation, more, cursor, done](std::optional<Page> page) {
                if (alive.expired()) return;
                applyPage(generation, more, cursor, std::move(page), unreadable(), done);
            },
            std::nullopt);
    });
}

std::optional<VondSitreps::Page> VondSitreps::readPage(const pb::Json& data) {
    Page page;
    // A reply that is no page, or names its next page with something other than a text, is garbled: never an
    // empty page or the last one.
    if (!data.is_object()) return std::nullopt;
    const pb::Json* items = pb::member(data, "items");
    if (items && !items->is_array()) return std::nullopt;
    const pb::Json* next = pb::member(data, "next_before");
    if (next && !next->is_string()) return std::nullopt;
    if (items) {
        page.items.reserve(items->size());
        for (auto& it : *items) {
            auto s = VondSitrep::decode(it);
            if (!s) return std::nullopt;
            page.items.push_back(std::move(*s));
        }
    }
    if (next) page.next = next->get<std::string>();
    return page;
}

void VondSitreps::applyPage(const std::string& generation, bool more, const std::optional<std::string>& cursor,
                            std::optional<Page> page, const std::string& failure, const std::function<void()>& done) {
    if (m_generation != generation) {
        if (done) done();
        return;
    }
    if (page) {
        std::vector<VondSitrep> base = more ? history.get() : std::vector<VondSitrep>{};
        size_t baseCount = base.size();
        std::set<std::string> seen;
        for (size_t i = 0; i < baseCount; ++i) seen.insert(base[i].id);
        for (auto& s : page->items)
            if (!seen.count(s.id)) base.push_back(std::move(s));
        bool grew = base.size() > baseCount || !more;
        history.set(std::move(base));
        auto nextCursor = page->next;
        if (cursor) m_cursors.insert(*cursor);
        // A cursor already walked, or a further page that brought nothing new, ends the paging: a
        // service that names the same page for ever never keeps the page asking.
        if (nextCursor && (m_cursors.count(*nextCursor) || !grew)) nextCursor.reset();
        next.set(nextCursor);
    } else {
        error.set(failure);
    }
    loading.set(false);
    if (done) done();
}

void VondSitreps::detail(const std::string& id, std::function<void()> done) {
    resetAccount();
    std::string generation = m_generation;
    // Detail loads overlap; of two for the same id only the later one applies.
    std::string read = pb::Uuid::make();
    m_detailRead[id] = read;
    auto finish = [this, id, read, done](bool live) {
        if (live && m_detailRead.count(id) && m_detailRead[id] == read) m_detailRead.erase(id);
        if (done) done();
    };
    call("sitrep", pb::Json{{"id", id}}, [this, generation, id, read, finish](VondContent::Result r) {
        auto live = [this, generation, id, read] {
            auto it = m_detailRead.find(id);
            return m_generation == generation && it != m_detailRead.end() && it->second == read;
        };
        if (!live()) return finish(false);
        if (!r.ok()) {
            error.set(r.failure ? r.failure->message : unreadable());
            return finish(true);
        }
        std::weak_ptr<bool> alive = m_alive;
        VondSitrep::read<std::optional<VondSitrep>>(
            worker, std::move(*r.data), "sitrep", [](const pb::Json& d) { return VondSitrep::decode(d); },
            [alive, this, id, live, finish](std::optional<VondSitrep> s) {
                if (alive.expired()) return;
                if (!live()) return finish(false);
                // Only the sitrep asked for: another one would stand in the history as a stray entry.
                if (!s || s->id != id) {
                    error.set(unreadable());
                    return finish(true);
                }
                auto list = history.get();
                bool replaced = false;
                for (auto& h : list)
                    if (h.id == s->id) {
                        h = *s;
                        replaced = true;
                        break;
                    }
                if (!replaced) list.insert(list.begin(), std::move(*s));
                history.set(std::move(list));
                error.set(std::nullopt);
                finish(true);
            },
            std::nullopt);
    });
}

}  // namespace mv
