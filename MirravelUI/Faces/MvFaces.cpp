#include "MirravelUI/Faces/MvFaces.hpp"

#include "platform/base/Defaults.hpp"

namespace mv {

namespace obs = platform::observe;

std::optional<MvFaceSet> MvFaceSet::fromRawValue(std::string_view raw) {
    if (raw == "marks") return MvFaceSet(marks);
    if (raw == "characters") return MvFaceSet(characters);
    return std::nullopt;
}

std::vector<Who> MvFaceSet::previewAgents() const {
    if (m_value == marks) return {Who::claude(), Who::codex(), Who::cursor()};
    return {Who::claude(), Who::codex(), Who::agent("gemini")};
}

std::optional<MvSessionAvatarMode> MvSessionAvatarMode::fromRawValue(std::string_view raw) {
    if (raw == "harnessFirst") return MvSessionAvatarMode(harnessFirst);
    if (raw == "modelFirst") return MvSessionAvatarMode(modelFirst);
    return std::nullopt;
}

std::string MvSessionAvatarMode::title(MvLanguage language) const {
    return m_value == harnessFirst ? language.pick("宿主优先", "Harness first") : language.pick("模型优先", "Model first");
}

std::string MvSessionAvatarMode::detail(MvLanguage language) const {
    return m_value == harnessFirst
               ? language.pick("头像是 Agent 所在的 App，角上是模型", "The app the agent runs in, with the model in the corner")
               : language.pick("头像是模型，角上是 Agent 所在的 App", "The model, with the app it runs in in the corner");
}

MvFaces& MvFaces::shared() {
    static MvFaces instance;
    return instance;
}

MvFaceSet MvFaces::decodeSet(const std::optional<std::string>& stored) {
    return stored && *stored == "marks" ? MvFaceSet::marks : MvFaceSet::characters;
}

MvSessionAvatarMode MvFaces::decodeMode(const std::optional<std::string>& stored) {
    if (!stored) return MvSessionAvatarMode::harnessFirst;
    return MvSessionAvatarMode::fromRawValue(*stored).value_or(MvSessionAvatarMode::harnessFirst);
}

MvFaces::MvFaces() {
    auto& d = platform::base::Defaults::standard();
    m_set.set(decodeSet(d.string(storageKey)));
    m_mode.set(decodeMode(d.string(sessionModeKey)));
}

void MvFaces::setSet(MvFaceSet value) {
    m_set.set(value);   // silent when equal
    platform::base::Defaults::standard().setString(storageKey, std::string(value.rawValue()));
}

void MvFaces::setSessionMode(MvSessionAvatarMode value) {
    m_mode.set(value);
    platform::base::Defaults::standard().setString(sessionModeKey, std::string(value.rawValue()));
}

}  // namespace mv
