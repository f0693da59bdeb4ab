/*
 * Keeps one table of makers for the whole process and makes objects from it by class name.
 * Registering, unregistering and the scoped maker all go through one exchange function, which
 * hands back the maker it displaced.
 */
#include "outside/mapprograms/AutomationFactory.h"

#include <map>

#include "platform/text/Cp932.h"
#include "platform/RegistryStore.h"

namespace qv {
namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return cp932::CompareBytesNoCase(a, b) < 0; }
};

// Built at the first call, so it is ready even for a maker registered during static
// initialisation.
std::map<std::string, AutomationMaker, NoCase>& Makers() {
    static std::map<std::string, AutomationMaker, NoCase> makers;
    return makers;
}

AutomationMaker Exchange(std::string_view name, AutomationMaker maker) {
    auto& makers = Makers();
    const std::string key(name);
    AutomationMaker previous;
    // The old entry goes first, so an empty maker simply removes the name, and a new one is stored
    // under its own spelling.
    if (auto it = makers.find(key); it != makers.end()) {
        previous = std::move(it->second);
        makers.erase(it);
    }
    if (maker) makers.emplace(key, std::move(maker));
    return previous;
}

}  // namespace

std::string ClassKeyPath(std::string_view name) { return "HKEY_CLASSES_ROOT\\" + std::string(name); }

void AutomationFactory::Register(std::string_view name, AutomationMaker maker) { Exchange(name, std::move(maker)); }

void AutomationFactory::Unregister(std::string_view name) { Exchange(name, nullptr); }

std::unique_ptr<AutomationObject> AutomationFactory::CreateObject(std::string_view name) {
    auto& makers = Makers();
    const auto it = makers.find(std::string(name));
    if (it == makers.end()) return nullptr;
    // Looked up at each call, so a known maker gives nothing once the key is gone.
    if (!RegistryFor(ClassKeyPath(name)).KeyExists(ClassKeyPath(name))) return nullptr;
    return it->second();
}

ScopedAutomationMaker::ScopedAutomationMaker(std::string_view name, AutomationMaker maker)
    : name_(name), previous_(Exchange(name, std::move(maker))) {}

// If the name had no maker before, previous_ is empty and this removes the entry. Nested scopes
// for one name must end in reverse order to restore the first maker.
ScopedAutomationMaker::~ScopedAutomationMaker() { Exchange(name_, std::move(previous_)); }

}  // namespace qv
