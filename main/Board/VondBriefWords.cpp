#include "main/Board/VondBriefWords.hpp"

#include "main/Board/VondAskDetail.hpp"
#include "main/Board/VondAskSend.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv::VondBriefWords {

namespace {

Who briefDefaultActor(const VondAsk& ask) {
    auto avatars = ask.sessionAvatars();
    return avatars.empty() ? Who::agent("agent") : avatars.front();
}

}  // namespace

Said say(const VondBriefing::Event& event, const VondAsk& ask) {
    const bool zh = UILanguage::isChinese();
    const Who actor = briefDefaultActor(ask);
    const std::string& kind = event.kind;

    if (kind == "entry" && event.entry) {
        VondAskDetail::Entry entry;
        entry.entry_id = event.entry->entry_id;
        entry.kind = event.entry->kind;
        entry.title = event.entry->title.value_or("");
        entry.summary = event.entry->summary;
        entry.at = event.entry->created_at;
        entry.status = "active";
        return {actor, entry.verb() + entry.title};
    }
    if (kind == "request" && event.request) {
        const auto& r = *event.request;
        if (r.state == "waiting") {
            if (r.kind == "approval") return {actor, zh ? "请你批准一项操作" : "asked for your approval"};
            if (r.question) return {actor, (zh ? "问你：" : "asked: ") + *r.question};
            return {actor, zh ? "问了你一个问题" : "asked you a question"};
        }
        if (r.state == "expired") return {actor, zh ? "请求已过期" : "request expired"};
        if (r.state == "withdrawn") return {actor, zh ? "请求已撤回" : "request withdrawn"};
        return {Who::you(), zh ? "已答复" : "responded"};
    }
    if (kind == "send" && event.send) {
        VondAskSend send;
        send.send_id = event.send->send_id;
        send.ask_id = ask.ask_id;
        send.state = event.send->state;
        return {Who::you(), send.label()};
    }
    if (kind == "subtask" && event.subtask)
        return {Who::you(), (zh ? "到期：" : "due: ") + event.subtask->title.value_or("")};
    if (kind == "turn") {
        const Who who = event.session ? Who::agent(event.session->host) : actor;
        return {who, zh ? "这一轮做完了" : "finished a turn"};
    }
    return {actor, zh ? "有新动态" : "has an update"};
}

}  // namespace mv::VondBriefWords
