// The outside map and route programs offered automation objects, made by a class name (ProgID,
// "Mapple.Document") or a class identifier ("{5DF26BEB-...}"). Here a maker is registered in
// process for each name; the makers are the stand-ins of outside/automation and the fakes of the
// tests. As on the original system, an object can be made only while its class is registered:
// the key HKEY_CLASSES_ROOT\<name> exists in the machine registry.
//
// Each outside object is a typed interface of its own (one header each) deriving from
// AutomationObject; Create<I> gives the object only when it has that interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class AutomationObject {
public:
    virtual ~AutomationObject() = default;
};

using AutomationMaker = std::function<std::unique_ptr<AutomationObject>()>;

class AutomationFactory {
public:
    // Registers (or replaces) the maker of a class name; names compare case-insensitively.
    static void Register(std::string_view name, AutomationMaker maker);
    static void Unregister(std::string_view name);

    // The object of a class name; nullptr when the class is not registered in the registry, no
    // maker is known, the maker fails or its object lacks the interface.
    static std::unique_ptr<AutomationObject> CreateObject(std::string_view name);

    template <class Interface>
    static std::unique_ptr<Interface> Create(std::string_view name) {
        std::unique_ptr<AutomationObject> object = CreateObject(name);
        if (auto* typed = dynamic_cast<Interface*>(object.get())) {
            object.release();
            return std::unique_ptr<Interface>(typed);
        }
        return nullptr;
    }
};

// Registers a maker for as long as it lives, putting back what was there before (tests).
class ScopedAutomationMaker {
public:
    ScopedAutomationMaker(std::string_view name, AutomationMaker maker);
    ~ScopedAutomationMaker();
    ScopedAutomationMaker(const ScopedAutomationMaker&) = delete;
    ScopedAutomationMaker& operator=(const ScopedAutomationMaker&) = delete;

private:
    std::string name_;
    AutomationMaker previous_;
};

// The registry key that registers a class name.
std::string ClassKeyPath(std::string_view name);

}  // namespace qv
