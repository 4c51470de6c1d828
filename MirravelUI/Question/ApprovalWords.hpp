#pragma once
// The bilingual texts of approving.
#include <string>

#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Question/ApprovalControl.hpp"

namespace mv {

struct ApprovalWords {
    // The click countdown's line.
    static std::string pending(int seconds, MvLanguage lang);
    static std::string rejection(const ApproveStyle& style, MvLanguage lang);
    static std::string biometricName(const std::string& name, MvLanguage lang);
    static std::string notRecognized(MvLanguage lang);
    static std::string noFaceID(MvLanguage lang);
    static std::string faceReason(MvLanguage lang);
    static std::string tap(MvLanguage lang);
    static std::string faceReuse(int seconds, MvLanguage lang);
};

}  // namespace mv
