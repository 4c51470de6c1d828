#pragma once
// How agents are drawn everywhere: logos or characters, and which identity a session's avatar shows first.
// Both choices live in the user defaults; the person's photo and letter live in memory only.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Faces/Who.hpp"
#include "platform/observe/Observation.hpp"
#include "platform/ui/Environment.hpp"

namespace mv {

class MvFaceSet {
public:
    enum Value : unsigned char { marks, characters };
    constexpr MvFaceSet(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 2> allCases{marks, characters};
    static std::optional<MvFaceSet> fromRawValue(std::string_view raw);
    std::string_view rawValue() const { return m_value == marks ? "marks" : "characters"; }
    std::string title(MvLanguage language) const { return m_value == marks ? language.pick("标志", "Logos") : language.pick("角色", "Characters"); }
    std::vector<Who> previewAgents() const;

private:
    Value m_value;
};

class MvSessionAvatarMode {
public:
    enum Value : unsigned char { harnessFirst, modelFirst };
    constexpr MvSessionAvatarMode(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static constexpr std::array<Value, 2> allCases{harnessFirst, modelFirst};
    static std::optional<MvSessionAvatarMode> fromRawValue(std::string_view raw);
    std::string_view rawValue() const { return m_value == harnessFirst ? "harnessFirst" : "modelFirst"; }
    std::string title(MvLanguage language) const;
    std::string detail(MvLanguage language) const;

private:
    Value m_value;
};

// The person's photo, as encoded image bytes (compared by content).
struct MvPhoto {
    std::string bytes;
    bool operator==(const MvPhoto&) const = default;
};

// Each property is observed on its own: a view that read it redraws when it changes, and only then.
class MvFaces {
public:
    static constexpr const char* storageKey = "mirravel.faceSet";
    static constexpr const char* sessionModeKey = "mirravel.sessionAvatarMode";

    // Made on first use, kept for the life of the process.
    static MvFaces& shared();
    // Reads the two stored choices from the standard user defaults.
    MvFaces();

    MvFaceSet set() const { return m_set.get(); }
    MvSessionAvatarMode sessionMode() const { return m_mode.get(); }
    const std::optional<MvPhoto>& personPhoto() const { return m_photo.get(); }
    const std::optional<std::string>& personLetter() const { return m_letter.get(); }

    // Every assignment writes the key; only a real change tells readers.
    void setSet(MvFaceSet value);
    void setSessionMode(MvSessionAvatarMode value);
    void setPersonPhoto(std::optional<MvPhoto> photo) { m_photo.set(std::move(photo)); }
    void setPersonLetter(std::optional<std::string> letter) { m_letter.set(std::move(letter)); }

    // What the stored strings mean (none = nothing stored).
    static MvFaceSet decodeSet(const std::optional<std::string>& stored);
    static MvSessionAvatarMode decodeMode(const std::optional<std::string>& stored);

private:
    platform::observe::Observed<MvFaceSet> m_set{MvFaceSet::characters};
    platform::observe::Observed<MvSessionAvatarMode> m_mode{MvSessionAvatarMode::harnessFirst};
    platform::observe::Observed<std::optional<MvPhoto>> m_photo;
    platform::observe::Observed<std::optional<std::string>> m_letter;
};

// A subtree may be forced to one face set or session avatar mode; none = follow MvFaces::shared().
inline const platform::ui::EnvKey<std::optional<MvFaceSet>> mvFaceSet{"mvFaceSet", std::optional<MvFaceSet>{}};
inline const platform::ui::EnvKey<std::optional<MvSessionAvatarMode>> mvSessionAvatarMode{
    "mvSessionAvatarMode", std::optional<MvSessionAvatarMode>{}};

}  // namespace mv
