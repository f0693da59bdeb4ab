#include "searchlib/Huffman.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using zelmot::HuffmanResult;
using zelmot::THuffmanCodec;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes ToBytes(std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); }

struct Coded {
    Bytes tree;
    Bytes data;
};

Coded Encode(const Bytes& input) {
    THuffmanCodec codec;
    Coded coded;
    EXPECT_EQ(codec.EncodeTree(input.data(), input.size()), HuffmanResult::Ok);
    coded.tree = ToBytes(codec.Output());
    EXPECT_EQ(codec.EncodeData(input.data(), input.size()), HuffmanResult::Ok);
    coded.data = ToBytes(codec.Output());
    return coded;
}

HuffmanResult Decode(const Bytes& tree, const Bytes& data, Bytes* out = nullptr) {
    THuffmanCodec codec;
    if (auto r = codec.ReadTree(tree.data(), tree.size()); r != HuffmanResult::Ok) return r;
    const auto r = codec.DecodeData(data.data(), data.size());
    if (out) *out = ToBytes(codec.Output());
    return r;
}

// Texts with byte values 1-255 only, as the format requires.
Bytes RandomText(std::size_t n, unsigned seed, int alphabet) {
    std::mt19937 random(seed);
    Bytes text(n);
    for (auto& b : text) b = static_cast<std::uint8_t>(1 + random() % alphabet);
    return text;
}

// Counts that grow like the Fibonacci numbers make a tree as deep as the alphabet: codes far
// longer than the decoder's 11-bit table.
Bytes SkewedText(int symbols) {
    Bytes text;
    std::uint64_t a = 1, b = 1;
    for (int s = 1; s <= symbols; ++s) {
        text.insert(text.end(), a, static_cast<std::uint8_t>(s));
        const auto next = a + b;
        a = b;
        b = next;
    }
    return text;
}

}  // namespace

TEST(Huffman, KnownVectors) {
    const Coded abc = Encode(ToBytes("abc"));
    EXPECT_EQ(abc.tree, (Bytes{0x98, 0xA6, 0x13, 0x18}));  // b left; a and c under the right node
    EXPECT_EQ(abc.data, (Bytes{3, 0, 0, 0, 0x98}));        // 10 0 11

    THuffmanCodec codec;
    ASSERT_EQ(codec.ReadTree(abc.tree.data(), abc.tree.size()), HuffmanResult::Ok);
    ASSERT_EQ(codec.DecodeData(abc.data.data(), abc.data.size()), HuffmanResult::Ok);
    std::uint8_t out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    codec.GetOutput(out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{'a', 'b', 'c', 0}));

    // One distinct value: the tree is a single leaf and the codes have no bits at all.
    const Coded same = Encode(ToBytes("zzzzz"));
    EXPECT_EQ(same.tree, (Bytes{0x3D, 0x00}));  // 0, then 0x7A
    EXPECT_EQ(same.data, (Bytes{5, 0, 0, 0}));
    Bytes decoded;
    EXPECT_EQ(Decode(same.tree, same.data, &decoded), HuffmanResult::Ok);
    EXPECT_EQ(decoded, ToBytes("zzzzz"));
}

TEST(Huffman, RoundTripsThroughBothDecoderPaths) {
    Bytes everyValue;
    for (int v = 1; v < 256; ++v) everyValue.push_back(static_cast<std::uint8_t>(v));
    const struct { const char* what; Bytes text; } cases[] = {
        {"short, careful path only", ToBytes("tokyo")},
        {"two symbols", ToBytes("abababababbbbbbbbbbbba")},
        {"long text, fast path", RandomText(50000, 1, 60)},
        {"every byte value", everyValue},
        {"codes deeper than the table", SkewedText(30)},
    };
    for (const auto& c : cases) {
        const Coded coded = Encode(c.text);
        Bytes decoded;
        EXPECT_EQ(Decode(coded.tree, coded.data, &decoded), HuffmanResult::Ok) << c.what;
        EXPECT_EQ(decoded, c.text) << c.what;
    }
}

// Decoded a piece at a time, from any piece's end on, a block gives the same bytes as decoded whole:
// the fast path's several codes a step never run past a piece.
TEST(Huffman, PiecesDecodeAsTheWholeBlock) {
    const struct { const char* what; Bytes text; } cases[] = {
        {"few symbols, many codes a step", RandomText(20000, 2, 4)},
        {"digits as in the town blocks", RandomText(20000, 3, 12)},
        {"codes deeper than the table", SkewedText(30)},
    };
    for (const auto& c : cases) {
        const Coded coded = Encode(c.text);
        THuffmanCodec codec;
        ASSERT_EQ(codec.ReadTree(coded.tree.data(), coded.tree.size()), HuffmanResult::Ok);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{49}, std::size_t{784}}) {
            THuffmanCodec::DecodeState state;
            ASSERT_EQ(codec.DecodeStart(coded.data.data(), coded.data.size(), state), HuffmanResult::Ok);
            Bytes decoded;
            while (state.done < state.count)
                ASSERT_EQ(codec.DecodeMore(coded.data.data(), coded.data.size(), state, decoded, state.done + piece),
                          HuffmanResult::Ok)
                    << c.what << ", pieces of " << piece;
            EXPECT_EQ(decoded, c.text) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(Huffman, EncoderRefusesWhatTheFormatCannotCarry) {
    THuffmanCodec codec;
    const Bytes text = ToBytes("abc");
    EXPECT_EQ(codec.EncodeTree(text.data(), 0), HuffmanResult::EmptyInput);
    ASSERT_EQ(codec.EncodeTree(text.data(), text.size()), HuffmanResult::Ok);
    EXPECT_EQ(codec.EncodeData(text.data(), 0), HuffmanResult::EmptyInput);
    const Bytes withZero = {'a', 0, 'b'};
    EXPECT_EQ(codec.EncodeData(withZero.data(), withZero.size()), HuffmanResult::ZeroByte);
    const Bytes other = ToBytes("abd");
    EXPECT_EQ(codec.EncodeData(other.data(), other.size()), HuffmanResult::SymbolNotInTree);
}

TEST(Huffman, CutShortOrInflatedInputIsDamaged) {
    const Coded coded = Encode(RandomText(3000, 2, 40));
    // Every byte of the bit stream holds at least one code bit, so any cut loses a symbol.
    for (std::size_t len = 0; len < coded.data.size(); ++len) {
        const Bytes cut(coded.data.begin(), coded.data.begin() + len);
        EXPECT_EQ(Decode(coded.tree, cut), HuffmanResult::Damaged) << "data cut to " << len;
    }
    for (std::size_t len = 0; len < coded.tree.size(); ++len) {
        const Bytes cut(coded.tree.begin(), coded.tree.begin() + len);
        EXPECT_EQ(Decode(cut, coded.data), HuffmanResult::Damaged) << "tree cut to " << len;
    }
    // A count beyond what the bytes can hold is refused before anything is allocated.
    for (std::uint32_t count : {3200u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes inflated = coded.data;
        for (int k = 0; k < 4; ++k) inflated[k] = static_cast<std::uint8_t>(count >> (8 * k));
        EXPECT_EQ(Decode(coded.tree, inflated), HuffmanResult::Damaged) << count;
    }
    // A single-leaf tree holds any count in no bits; the decoder's limit still applies.
    const Coded same = Encode(ToBytes("zz"));
    THuffmanCodec codec;
    ASSERT_EQ(codec.ReadTree(same.tree.data(), same.tree.size()), HuffmanResult::Ok);
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(codec.DecodeData(huge.data(), huge.size()), HuffmanResult::Damaged);
}

// Flipped bits anywhere decode to something or are Damaged; nothing reads outside the buffers
// (the sanitizer build runs this too).
TEST(Huffman, CorruptedInputNeverReadsOutsideItsBuffers) {
    const Coded coded = Encode(RandomText(2000, 3, 90));
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        Coded damaged = coded;
        Bytes& target = round % 2 ? damaged.tree : damaged.data;
        for (int flips = 1 + round % 4; flips > 0; --flips)
            target[random() % target.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        // The buffers are exactly as long as the streams, so any overrun is a heap overflow.
        Bytes out;
        const auto r = Decode(damaged.tree, damaged.data, &out);
        EXPECT_TRUE(r == HuffmanResult::Ok || r == HuffmanResult::Damaged);
    }
    // A stream of nothing but internal nodes runs out of node numbers: 255 internal nodes, then
    // every further node reads as a leaf 0 of one bit, 511 bits in all.
    THuffmanCodec codec;
    const Bytes ones(64, 0xFF);
    EXPECT_EQ(codec.ReadTree(ones.data(), 64), HuffmanResult::Ok);
    const Bytes data = {4, 0, 0, 0, 0xF0};  // the root's right child is a leaf 0: code "1"
    EXPECT_EQ(codec.DecodeData(data.data(), data.size()), HuffmanResult::Ok);
    EXPECT_EQ(ToBytes(codec.Output()), Bytes(4, 0));
    EXPECT_EQ(codec.ReadTree(ones.data(), 63), HuffmanResult::Damaged);
    EXPECT_EQ(codec.ReadTree(ones.data(), 0), HuffmanResult::Damaged);
}
