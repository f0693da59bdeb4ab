/*
 * Turns bytes into a Huffman tree stream and coded blocks, and reads both back. EncodeTree leaves
 * the parent links and root that EncodeData climbs to get each byte's code, so it has to run
 * first. ReadTree rebuilds the child links from a stream and derives two lookup tables from them.
 * The decoding methods only read these, and they need a ReadTree after any EncodeTree, which
 * replaces the links and root but not the tables. DecodeData and DecodeInto are both built on
 * DecodeStart and DecodeMore, whose progress is kept in the caller's DecodeState.
 */
#include "searchlib/Huffman.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zelmot {

namespace {

// Bits go into the highest free position of the current byte first.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(unsigned bit) {
        // free_ counts the unfilled bits of current_, from 8 down to 1, so the first bit of a byte
        // lands in bit 7 and the last in bit 0.
        if (bit) current_ |= static_cast<std::uint8_t>(1u << (free_ - 1));
        if (--free_ == 0) {
            out_.push_back(current_);
            current_ = 0;
            free_ = 8;
        }
    }
    void PutBits(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) Put((value >> i) & 1u);
    }
    // Seven 0 bits store a partly filled byte and leave a whole byte unstored.
    void Finish() { PutBits(0, 7); }

private:
    std::vector<std::uint8_t>& out_;
    std::uint8_t current_ = 0;
    int free_ = 8;
};

std::uint32_t ReadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The first byte ends up on top, so the highest bits of the result are the next ones in stream
// order and a right shift yields a table index.
std::uint64_t ReadBe64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

// Position 10, for example, is byte 1 shifted right by 5. There is no bounds check here; callers
// compare pos with the bit total first.
unsigned BitAt(const std::uint8_t* bits, std::size_t pos) { return (bits[pos >> 3] >> (7 - (pos & 7))) & 1u; }

}  // namespace

struct THuffmanCodec::BitReader {
    const std::uint8_t* bits;
    std::size_t totalBits;
    std::size_t pos = 0;
    bool Get(unsigned& bit) {
        if (pos >= totalBits) return false;
        bit = BitAt(bits, pos++);
        return true;
    }
};

THuffmanCodec::THuffmanCodec() = default;

// The heap is 1-based, with the children of pos at 2 * pos and 2 * pos + 1. On equal counts the
// left child is preferred and the sinking node stays where it is. These tie rules decide the
// tree's shape, so changing either comparison changes the streams written.
void THuffmanCodec::SiftDown(int pos) {
    const std::uint16_t node = heap_[pos];
    for (int child = 2 * pos; child <= heapCount_; child = 2 * pos) {
        if (child < heapCount_ && freq_[heap_[child + 1]] < freq_[heap_[child]]) ++child;
        if (freq_[node] <= freq_[heap_[child]]) break;
        heap_[pos] = heap_[child];
        pos = child;
    }
    heap_[pos] = node;
}

HuffmanResult THuffmanCodec::EncodeTree(const std::uint8_t* data, std::size_t length) {
    if (length == 0) return HuffmanResult::EmptyInput;
    try {
        output_.clear();
        output_.reserve(4096);
        outputLength_ = 0;
        freq_.fill(0);
        parent_.fill(0);
        left_.fill(0);
        right_.fill(0);
        heap_.fill(0);

        // Byte 0 is skipped. Data of nothing but zeros leaves the heap empty and gives a tree that
        // is the single leaf 0.
        for (std::size_t i = 0; i < length; ++i)
            if (data[i] != 0) ++freq_[data[i]];
        heapCount_ = 0;
        for (int b = 1; b < 256; ++b)
            if (freq_[b] != 0) heap_[++heapCount_] = static_cast<std::uint16_t>(b);
        for (int pos = heapCount_ / 2; pos >= 1; --pos) SiftDown(pos);

        root_ = heapCount_ > 0 ? heap_[1] : 0;
        // Each round takes the lightest node a, refills the top from the heap's end, then
        // overwrites the next lightest, b, with their parent, so the heap shrinks by one. With
        // counts 65:3, 66:1, 67:1, node 256 joins 66 and 67, and node 257 joins 256 and 65: the
        // codes are 66 = 00, 67 = 01, 65 = 1. At most 255 leaves make 254 parents, up to number
        // 509.
        for (std::uint16_t i = 256; heapCount_ > 1; ++i) {
            const std::uint16_t a = heap_[1];
            heap_[1] = heap_[heapCount_--];
            SiftDown(1);
            const std::uint16_t b = heap_[1];
            freq_[i] = freq_[a] + freq_[b];
            heap_[1] = i;
            SiftDown(1);
            parent_[a] = i;
            // The sign marks a right child, which EncodeData turns into a 1 bit. 0 can mean "no
            // parent" because parents are numbered from 256.
            parent_[b] = -i;
            left_[i] = a;
            right_[i] = b;
            root_ = i;
        }

        BitWriter writer(output_);
        // Pre-order walk with an explicit stack (a skewed tree is up to 255 levels deep).
        std::vector<std::uint16_t> stack{root_};
        while (!stack.empty()) {
            const std::uint16_t node = stack.back();
            stack.pop_back();
            if (node >= 256) {
                writer.Put(1);
                // The right child is pushed first so that the left one is popped first, as
                // pre-order demands.
                stack.push_back(right_[node]);
                stack.push_back(left_[node]);
            } else {
                writer.Put(0);
                writer.PutBits(node, 8);
            }
        }
        writer.Finish();
        outputLength_ = output_.size();
        return HuffmanResult::Ok;
    } catch (const std::bad_alloc&) {
        return HuffmanResult::OutOfMemory;
    }
}

HuffmanResult THuffmanCodec::EncodeData(const std::uint8_t* data, std::size_t length) {
    if (length == 0) return HuffmanResult::EmptyInput;
    if (length > 0xFFFFFFFFu) return HuffmanResult::OutOfMemory;
    // The whole input is checked before output_ is touched, so a refused byte leaves the previous
    // output in place.
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == 0) return HuffmanResult::ZeroByte;
        // A lone leaf has no parent, so it is compared with the root itself. After ReadTree has
        // read a tree with an internal root, parent_ is all zero and every byte is refused here.
        const bool coded = root_ < 256 ? data[i] == root_ : parent_[data[i]] != 0;
        if (!coded) return HuffmanResult::SymbolNotInTree;
    }
    try {
        // Each code, from the root down, built once per call.
        std::array<std::vector<std::uint8_t>, 256> codes;
        if (root_ >= 256) {
            for (int sym = 1; sym < 256; ++sym) {
                if (parent_[sym] == 0) continue;
                auto& code = codes[sym];
                // The climb goes from leaf to root and so collects the bits backwards; the
                // reversal puts them in reading order. With a single-leaf tree the codes stay
                // empty and the block is just its count.
                for (std::int32_t node = sym; parent_[node] != 0;) {
                    const std::int32_t p = parent_[node];
                    code.push_back(p < 0 ? 1 : 0);
                    node = p < 0 ? -p : p;
                }
                std::reverse(code.begin(), code.end());
            }
        }
        // The count's four bytes come first because the writer only appends.
        output_.assign(4, 0);
        outputLength_ = 0;
        const auto n = static_cast<std::uint32_t>(length);
        for (int k = 0; k < 4; ++k) output_[k] = static_cast<std::uint8_t>(n >> (8 * k));
        BitWriter writer(output_);
        for (std::size_t i = 0; i < length; ++i)
            for (const std::uint8_t bit : codes[data[i]]) writer.Put(bit);
        writer.Finish();
        outputLength_ = output_.size();
        return HuffmanResult::Ok;
    } catch (const std::bad_alloc&) {
        return HuffmanResult::OutOfMemory;
    }
}

bool THuffmanCodec::ReadNode(BitReader& reader, std::uint16_t& node) {
    unsigned bit = 0;
    if (!reader.Get(bit)) return false;
    if (bit == 0) {
        unsigned value = 0;
        for (int i = 0; i < 8; ++i) {
            if (!reader.Get(bit)) return false;
            value = value << 1 | bit;
        }
        node = static_cast<std::uint16_t>(value);
        return true;
    }
    if (nextNode_ >= kNodes) {  // more internal nodes than a tree of 255 leaves has: a leaf 0
        node = 0;
        return true;
    }
    // The number is taken before the subtrees are read, so an internal child always has a higher
    // number than its parent. That rules out cycles, and the limit on nextNode_ also bounds the
    // recursion.
    const std::uint16_t i = nextNode_++;
    if (!ReadNode(reader, left_[i]) || !ReadNode(reader, right_[i])) return false;
    node = i;
    return true;
}

void THuffmanCodec::BuildTable(std::uint16_t node, std::uint32_t code, int depth) {
    if (node < 256) {
        // A code shorter than the index fills every entry that begins with it. Code 01 at depth 2
        // has 9 spare bits and fills entries 512 to 1023.
        const int spare = kTableBits - depth;
        const std::uint32_t first = code << spare;
        for (std::uint32_t k = 0; k < (1u << spare); ++k) table_[first + k] = {node, static_cast<std::uint8_t>(depth), true};
    } else if (depth == kTableBits) {
        // The code goes on past the table, so the entry holds the internal node from which
        // WalkCarefully continues.
        table_[code] = {node, static_cast<std::uint8_t>(kTableBits), false};
    } else {
        BuildTable(left_[node], code << 1, depth + 1);
        BuildTable(right_[node], code << 1 | 1u, depth + 1);
    }
}

HuffmanResult THuffmanCodec::ReadTree(const std::uint8_t* stream, std::size_t length) {
    try {
        table_.assign(std::size_t{1} << kTableBits, TableEntry{});
    } catch (const std::bad_alloc&) {
        return HuffmanResult::OutOfMemory;
    }
    left_.fill(0);
    right_.fill(0);
    parent_.fill(0);  // a read tree has no encoder side
    nextNode_ = 256;
    root_ = 0;
    BitReader reader{stream, stream ? length * 8 : 0};
    std::uint16_t root = 0;
    if (!ReadNode(reader, root)) return HuffmanResult::Damaged;
    // root_ stays 0 until the tree has been read completely, so a damaged stream leaves no root
    // pointing at half-read nodes.
    root_ = root;
    if (root_ >= 256) BuildTable(root_, 0, 0);
    try {
        multi_.assign(std::size_t{1} << kTableBits, MultiEntry{});
    } catch (const std::bad_alloc&) {
        return HuffmanResult::OutOfMemory;
    }
    if (root_ >= 256) {
        // Bits past the known ones read as 0 here: a code counts only when it ends within them.
        constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
        for (std::uint32_t index = 0; index <= kMask; ++index) {
            MultiEntry& m = multi_[index];
            while (m.count < 4) {
                // The shift brings the next code to the front of the index. With codes of 5 bits,
                // two fit and the third is left out, as only 1 known bit remains.
                const TableEntry& e = table_[(index << m.bits) & kMask];
                if (!e.leaf || e.bits > kTableBits - m.bits) break;
                m.symbols[m.count++] = static_cast<std::uint8_t>(e.node);
                m.bits = static_cast<std::uint8_t>(m.bits + e.bits);
            }
        }
    }
    return HuffmanResult::Ok;
}

// Follows one bit per level until node is a leaf, and returns false if the bits run out first. A
// node that already is a leaf takes no bits.
bool THuffmanCodec::WalkCarefully(std::uint16_t& node, const std::uint8_t* bits, std::size_t totalBits,
                                  std::size_t& bitPos) const {
    while (node >= 256) {
        if (bitPos >= totalBits) return false;
        node = BitAt(bits, bitPos++) ? right_[node] : left_[node];
    }
    return true;
}

HuffmanResult THuffmanCodec::DecodeData(const std::uint8_t* block, std::size_t length, std::size_t maxSymbols) {
    outputLength_ = 0;
    const HuffmanResult rc = DecodeInto(block, length, output_, maxSymbols);
    // DecodeInto puts a zero byte behind the symbols, which is not counted. After a failure the
    // length stays 0, so Output() is empty.
    if (rc == HuffmanResult::Ok) outputLength_ = output_.size() - 1;
    return rc;
}

HuffmanResult THuffmanCodec::DecodeInto(const std::uint8_t* block, std::size_t length, std::vector<std::uint8_t>& output,
                                        std::size_t maxSymbols) const {
    DecodeState state;
    if (const HuffmanResult rc = DecodeStart(block, length, state, maxSymbols); rc != HuffmanResult::Ok) return rc;
    output.clear();
    if (const HuffmanResult rc = DecodeMore(block, length, state, output, state.count); rc != HuffmanResult::Ok) return rc;
    try {
        output.push_back(0);
    } catch (const std::bad_alloc&) {
        return HuffmanResult::OutOfMemory;
    }
    return HuffmanResult::Ok;
}

HuffmanResult THuffmanCodec::DecodeStart(const std::uint8_t* block, std::size_t length, DecodeState& state,
                                         std::size_t maxSymbols) const {
    state = {};
    if (!block || length < 4) return HuffmanResult::Damaged;
    const std::size_t n = ReadLe32(block);
    // With an internal root each symbol takes at least one bit: a block of 6 bytes has 16 code
    // bits and can hold at most 16 symbols. For a single-leaf tree only maxSymbols limits the
    // count, and with it the memory asked for.
    if (n > maxSymbols || (root_ >= 256 && n > (length - 4) * 8)) return HuffmanResult::Damaged;
    state.count = n;
    return HuffmanResult::Ok;
}

HuffmanResult THuffmanCodec::DecodeMore(const std::uint8_t* block, std::size_t length, DecodeState& state,
                                        std::vector<std::uint8_t>& output, std::size_t upTo) const {
    if (!block || length < 4) return HuffmanResult::Damaged;
    const std::size_t target = std::min(upTo, state.count);
    std::size_t i = state.done;
    // Asking for symbols already decoded succeeds and changes nothing.
    if (target <= i) return HuffmanResult::Ok;
    // The fast path writes whole table entries: up to 3 bytes past the last symbol it keeps.
    try {
        output.resize(target + 4);
    } catch (const std::bad_alloc&) {
        return HuffmanResult::OutOfMemory;
    }
    std::uint8_t* out = output.data();
    if (root_ < 256) {
        // A single leaf has codes without bits, so the symbols are filled in and bitPos does not
        // move.
        std::memset(out + i, root_, target - i);
        output.resize(target);
        state.done = target;
        return HuffmanResult::Ok;
    }
    const std::uint8_t* bits = block + 4;
    const std::size_t byteCount = length - 4;
    const std::size_t totalBits = byteCount * 8;
    std::size_t bitPos = state.bitPos;
    // Fast path: 8 whole bytes from the current one hold at least 57 unread bits, enough for four
    // table steps of 11 bits from one load. An entry is taken whole or not at all, so that the
    // position stays at a code's start for the next piece.
    while (i < target && (bitPos >> 3) + 8 <= byteCount) {
        // The left shift drops the bits already used in the current byte: at bitPos 13 the load
        // starts at byte 1, shifts by 5 and leaves 59 unread bits.
        const std::uint64_t window = ReadBe64(bits + (bitPos >> 3)) << (bitPos & 7);
        const MultiEntry& head = multi_[window >> (64 - kTableBits)];
        // An entry of several symbols that would pass target is not split; single codes are taken
        // until the target is met.
        if (head.count == 0 || i + head.count > target) {  // one code; one longer than the table bit by bit
            const TableEntry& e = table_[window >> (64 - kTableBits)];
            bitPos += e.bits;
            std::uint16_t node = e.node;
            if (!e.leaf && !WalkCarefully(node, bits, totalBits, bitPos)) return HuffmanResult::Damaged;
            out[i++] = static_cast<std::uint8_t>(node);
            continue;
        }
        unsigned used = 0;
        for (int step = 0; step < 4; ++step) {
            const MultiEntry& e = multi_[(window << used) >> (64 - kTableBits)];
            if (e.count == 0 || i + e.count > target) break;
            // All four bytes are copied whatever the count, and the next step overwrites the
            // surplus. The first step repeats head, already known to fit, so each turn makes
            // progress.
            std::memcpy(out + i, e.symbols, sizeof e.symbols);
            i += e.count;
            used += e.bits;
        }
        bitPos += used;
    }
    // Careful path: bit by bit, every bit checked against the end.
    while (i < target) {
        std::uint16_t node = root_;
        if (!WalkCarefully(node, bits, totalBits, bitPos)) return HuffmanResult::Damaged;
        out[i++] = static_cast<std::uint8_t>(node);
    }
    // Cuts off the spare bytes. The state is stored only now, so a failed call leaves it at the
    // last finished piece.
    output.resize(target);
    state.done = target;
    state.bitPos = bitPos;
    return HuffmanResult::Ok;
}

void THuffmanCodec::GetOutput(std::uint8_t* dest) const {
    std::memcpy(dest, output_.data(), outputLength_);
    dest[outputLength_] = 0;
}

}  // namespace zelmot
