#pragma once
// Turns the raw text of a failure into one paragraph for the person: what kind of failure, what to do
// next, and the raw text as details. Pure; callable from any thread.
#include <optional>
#include <string>

namespace mv::Failure {

std::string explain(const std::optional<std::string>& raw, const std::optional<std::string>& next = std::nullopt);
// The same in the given language: for a view whose language is not the process's.
std::string explainIn(bool zh, const std::optional<std::string>& raw, const std::optional<std::string>& next = std::nullopt);

// The texts it is built from, in the current language.
std::string standardAdvice();
std::string standardAdviceIn(bool zh);

}  // namespace mv::Failure
