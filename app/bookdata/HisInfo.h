// Input history lists: the texts a user typed before (departments, posts, honorifics, keywords),
// newest wherever the user puts them, kept in a small binary file per list (format in HisInfo.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DateTime.h"

namespace qv {

struct THistoryStruct {
    TDateTime Stamp = 0;  // when the item was entered
    std::string Text;     // CP932, at most the list's ItemSize bytes
};

// The list's own error; what() is the CP932 message: the file name, "\r\n" and what failed, or
// "Indexが範囲外です" for a bad index.
class EHistoryDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THistoryData {
public:
    // Throws std::ios_base::failure (file missing and not allowed to be) or std::out_of_range
    // (itemSize outside 1-255), each with the file name, "\r\n" and the reason in CP932.
    THistoryData(std::filesystem::path fileName, int itemSize, bool allowMissing);

    const std::filesystem::path& FileName() const { return fileName_; }
    int ItemSize() const { return itemSize_; }
    // The items; absent until LoadFromFile and after Unload.
    const std::optional<std::vector<THistoryStruct>>& Items() const { return items_; }

    // Reads the file into a new list: true for a missing or empty file (empty list), false when the
    // file cannot be opened or is locked by another program. A damaged file (cut short, or a count
    // the file cannot hold, or something other than a regular file in its place) throws
    // EHistoryDataError or std::length_error; the items read before the damage stay in the list.
    bool LoadFromFile();
    // Writes the list whole (a temporary file renamed over the old one). False when the folder or
    // the file cannot be made; EHistoryDataError when the write fails; the old file then stays.
    bool SaveToFile();
    void Unload();
    bool Loaded() const { return items_.has_value(); }
    int Count() const { return items_ ? static_cast<int>(items_->size()) : 0; }

    // Inserts at Count(); returns that position.
    int Add(std::string_view text, TDateTime stamp);
    // index 0..Count() (else EHistoryDataError). The text is cut to ItemSize bytes without splitting
    // a character; a stamp of 0 becomes now. On an unloaded list the item is dropped.
    void Insert(int index, std::string_view text, TDateTime stamp);
    void Delete(int index);
    void Clear();
    // Position of the first item equal to text byte for byte, or -1.
    int IndexOf(std::string_view text) const;
    void GetText(int index, std::string& text) const;

private:
    void CheckIndex(int index, int last) const;

    std::filesystem::path fileName_;
    int itemSize_;
    std::optional<std::vector<THistoryStruct>> items_;
};

}  // namespace qv
