// Writers of the files the area search reads: the area index levels corpai1-3 and the area master
// corpam (layouts in searchlib/AreaIndex.h and searchlib/FORMAT.md).
//
// - The data root holds the files of every entry, and the fax variants corpfai1-3, corpfam of the
//   entries of telephone kind 1 (fax) or 2 (telephone and fax).
// - Each business category that an entry lists gets a folder named by its object as five digits
//   ("13001/") holding corpai1-3 and corpam of its entries; no fax variants there.
//
// Order of the master: by area code, then, within one code, by the house number of the address as
// the search's house-number paging reads it: HouseNumberKey of the text that follows the address
// dictionary's names of the code (PreparedDirectory::addressPrefix) in the row address (prefecture
// name and address), at most 41 bytes of it; then by address bytes, number and ordinal. Plain byte
// order would put "１０－１" before "２－３", and the paging would stop on the wrong page.
//
// A set without entries still gets one empty page per index level and an empty master.
#pragma once

#include "tools/dirwriter/OutputFiles.h"
#include "tools/dirwriter/PreparedDirectory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv::dirwriter {

// corpai1-3, corpam, corpfai1-3, corpfam and the category folders' corpai1-3, corpam.
void WriteAreaFiles(const PreparedDirectory& directory, OutputFileSet& files);

// The address-code dictionary dbmtad.dat of a folder as PreparedDirectory::addressPrefix: the
// prefecture, city, town and block names of a code joined, empty for a code it does not hold.
// Looks each code up once.
std::function<std::string(const std::string& areaCode)> AddressPrefixFromDictionary(const std::filesystem::path& folder);

// Positions in directory.telephoneOrder in area master order.
std::vector<std::size_t> AreaMasterOrder(const PreparedDirectory& directory);

// Encodes area master records into 2048-byte blocks, front-coding each block's addresses.
class AreaMasterEncoder {
public:
    struct Record {
        std::uint32_t number = 0;
        std::string areaCode;  // 11 characters
        int telKind = 0;
        int ordinal = 0;
        int form = 0;
        std::string month;     // YYYYMM
        std::string address;   // double-byte, at most 103 characters
        std::string name;      // double-byte, at most 62 characters
    };

    // Appends the record to the block when it fits; false (nothing appended) when it does not.
    // Throws DirWriterError for a record the format cannot hold.
    bool Append(const Record& record);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    bool Empty() const { return bytes_.empty(); }
    void Clear();

private:
    std::vector<std::uint8_t> bytes_;
    std::string previousAddress_;
};

}  // namespace qv::dirwriter
