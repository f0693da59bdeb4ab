// The Huffman codec of the address-code dictionary's town blocks: the decoder the library needs and
// the encoder the data tools use.
//
// Tree stream (EncodeTree, ReadTree): the code tree in pre-order, bits most significant first
// within each byte; an internal node is a 1 bit followed by its left and right subtrees, a leaf a 0
// bit followed by its byte value in 8 bits. The stream is padded with 0 bits to a whole byte.
// The tree comes from the data's byte counts (byte 0 is never counted) by the classic pairing of the
// two lightest nodes, with ties settled by a binary min-heap built over the byte values in
// ascending order; the first node taken becomes the left child. One distinct byte value gives a
// tree that is a single leaf (its codes have no bits).
//
// Data block (EncodeData, DecodeData): a 4-byte little-endian symbol count n, then the codes of
// the n bytes (left = 0, right = 1, from the root down), padded with 0 bits to a whole byte.
// The data never contain a zero byte, so the coded data hold no symbol 0 either.
//
// Reading never trusts the stream: a tree that ends before it is complete, a block whose bits end
// before its n symbols, or a count that its bytes cannot hold (every symbol of a tree with an
// internal root takes at least one bit) is Damaged, and no read goes past the given length.
// Decoding has a fast path that looks up 11 bits at a time in a table (up to four codes each) while 8
// whole bytes remain, and a careful path, bit by bit with a bounds check, for the rest and for codes
// longer than 11 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zelmot {

enum class HuffmanResult : std::int32_t {
    Ok = 0,
    EmptyInput = 1,       // nothing to encode
    ZeroByte = 2,         // the data to encode hold a zero byte, which the format cannot carry
    SymbolNotInTree = 3,  // the data hold a byte the last tree has no code for
    OutOfMemory = 41,
    Damaged = 53,         // the stream is cut short or inconsistent; the dictionary reports 53 too
};

class THuffmanCodec {
public:
    // Largest count DecodeData accepts by default (a tree that is one leaf holds any count in no bits).
    static constexpr std::size_t kDefaultMaxSymbols = std::size_t{1} << 24;

    THuffmanCodec();

    // Builds the code tree of data and writes it as a tree stream into the output.
    HuffmanResult EncodeTree(const std::uint8_t* data, std::size_t length);
    // Codes data with the tree of the last EncodeTree into the output, behind the 4-byte count.
    HuffmanResult EncodeData(const std::uint8_t* data, std::size_t length);

    // Reads a tree stream of at most length bytes.
    HuffmanResult ReadTree(const std::uint8_t* stream, std::size_t length);
    // Decodes a data block of length bytes with the tree of the last ReadTree into the output.
    HuffmanResult DecodeData(const std::uint8_t* block, std::size_t length,
                             std::size_t maxSymbols = kDefaultMaxSymbols);

    // Decodes as DecodeData into out (resized to the count, and one zero byte behind it) without
    // touching the codec, so that several threads may decode with one tree.
    HuffmanResult DecodeInto(const std::uint8_t* block, std::size_t length, std::vector<std::uint8_t>& out,
                             std::size_t maxSymbols = kDefaultMaxSymbols) const;

    // A data block decoded a piece at a time: DecodeStart reads the count, each DecodeMore the
    // next symbols; a block can be left once the symbols sought are out.
    struct DecodeState {
        std::size_t count = 0;   // symbols in the block
        std::size_t done = 0;    // symbols decoded so far
        std::size_t bitPos = 0;  // where the next code begins
    };
    HuffmanResult DecodeStart(const std::uint8_t* block, std::size_t length, DecodeState& state,
                              std::size_t maxSymbols = kDefaultMaxSymbols) const;
    // Appends the symbols up to upTo (at most the count) to out, which holds the ones done.
    HuffmanResult DecodeMore(const std::uint8_t* block, std::size_t length, DecodeState& state,
                             std::vector<std::uint8_t>& out, std::size_t upTo) const;

    // The output of the last operation: tree stream, data block or decoded bytes.
    std::span<const std::uint8_t> Output() const { return {output_.data(), outputLength_}; }
    // Copies the output and a terminating zero to dest, which has room for Output().size() + 1.
    void GetOutput(std::uint8_t* dest) const;

private:
    static constexpr int kNodes = 511;        // 0-255 leaves, 256-510 internal nodes
    static constexpr int kTableBits = 11;

    struct TableEntry {
        std::uint16_t node = 0;  // the leaf reached, or the internal node after kTableBits bits
        std::uint8_t bits = 0;
        bool leaf = false;
    };

    // The codes that the first kTableBits bits hold whole, up to four: their bytes, how many and
    // their bits together. No code (count 0) when the first code is longer than the table.
    struct MultiEntry {
        std::uint8_t symbols[4] = {};
        std::uint8_t count = 0;
        std::uint8_t bits = 0;
    };

    struct BitReader;

    void SiftDown(int pos);
    bool ReadNode(BitReader& reader, std::uint16_t& node);
    void BuildTable(std::uint16_t node, std::uint32_t code, int depth);
    bool WalkCarefully(std::uint16_t& node, const std::uint8_t* bits, std::size_t totalBits,
                       std::size_t& bitPos) const;

    std::array<std::uint64_t, kNodes> freq_{};
    std::array<std::int32_t, kNodes> parent_{};
    std::array<std::uint16_t, kNodes> left_{};
    std::array<std::uint16_t, kNodes> right_{};
    std::array<std::uint16_t, kNodes + 1> heap_{};
    int heapCount_ = 0;
    std::uint16_t root_ = 0;
    std::uint16_t nextNode_ = 256;
    std::vector<TableEntry> table_;
    std::vector<MultiEntry> multi_;

    std::vector<std::uint8_t> output_;
    std::size_t outputLength_ = 0;
};

}  // namespace zelmot
