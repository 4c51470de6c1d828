#include "platform/appkit/Animation.hpp"

#include "platform/appkit/Window.hpp"
#include "platform/loop/Queue.hpp"

namespace platform::appkit {

namespace {
std::vector<AnimationContext*>& animationStack() {
    static std::vector<AnimationContext*> s;
    return s;
}
}  // namespace

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                         std::function<void()> completion) {
    AnimationContext ctx;
    animationStack().push_back(&ctx);
    changes(ctx);
    animationStack().pop_back();
    ctx.m_record.duration = ctx.duration;
    ctx.m_record.timing = ctx.timingFunction;
    auto& records = log();
    if (records.size() >= kLogLimit) records.pop_front();
    records.push_back(std::move(ctx.m_record));
    if (completion) loop::Queue::main().asyncAfter(ctx.duration, std::move(completion));
}

AnimationContext* AnimationContext::current() { return animationStack().empty() ? nullptr : animationStack().back(); }

std::deque<AnimationContext::Record>& AnimationContext::log() {
    static std::deque<Record> records;
    return records;
}

void WindowAnimator::setFrame(Rect frame, bool display) {
    if (auto* ctx = AnimationContext::current())
        ctx->m_record.changes.push_back("frame#" + std::to_string(m_window.windowNumber()));
    m_window.setFrame(frame, display, true);
}

void WindowAnimator::setAlphaValue(double alpha) {
    if (auto* ctx = AnimationContext::current())
        ctx->m_record.changes.push_back("alpha#" + std::to_string(m_window.windowNumber()));
    m_window.alphaValue = alpha;
}

}  // namespace platform::appkit
