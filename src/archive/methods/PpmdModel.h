// The model of the PPMd variant I decoder (Ppmd.cpp): its heap of 12-byte units, contexts,
// symbol states and tables; the decoder and the model's update per symbol are in Ppmd.cpp,
// the heap's rare paths (start afresh, glue free blocks, cut the model down) in PpmdRestore.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/methods/MethodDecoder.h"

namespace quarrow::ppmd {

// Keeps the adaptive statistics that turn the range coder's numbers into symbols, all inside one
// heap block the caller supplies. The constructor resets the model, startDecoder then loads the
// first code bytes, and only after that may decodeSymbol run. A symbol is chosen by comparing
// code_ with scaled counts, taken out by decode, then counted by one of the update methods, which
// move minContext_ on through nextContext or updateModel. Text grows upward towards unitsStart_
// and the units lie above it, so the position of a successor offset tells raw text from a context.
constexpr unsigned kMaxFreq = 124;
// One unit holds a context or two 6-byte states, so the largest list, 256 symbols, takes 128
// units.
constexpr unsigned kUnitSize = 12;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr unsigned kIndexes = 38;
constexpr unsigned kMaxOrder = 16;    // the header's 4 bits
constexpr unsigned kOrderBound = 9;   // cutting keeps one-symbol contexts up to this order
constexpr uint32_t kEmptyNode = 0xffffffffu;
constexpr uint32_t kTop = 1u << 24;
// decode leaves its loop only with range_ at least this large, so the 14-bit shift for binary
// contexts still leaves 2 or more to divide by.
constexpr uint32_t kBot = 1u << 15;

// The header may ask for the first three only. Frozen is what the tests for restore_ > Freeze look
// for: a model that no longer grows.
enum Restore : unsigned { Restart = 0, CutOff = 1, Freeze = 2, Frozen = 3 };

// A symbol of a context: how often it followed, and the context it leads to (or, before
// that exists, the place in the text after it).
struct State {
    uint8_t symbol;
    uint8_t freq;
    // Split in halves so that a State needs only 2-byte alignment and stays 6 bytes long, which
    // lets it lie over summFreq and stats in a Context.
    uint16_t successorLow;
    uint16_t successorHigh;
};
static_assert(sizeof(State) == 6);

struct Context {
    uint8_t numStats;  // symbols less one; 0: the one symbol is kept in place of the next two
    uint8_t flags;     // 0x04 rescaled, 0x08 holds a symbol >= 0x40, 0x10 reached by one
    // The counts of all the symbols plus the share left for an escape. With numStats 0 this field
    // and stats hold the State instead, so neither may be read as a number.
    uint16_t summFreq;
    uint32_t stats;
    uint32_t suffix;
};
static_assert(sizeof(Context) == kUnitSize);

struct Node {  // a free block
    uint32_t stamp;
    uint32_t next;
    uint32_t nu;
};
static_assert(sizeof(Node) == kUnitSize);

// Secondary escape estimation: an adaptive escape count for contexts alike.
struct See {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;
    void update() {
        // When count runs out, the sum doubles and the shift grows by one, so the estimate stays
        // put while later changes weigh half as much: 80 >> 3 and 160 >> 4 are both 10. The next
        // such step is then 3 << 3 = 24 updates away. At kPeriodBits it stops.
        if (shift < kPeriodBits && --count == 0) {
            summ = uint16_t(summ << 1);
            count = uint8_t(3 << shift++);
        }
    }
};

inline uint32_t SuccessorOf(const State* s) {
    return uint32_t(s->successorLow) | uint32_t(s->successorHigh) << 16;
}
inline void SetSuccessor(State* s, uint32_t v) {
    s->successorLow = uint16_t(v);
    s->successorHigh = uint16_t(v >> 16);
}

struct Tables {
    uint8_t indx2Units[kIndexes];
    uint8_t units2Indx[128];
    uint8_t ns2BSIndx[256];
    uint8_t ns2Indx[260];
    Tables() {
        unsigned k = 0;
        for (unsigned i = 0; i < kIndexes; ++i) {
            // Block sizes rise by 1, 2, 3 and then 4 units: 1 to 4, 6 to 12, 15 to 24, 28 to 128.
            // units2Indx rounds up, so 5 units get index 4, a block of 6.
            unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
            do units2Indx[k++] = uint8_t(i);
            while (--step);
            indx2Units[i] = uint8_t(k);
        }
        // Even values leave the lowest bit of the binSumm_ column free for prevSuccess_.
        ns2BSIndx[0] = 0 << 1;
        ns2BSIndx[1] = 1 << 1;
        std::memset(ns2BSIndx + 2, 2 << 1, 9);
        std::memset(ns2BSIndx + 11, 3 << 1, 256 - 11);
        unsigned i = 0;
        for (; i < 5; ++i) ns2Indx[i] = uint8_t(i);
        // Each value covers one more entry than the value before it: 5 once, 6 twice, 7 three
        // times. Entry 195 gives 24 and entry 256 gives 26, which set the row counts of binSumm_
        // and see_.
        for (unsigned m = i, step = 1; i < 260; ++i) {
            ns2Indx[i] = uint8_t(m);
            if (--step == 0) step = ++m - 4;
        }
    }
};

inline const Tables& StaticTables() {
    static const Tables tables;
    return tables;
}

inline constexpr uint16_t kInitBinEsc[] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// Indexed by the top 4 bits of a 14-bit probability after a binary context missed; the less likely
// its symbol was, the larger the escape share makeRoomForSymbol gives the context when it gains a
// second one.
inline constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The compressed bytes, one at a time; past the end zeros, counted.
class ByteInput {
public:
    explicit ByteInput(CompressedSource& source) : source_(source) {}
    [[gnu::always_inline]] uint32_t byte() {
        if (at_ < end_) [[likely]]
            return *at_++;
        return slow();
    }
    bool overrun() const { return padded_ > 0; }
    bool failed() const { return source_.failed(); }
    // May fetch the next piece, but only once the current one is used up, so no byte is lost by
    // asking.
    bool exhausted() {
        if (at_ < end_) return false;
        return !refill();
    }

private:
    uint32_t slow() {
        if (refill()) return *at_++;
        ++padded_;
        return 0;
    }
    bool refill() {
        // Once the source has said it is done or has failed, it is not asked again.
        if (ended_) return false;
        const unsigned char* d = nullptr;
        size_t n = 0;
        // Empty pieces are skipped, so a true result means at least one byte can be read.
        while (source_.next(d, n)) {
            if (n > 0) {
                at_ = d;
                end_ = d + n;
                return true;
            }
        }
        ended_ = true;
        return false;
    }

    CompressedSource& source_;
    const unsigned char* at_ = nullptr;
    const unsigned char* end_ = nullptr;
    uint64_t padded_ = 0;
    bool ended_ = false;
};

// Symbols out of the model; SymbolEnd for the end mark (an escape out of the root), SymbolBad
// for a code no symbol has or a model that cannot go on.
constexpr int SymbolEnd = -1;
constexpr int SymbolBad = -2;

class Model {
public:
    Model(uint8_t* heap, uint32_t size, unsigned maxOrder, unsigned restore, ByteInput& in)
        : t_(StaticTables()), in_(in), base_(heap), size_(size), maxOrder_(maxOrder), restore_(restore) {
        // 4 for a size divisible by 4. The text starts this far in, which keeps offset 0 free to
        // mean none; the caller's block must be larger than size to make up for it.
        alignOffset_ = 4 - (size & 3);
        restartModel();
        // At this shift update() does nothing, so the entry used for a context of all 256 symbols
        // never adapts.
        dummySee_.shift = kPeriodBits;
        dummySee_.summ = 0;
        dummySee_.count = 64;
    }

    // False when the first four bytes cannot start a stream.
    bool startDecoder() {
        low_ = 0;
        range_ = 0xffffffffu;
        code_ = 0;
        for (int i = 0; i < 4; ++i) code_ = code_ << 8 | in_.byte();
        return code_ < 0xffffffffu;
    }

    int decodeSymbol();


    // The encoder flushes all of its low end: a stream that ended where it should leaves the
    // code there.
    bool atFlush() const { return code_ == 0; }

private:
    // --- heap --------------------------------------------------------------------------
    uint8_t* ptr(uint32_t ref) const { return base_ + ref; }
    uint32_t ref(const void* p) const { return uint32_t(static_cast<const uint8_t*>(p) - base_); }
    Context* ctx(uint32_t ref) const { return reinterpret_cast<Context*>(base_ + ref); }
    State* stats(const Context* c) const { return reinterpret_cast<State*>(base_ + c->stats); }
    static State* oneState(Context* c) { return reinterpret_cast<State*>(&c->summFreq); }
    Context* suffix(const Context* c) const { return ctx(c->suffix); }
    Node* node(uint32_t ref) const { return reinterpret_cast<Node*>(base_ + ref); }
    unsigned i2u(unsigned indx) const { return t_.indx2Units[indx]; }
    // nu must be 1 to 128.
    unsigned u2i(unsigned nu) const { return t_.units2Indx[nu - 1]; }
    static uint32_t u2b(unsigned nu) { return uint32_t(nu) * kUnitSize; }

    void insertNode(void* p, unsigned indx) {
        // The node is written over the block's first 12 bytes, so whatever is still needed must be
        // copied out beforehand.
        Node* n = static_cast<Node*>(p);
        n->stamp = kEmptyNode;
        n->next = freeList_[indx];
        n->nu = i2u(indx);
        freeList_[indx] = ref(p);
        ++stamps_[indx];
    }
    void* removeNode(unsigned indx) {
        // The list must not be empty: offset 0 would be taken for a node.
        Node* n = node(freeList_[indx]);
        freeList_[indx] = n->next;
        --stamps_[indx];
        return n;
    }
    void splitBlock(void* p, unsigned oldIndx, unsigned newIndx) {
        const unsigned nu = i2u(oldIndx) - i2u(newIndx);
        uint8_t* rest = static_cast<uint8_t*>(p) + u2b(i2u(newIndx));
        unsigned i = u2i(nu);
        // When no block size fits the remainder, it is cut in two. Shrinking 15 units to 8 leaves
        // 7, which become 6 and 1. The second piece is 1 to 3 units long, where the index is the
        // size less one.
        if (i2u(i) != nu) {
            const unsigned k = i2u(--i);
            insertNode(rest + u2b(k), nu - k - 1);
        }
        insertNode(rest, i);
    }
    void glueFreeBlocks();
    void* allocUnitsRare(unsigned indx);
    void* allocUnits(unsigned indx) {
        // Symbol lists try the free list first and then the low end of the gap, while allocContext
        // tries the gap's high end before the free list. Both orders shape the heap layout and
        // must stay as they are.
        if (freeList_[indx] != 0) return removeNode(indx);
        const uint32_t numBytes = u2b(i2u(indx));
        if (numBytes <= uint32_t(hiUnit_ - loUnit_)) {
            void* r = loUnit_;
            loUnit_ += numBytes;
            return r;
        }
        return allocUnitsRare(indx);
    }
    Context* allocContext() {
        if (hiUnit_ != loUnit_) return reinterpret_cast<Context*>(hiUnit_ -= kUnitSize);
        if (freeList_[0] != 0) return static_cast<Context*>(removeNode(0));
        return static_cast<Context*>(allocUnitsRare(0));
    }
    static void copyUnits(void* dest, const void* src, unsigned nu) {
        std::memmove(dest, src, u2b(nu));
    }
    void* shrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU) {
        const unsigned i0 = u2i(oldNU);
        const unsigned i1 = u2i(newNU);
        if (i0 == i1) return oldPtr;
        // A free block of the right size is preferred to splitting, so the list may move; the
        // caller must store the pointer returned.
        if (freeList_[i1] != 0) {
            void* p = removeNode(i1);
            copyUnits(p, oldPtr, newNU);
            insertNode(oldPtr, i0);
            return p;
        }
        splitBlock(oldPtr, i0, i1);
        return oldPtr;
    }
    void freeUnits(void* p, unsigned nu) { insertNode(p, u2i(nu)); }
    void specialFreeUnit(void* p) {
        // A unit lying right at unitsStart_ is given to the text area instead of a free list.
        if (static_cast<uint8_t*>(p) != unitsStart_)
            insertNode(p, 0);
        else
            unitsStart_ += kUnitSize;
    }
    void* moveUnitsUp(void* oldPtr, unsigned nu) {
        const unsigned indx = u2i(nu);
        // Moves only blocks near the text, and only into a free block higher up. An empty list has
        // head 0, which is below any block's offset, so removeNode is not reached then.
        if (static_cast<uint8_t*>(oldPtr) > unitsStart_ + 16 * 1024 || ref(oldPtr) > freeList_[indx])
            return oldPtr;
        void* p = removeNode(indx);
        copyUnits(p, oldPtr, nu);
        if (static_cast<uint8_t*>(oldPtr) != unitsStart_)
            insertNode(oldPtr, indx);
        else
            unitsStart_ += u2b(i2u(indx));
        return p;
    }
    void expandTextArea();
    uint32_t usedMemory() const {
        uint32_t v = 0;
        for (unsigned i = 0; i < kIndexes; ++i) v += stamps_[i] * i2u(i);
        // Leaves out the gap, the unused text room and the free blocks, which is why stamps_ must
        // count each list exactly.
        return size_ - uint32_t(hiUnit_ - loUnit_) - uint32_t(unitsStart_ - text_) - u2b(v);
    }

    // --- model -------------------------------------------------------------------------
    void restartModel();
    void refresh(Context* c, unsigned oldNU, unsigned scale);
    uint32_t cutOff(Context* c, unsigned order);
    uint32_t removeBinContexts(Context* c, unsigned order);
    void restoreModel(Context* c1, Context* fSuccessor);
    Context* createSuccessors(bool skip, State* s1, Context* c);
    Context* reduceOrder(State* s1, Context* c);
    void pointAt(State* const* ps, unsigned numPs, Context* c);
    State* countInSuffix(uint8_t fSymbol);
    bool makeRoomForSymbol(Context* c, unsigned ns);
    void updateModel();
    void rescale();
    void nextContext() {
        Context* c = ctx(SuccessorOf(foundState_));
        // A successor at or below text_ is still a place in the text, not a context, so the model
        // has to be updated to build one.
        if (orderFall_ == 0 && reinterpret_cast<uint8_t*>(c) > text_) {
            minContext_ = maxContext_ = c;
        } else {
            updateModel();
            minContext_ = maxContext_;
        }
    }
    void update1() {
        State* s = foundState_;
        s->freq = uint8_t(s->freq + 4);
        minContext_->summFreq = uint16_t(minContext_->summFreq + 4);
        // The first symbol goes to update1First, so s[-1] exists here. Without a swap the count is
        // no higher than its neighbour's, so only a swapped state can need rescaling.
        if (s[0].freq > s[-1].freq) {
            std::swap(s[0], s[-1]);
            foundState_ = --s;
            if (s->freq > kMaxFreq) rescale();
        }
        nextContext();
    }
    void update1First() {
        // Judged on the counts before they grow: 5 out of 10 is a success, 4 out of 10 is not.
        prevSuccess_ = 2u * foundState_->freq >= minContext_->summFreq;
        runLength_ += int(prevSuccess_);
        minContext_->summFreq = uint16_t(minContext_->summFreq + 4);
        foundState_->freq = uint8_t(foundState_->freq + 4);
        if (foundState_->freq > kMaxFreq) rescale();
        nextContext();
    }
    void update2() {
        minContext_->summFreq = uint16_t(minContext_->summFreq + 4);
        foundState_->freq = uint8_t(foundState_->freq + 4);
        if (foundState_->freq > kMaxFreq) rescale();
        // The symbol came after an escape, so the run of good predictions starts over and the
        // model is updated without trying the successor first.
        runLength_ = initRL_;
        updateModel();
        minContext_ = maxContext_;
    }
    void updateBin() {
        // The cap keeps the binSumm_ row in range: a count of 196 looks up entry 195, which is row
        // 24, the last.
        foundState_->freq = uint8_t(foundState_->freq + (foundState_->freq < 196));
        prevSuccess_ = 1;
        ++runLength_;
        nextContext();
    }
    See* makeEscFreq(unsigned numMasked, uint32_t& escFreq);

    // --- range decoder -------------------------------------------------------------------
    uint32_t threshold(uint32_t total) { return code_ / (range_ /= total); }
    void decode(uint32_t start, uint32_t size) {
        start *= range_;
        low_ += start;
        code_ -= start;
        range_ *= size;
        for (;;) {
            // A byte is shifted out once low_ and low_ + range_ agree in their top byte. If they
            // differ but range_ is under kBot, range_ is cut to end at the next multiple of kBot,
            // giving up some precision instead of carrying: low_ 0x12FFFF00 with range_ 0x200 is
            // cut to 0x100.
            if ((low_ ^ (low_ + range_)) >= kTop) {
                if (range_ >= kBot) break;
                range_ = (0u - low_) & (kBot - 1);
            }
            code_ = code_ << 8 | in_.byte();
            range_ <<= 8;
            low_ <<= 8;
        }
    }

    const Tables& t_;
    ByteInput& in_;
    uint8_t* base_;
    uint32_t size_;
    uint32_t alignOffset_ = 4;
    unsigned maxOrder_;
    unsigned restore_;
    bool broken_ = false;  // the model reached a state no encoder leaves it in

    Context* minContext_ = nullptr;
    Context* maxContext_ = nullptr;
    State* foundState_ = nullptr;
    // Goes up by one for each step to a shorter context; at 0 nextContext may follow a successor
    // without updating the model.
    unsigned orderFall_ = 0;
    unsigned initEsc_ = 0;
    unsigned prevSuccess_ = 0;
    int runLength_ = 0;
    int initRL_ = 0;
    uint32_t glueCount_ = 0;
    uint8_t* loUnit_ = nullptr;
    uint8_t* hiUnit_ = nullptr;
    uint8_t* text_ = nullptr;
    uint8_t* unitsStart_ = nullptr;
    // Offsets of the first free block of each size, 0 when there is none; stamps_ holds the list
    // lengths.
    uint32_t freeList_[kIndexes] = {};
    uint32_t stamps_[kIndexes] = {};

    uint32_t range_ = 0, code_ = 0, low_ = 0;  // code_ is kept less low_

    See dummySee_{};
    // The column adds two comparison bits to flags, at most 3 + 0x1c = 31. The row is ns2Indx less
    // 3, at most 23.
    See see_[24][32] = {};
    // The column is at most 6 + 1 + 0x18 + 0x20 = 63, the last part being set while runLength_ is
    // negative.
    uint16_t binSumm_[25][64] = {};
};

}  // namespace quarrow::ppmd
