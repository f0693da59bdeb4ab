/*
 * Loads a dictionary library, binds its entry points and turns unexpected return codes into the
 * wrapper's own exception. The position of a name in names_ is also its index in entries_, so
 * Entry, Accept and CallError share one numbering. Failures go through raise_, a plain function
 * pointer, because a virtual function of the derived class could not be reached while this
 * constructor runs.
 */
#include "dictionaries/DicLibrary.h"

#include <filesystem>

#include "app/shared/AppSubText.h"
#include "platform/Folders.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

std::string DicFolderOf(const std::string& folder) {
    std::string f = folder.empty() ? folders::ProgramFolder().string() : folder;
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

DicLibrary::DicLibrary(const std::string& dllFolder, const std::string& dicFolder, const char* file,
                       std::initializer_list<const char*> names, Raise raise)
    : dllFolder_(DicFolderOf(dllFolder)), dicFolder_(DicFolderOf(dicFolder)), file_(file), names_(names), raise_(raise) {
    const std::filesystem::path path = std::filesystem::path(dllFolder_) / file_;
    library_ = LibraryLoader::Current().Load(path);
    if (!library_) raise_(file_ + " LoadLibrary Error\r\n" + text::Sjis("DLLのロードに失敗しました"), 0);
    // From here on messages name the file as the loader reports it.
    file_ = library_->Path().filename().string();
    for (const char* name : names_) {
        void* entry = library_->Symbol(name);
        if (!entry) {
            library_.reset();
            raise_(std::string(name) + " (" + file_ + ") GetProcAddress Error\r\n" + text::Sjis("関数の割り当てに失敗しました"), 0);
        }
        entries_.push_back(entry);
    }
}

DicLibrary::~DicLibrary() = default;

bool IsNoDictionaryError(const std::exception& e) {
    // The cast goes sideways from std::exception to the second base of a wrapper's exception; an
    // exception without that base gives null and so false.
    const auto* code = dynamic_cast<const DicLibraryCode*>(&e);
    return code && code->Code() == dicapi::kNoDictionary;
}

void DicLibrary::CallError(std::size_t index, std::int32_t code) const {
    raise_(std::string(names_[index]) + " (" + file_ + ") Call Error\r\nRC = " + std::to_string(code), code);
    throw std::logic_error("the raise function returned");  // never reached: raise_ throws
}

std::int32_t DicLibrary::Accept(std::size_t index, std::int32_t code, std::initializer_list<std::int32_t> accepted) const {
    for (const std::int32_t a : accepted)
        if (code == a) return code;
    CallError(index, code);
}

std::string FormatPostalCode(std::string_view code) {
    const std::string_view t = TrimBlanks(code);
    // For example 1000001 becomes 100-0001 and 10001 becomes 100-01, while 100-0001 already has
    // eight characters and stays as it is.
    if (t.size() == 5 || t.size() == 7) return std::string(t.substr(0, 3)) + "-" + std::string(t.substr(3));
    return std::string(t);
}

std::int32_t SokeltToMilliseconds(std::uint32_t value) {
    // Multiplying in long double avoids a 32-bit overflow; 256 units, one second of arc, give
    // 1000.
    return static_cast<std::int32_t>(RoundHalfAway(static_cast<long double>(value) * 1000.0L / 256.0L));
}

}  // namespace qv
