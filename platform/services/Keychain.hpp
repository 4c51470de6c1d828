#pragma once
// Generic-password items keyed by service and account, with a label and data, that never ask the person
// anything: an item that could only be reached through a prompt counts as unreachable. Linux has no secret
// service here, so the items are files of 0600 in a folder of 0700 of their own (outside every application
// folder); an item file that is not ours alone is never read. backend() names the store, for the diagnostics.
#include <optional>
#include <string>
#include <vector>

namespace platform::services::Keychain {

enum class Status { ok, notFound, locked, failed };

struct Item {
    std::string service, account, label;
};

Status read(const std::string& service, const std::string& account, std::string* data);
Status add(const std::string& service, const std::string& account, const std::string& label, const std::string& data);
Status remove(const std::string& service, const std::string& account);
// Every item of the service (no data); notFound when there is none.
Status list(const std::string& service, std::vector<Item>* items);

// "file store": what holds the items.
std::string backend();
bool isFallback();
std::string folder();

namespace testing {
void setFolder(const std::string& folder);   // "" goes back to the default
void setLocked(bool locked);                 // every call answers locked
// Writes an item's data as it stands, whatever its length (a damaged store).
void putRaw(const std::string& service, const std::string& account, const std::string& data);
}  // namespace testing

}  // namespace platform::services::Keychain
