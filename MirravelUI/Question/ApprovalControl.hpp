#pragma once
// The card-level choice of approve control: the click countdown, or the phone designs' hold-style approval with or
// without a check of the device owner; and which control a hold-style card shows and how it finishes.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MirravelUI/Question/BiometricCheck.hpp"

namespace mv {

class PhoneApproveMode {
public:
    enum Value : unsigned char { faceTap };
    constexpr PhoneApproveMode(Value v = faceTap) : m_value(v) {}
    constexpr operator Value() const { return m_value; }
    static std::optional<PhoneApproveMode> fromRaw(std::string_view raw) {
        if (raw == "faceTap") return PhoneApproveMode(faceTap);
        return std::nullopt;
    }
    std::string_view rawValue() const { return "faceTap"; }
    static const std::array<PhoneApproveMode, 1>& allCases() {
        static const std::array<PhoneApproveMode, 1> all{faceTap};
        return all;
    }

private:
    Value m_value;
};

struct ApproveStyle {
    enum Case : unsigned char { hold, click };
    Case kind = click;
    std::optional<std::string> biometric;  // hold: the required biometric; none: no check required
    PhoneApproveMode mode = PhoneApproveMode::faceTap;

    static ApproveStyle makeHold(std::optional<std::string> biometric, PhoneApproveMode mode = PhoneApproveMode::faceTap) {
        return {hold, std::move(biometric), mode};
    }
    static ApproveStyle makeClick() { return {click, std::nullopt, PhoneApproveMode::faceTap}; }
    static ApproveStyle phone(bool needsFaceID, PhoneApproveMode mode) {
        return makeHold(needsFaceID ? std::optional<std::string>("Face ID") : std::nullopt, mode);
    }
    // The mode has a single case, so it always agrees.
    bool operator==(const ApproveStyle& o) const { return kind == o.kind && biometric == o.biometric; }
};

struct ApprovalControl {
    enum Case : unsigned char { biometric, passcode, tap, needsMac };
    Case kind = tap;
    std::string name;  // biometric

    static ApprovalControl makeBiometric(std::string name) { return {biometric, std::move(name)}; }
    static ApprovalControl makePasscode() { return {passcode, {}}; }
    static ApprovalControl makeTap() { return {tap, {}}; }
    static ApprovalControl makeNeedsMac() { return {needsMac, {}}; }

    static ApprovalControl choose(PhoneApproveMode mode, bool needsFaceID, const BiometricCheck::Availability& availability);
    // A tap approves at once without a check; needs-Mac fails as unavailable without a prompt; the others check.
    void finish(const BiometricCheck& check, const std::string& reason, std::function<void(ApprovalResult)> done) const;

    bool operator==(const ApprovalControl&) const = default;
};

}  // namespace mv

template <>
struct std::hash<mv::ApproveStyle> {
    std::size_t operator()(const mv::ApproveStyle& s) const {
        return std::hash<int>{}(s.kind) * 31 + (s.biometric ? std::hash<std::string>{}(*s.biometric) + 1 : 0);
    }
};
template <>
struct std::hash<mv::ApprovalControl> {
    std::size_t operator()(const mv::ApprovalControl& c) const {
        return std::hash<int>{}(c.kind) * 31 + std::hash<std::string>{}(c.name);
    }
};
