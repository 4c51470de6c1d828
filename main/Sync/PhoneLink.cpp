#include "main/Sync/PhoneLink.hpp"

#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/Wordings.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace pb = platform::base;

namespace {

std::optional<double> millisTime(const pb::Json& v, std::string_view key) {
    if (auto n = pb::number(v, key)) return *n / 1000.0;
    return std::nullopt;
}

std::optional<PhoneLink::Join> readJoin(const pb::Json* v) {
    if (!v || !v->is_object()) return std::nullopt;
    auto id = pb::str(*v, "id");
    auto at = millisTime(*v, "at");
    if (!id || !at) return std::nullopt;
    return PhoneLink::Join{*id, pb::str(*v, "status").value_or("failed"), pb::str(*v, "reason"), *at,
                           millisTime(*v, "seenAt")};
}

const std::string& linkPick(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }

}  // namespace

std::vector<PhoneLink> PhoneLink::parse(const pb::Json* value) {
    std::vector<PhoneLink> out;
    if (!value || !value->is_array()) return out;
    for (const auto& item : *value) {
        if (!item.is_object()) continue;
        auto id = pb::str(item, "id");
        if (!id) continue;
        PhoneLink link;
        link.id = *id;
        if (auto name = pb::str(item, "name"); name && !name->empty()) link.name = *name;
        link.pairedAt = millisTime(item, "pairedAt");
        link.join = readJoin(pb::member(item, "join"));
        out.push_back(std::move(link));
    }
    return out;
}

PhoneLink::Stage PhoneLink::stage() const {
    using K = Stage::Kind;
    if (!join) return waitingForPhone;
    if (pairedAt && join->at < *pairedAt - kJoinSlack) return waitingForPhone;
    if (join->status == "joining") return {K::joining, std::nullopt};
    if (join->status == "failed") return Stage::failed(join->reason);
    if (!join->seenAt) return {K::confirming, std::nullopt};
    return {K::ready, std::nullopt};
}

PhoneLink::Words PhoneLink::words(const PhoneLink& link, std::optional<double> lastSeen, bool newest, bool macJoined,
                                  bool named) {
    return words(link, lastSeen, newest, macJoined, named, platform::loop::Clock::current().now());
}

PhoneLink::Words PhoneLink::words(const PhoneLink& link, std::optional<double> lastSeen, bool newest, bool macJoined,
                                  bool named, double now) {
    using K = Stage::Kind;
    const Stage st = link.stage();
    std::vector<std::string> pieces;
    if (link.pairedAt) pieces.push_back(linkPick("配对于 ", "Paired ") + relativeTime(*link.pairedAt, now));
    if (lastSeen) pieces.push_back(linkPick("上次联系 ", "Last contact ") + relativeTime(*lastSeen, now));
    if (newest) pieces.push_back(linkPick("最近添加", "Most recent"));
    const bool stale = lastSeen && now - *lastSeen > kStaleSeconds;
    if (stale)
        pieces.push_back(linkPick("可能是重装或换掉的旧手机，不用了就移除",
                              "Likely an old or reinstalled phone; remove it if it's no longer used"));
    if (st.kind == K::failed) pieces.push_back(describe(st.reason, linkPick("在手机上点“重试”。", "Tap Try Again on the phone.")));

    Words w;
    if (stale) w = {linkPick("很久没联系", "Not heard from in a while"), std::nullopt, StatusTone::attention};
    else switch (st.kind) {
        case K::waitingForPhone:
            if (!link.join && !link.pairedAt)
                w = macJoined ? Words{linkPick("已配对", "Paired"), std::nullopt, StatusTone::ok}
                              : Words{linkPick("已配对，这台 Mac 还没加入账号", "Paired; this Mac hasn't joined an account"),
                                      std::nullopt, StatusTone::todo};
            else w = {linkPick("等手机发来加入请求", "Waiting for the phone's join request"), std::nullopt, StatusTone::attention};
            break;
        case K::joining: w = {linkPick("正在加入账号", "Joining your account"), std::nullopt, StatusTone::neutral}; break;
        case K::confirming:
            w = {linkPick("已加入账号，等手机确认", "Joined; waiting for the phone to confirm"), std::nullopt, StatusTone::attention};
            break;
        case K::ready: w = {linkPick("已连上", "Connected"), std::nullopt, StatusTone::ok}; break;
        case K::failed: w = {linkPick("没能加入账号", "Couldn't join the account"), std::nullopt, StatusTone::attention}; break;
    }
    if (named && link.name) w.headline = *link.name + " · " + w.headline;
    if (!pieces.empty()) {
        std::string detail;
        for (const auto& p : pieces) detail += (detail.empty() ? "" : " · ") + p;
        w.detail = detail;
    }
    return w;
}

std::string PhoneLink::describe(const std::optional<std::string>& failure, const std::optional<std::string>& next) {
    const bool zh = UILanguage::isChinese();
    const std::string suffix = !next ? "" : zh ? *next : " " + *next;
    if (!failure) return Failure::explain(std::nullopt, next);
    if (*failure == "bad_request") return linkPick("手机发来的加入请求不完整。", "The phone's join request was incomplete.") + suffix;
    if (*failure == "account_mismatch")
        return linkPick("加入后的账号和手机登录的不是同一个。", "The account joined isn't the one the phone is signed in to.") + suffix;
    if (pb::Text::lowercase(*failure).find("expired") != std::string::npos)
        return linkPick("加入码过期了。", "The join code expired.") + suffix;
    return Failure::explain(failure, next);
}

}  // namespace mv
