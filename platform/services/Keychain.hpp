#pragma once
// Generic-password items keyed by service and account, with a label and data, that never ask the person
// anything: an item that could only be reached through a prompt counts as unreachable (locked).
// Two stores stand behind it, chosen once a process: the desktop's secret service, through libsecret, when a
// session bus is named and a secret service on it answers within a short time (off the caller's thread) and takes
// secrets encrypted; otherwise a file store of our own, one 0600 file per item in a 0700 folder outside every
// application folder, each item's data sealed (AES-256-GCM, bound to its service and account) under a key kept
// in a 0700 folder apart from the items. Neither writes a secret in the clear. The choice is logged once.
#include <optional>
#include <string>
#include <vector>

namespace platform::services::Keychain {

enum class Status { ok, notFound, locked, failed };

struct Item {
    std::string service;
    std::optional<std::string> account;   // an item may have none
    std::string label;
};

// Each waits, on the caller's thread, for the store to be chosen (a few seconds at most).
Status read(const std::string& service, const std::string& account, std::string* data);
Status add(const std::string& service, const std::string& account, const std::string& label, const std::string& data);
Status remove(const std::string& service, const std::string& account);
// Every item of the service (no data); notFound when there is none.
Status list(const std::string& service, std::vector<Item>* items);

// Starts choosing the store on a thread of its own; the application calls it at launch. Returns at once.
void prepare();
// "secret service" or "file store" once chosen, "" while the choice is being made. Never waits.
std::string backend();
bool isFallback();
std::string folder();   // the file store's folder

inline constexpr double kChoiceTimeLimit = 2.0;   // seconds for the bus and the service to answer

namespace testing {
void setFolder(const std::string& folder);   // "" goes back to the default (the key beside it, in "<folder>.key")
void setLocked(bool locked);                 // every call answers locked
// Writes an item's data as it stands, whatever its length (a damaged store).
void putRaw(const std::string& service, const std::string& account, const std::string& data);
// Chooses again now, waiting for the answer: the secret service when the bus of the environment (none when
// `bus` is false) has one that answers within `timeLimit`. Gives the reason the file store was chosen, or "".
std::string choose(bool bus = true, double timeLimit = kChoiceTimeLimit, double callTimeLimit = 5);
// Back to the file store without asking anyone.
void useFileStore();
}  // namespace testing

}  // namespace platform::services::Keychain
