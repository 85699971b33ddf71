// PPMd variant I revision 1 (method 98, 7-Zip's and WinZip's -mm=PPMd): prediction by
// partial matching over contexts of up to 16 bytes, with Shkarin's model (binary contexts and
// SEE for escapes, one heap of 12-byte units holding the text, the contexts and their
// symbol lists) driving a carry-less range decoder. The data begin with two bytes: the
// order less one (4 bits), the heap in MB less one (8 bits) and what to do when the heap is
// full (4 bits: start afresh, cut the model down, or freeze it).
//
// The decoder must build exactly the model the encoder built, heap layout included (when
// the heap fills up is part of the format), so the allocator below keeps the encoder's order
// of free lists, splits and merges. References are offsets into the heap; 0 is none.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

constexpr unsigned kMaxFreq = 124;
constexpr unsigned kUnitSize = 12;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr unsigned kIndexes = 38;
constexpr unsigned kMaxOrder = 16;    // the header's 4 bits
constexpr unsigned kOrderBound = 9;   // cutting keeps one-symbol contexts up to this order
constexpr uint32_t kEmptyNode = 0xffffffffu;
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBot = 1u << 15;

enum Restore : unsigned { Restart = 0, CutOff = 1, Freeze = 2, Frozen = 3 };

// A symbol of a context: how often it followed, and the context it leads to (or, before
// that exists, the place in the text after it).
struct State {
    uint8_t symbol;
    uint8_t freq;
    uint16_t successorLow;
    uint16_t successorHigh;
};
static_assert(sizeof(State) == 6);

struct Context {
    uint8_t numStats;  // symbols less one; 0: the one symbol is kept in place of the next two
    uint8_t flags;     // 0x04 rescaled, 0x08 holds a symbol >= 0x40, 0x10 reached by one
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
            unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
            do units2Indx[k++] = uint8_t(i);
            while (--step);
            indx2Units[i] = uint8_t(k);
        }
        ns2BSIndx[0] = 0 << 1;
        ns2BSIndx[1] = 1 << 1;
        std::memset(ns2BSIndx + 2, 2 << 1, 9);
        std::memset(ns2BSIndx + 11, 3 << 1, 256 - 11);
        unsigned i = 0;
        for (; i < 5; ++i) ns2Indx[i] = uint8_t(i);
        for (unsigned m = i, step = 1; i < 260; ++i) {
            ns2Indx[i] = uint8_t(m);
            if (--step == 0) step = ++m - 4;
        }
    }
};

const Tables& StaticTables() {
    static const Tables tables;
    return tables;
}

constexpr uint16_t kInitBinEsc[] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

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
        if (ended_) return false;
        const unsigned char* d = nullptr;
        size_t n = 0;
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
        alignOffset_ = 4 - (size & 3);
        restartModel();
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
    unsigned u2i(unsigned nu) const { return t_.units2Indx[nu - 1]; }
    static uint32_t u2b(unsigned nu) { return uint32_t(nu) * kUnitSize; }

    void insertNode(void* p, unsigned indx) {
        Node* n = static_cast<Node*>(p);
        n->stamp = kEmptyNode;
        n->next = freeList_[indx];
        n->nu = i2u(indx);
        freeList_[indx] = ref(p);
        ++stamps_[indx];
    }
    void* removeNode(unsigned indx) {
        Node* n = node(freeList_[indx]);
        freeList_[indx] = n->next;
        --stamps_[indx];
        return n;
    }
    void splitBlock(void* p, unsigned oldIndx, unsigned newIndx) {
        const unsigned nu = i2u(oldIndx) - i2u(newIndx);
        uint8_t* rest = static_cast<uint8_t*>(p) + u2b(i2u(newIndx));
        unsigned i = u2i(nu);
        if (i2u(i) != nu) {
            const unsigned k = i2u(--i);
            insertNode(rest + u2b(k), nu - k - 1);
        }
        insertNode(rest, i);
    }
    void glueFreeBlocks();
    void* allocUnitsRare(unsigned indx);
    void* allocUnits(unsigned indx) {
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
        if (static_cast<uint8_t*>(p) != unitsStart_)
            insertNode(p, 0);
        else
            unitsStart_ += kUnitSize;
    }
    void* moveUnitsUp(void* oldPtr, unsigned nu) {
        const unsigned indx = u2i(nu);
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
    void updateModel();
    void rescale();
    void nextContext() {
        Context* c = ctx(SuccessorOf(foundState_));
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
        if (s[0].freq > s[-1].freq) {
            std::swap(s[0], s[-1]);
            foundState_ = --s;
            if (s->freq > kMaxFreq) rescale();
        }
        nextContext();
    }
    void update1First() {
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
        runLength_ = initRL_;
        updateModel();
        minContext_ = maxContext_;
    }
    void updateBin() {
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
    uint32_t freeList_[kIndexes] = {};
    uint32_t stamps_[kIndexes] = {};

    uint32_t range_ = 0, code_ = 0, low_ = 0;  // code_ is kept less low_

    See dummySee_{};
    See see_[24][32] = {};
    uint16_t binSumm_[25][64] = {};
};

void Model::restartModel() {
    std::memset(freeList_, 0, sizeof freeList_);
    std::memset(stamps_, 0, sizeof stamps_);
    text_ = base_ + alignOffset_;
    hiUnit_ = text_ + size_;
    loUnit_ = unitsStart_ = hiUnit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
    glueCount_ = 0;

    orderFall_ = maxOrder_;
    runLength_ = initRL_ = -int(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
    prevSuccess_ = 0;

    hiUnit_ -= kUnitSize;
    minContext_ = maxContext_ = reinterpret_cast<Context*>(hiUnit_);
    minContext_->suffix = 0;
    minContext_->numStats = 255;
    minContext_->flags = 0;
    minContext_->summFreq = 256 + 1;
    foundState_ = reinterpret_cast<State*>(loUnit_);
    minContext_->stats = ref(foundState_);
    loUnit_ += u2b(256 / 2);
    for (unsigned i = 0; i < 256; ++i) {
        State* s = &foundState_[i];
        s->symbol = uint8_t(i);
        s->freq = 1;
        SetSuccessor(s, 0);
    }
    // Both tables are filled per count, a row taking the value of the highest count that
    // maps to it: a binary row by its symbol's frequency, a SEE row by the number of symbols.
    for (unsigned i = 0; t_.ns2Indx[i] < 25; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            const uint16_t v = uint16_t(kBinScale - kInitBinEsc[k] / (i + 2));
            for (unsigned m = 0; m < 64; m += 8) binSumm_[t_.ns2Indx[i]][k + m] = v;
        }
    for (unsigned ns = 1; ns < 256; ++ns)
        for (unsigned k = 0; k < 32; ++k) {
            See& s = see_[t_.ns2Indx[ns + 2] - 3][k];
            s.shift = kPeriodBits - 4;
            s.summ = uint16_t((2 * ns + 5) << s.shift);
            s.count = 7;
        }
}

void Model::glueFreeBlocks() {
    uint32_t head = 0;
    uint32_t* prev = &head;
    glueCount_ = 1 << 13;
    std::memset(stamps_, 0, sizeof stamps_);
    // The root context is always the top unit, so no guard is needed at the end; blocks up
    // to loUnit_ may all be free, so one is needed there.
    if (loUnit_ != hiUnit_) reinterpret_cast<Node*>(loUnit_)->stamp = 0;

    for (unsigned i = 0; i < kIndexes; ++i) {
        uint32_t next = freeList_[i];
        freeList_[i] = 0;
        while (next != 0) {
            Node* n = node(next);
            if (n->nu != 0) {
                *prev = next;
                prev = &n->next;
                Node* n2;
                while ((n2 = n + n->nu)->stamp == kEmptyNode) {
                    n->nu += n2->nu;
                    n2->nu = 0;
                }
            }
            next = n->next;
        }
    }
    *prev = 0;

    while (head != 0) {
        Node* n = node(head);
        head = n->next;
        unsigned nu = n->nu;
        if (nu == 0) continue;
        for (; nu > 128; nu -= 128, n += 128) insertNode(n, kIndexes - 1);
        unsigned i = u2i(nu);
        if (i2u(i) != nu) {
            const unsigned k = i2u(--i);
            insertNode(n + k, nu - k - 1);
        }
        insertNode(n, i);
    }
}

void* Model::allocUnitsRare(unsigned indx) {
    if (glueCount_ == 0) {
        glueFreeBlocks();
        if (freeList_[indx] != 0) return removeNode(indx);
    }
    unsigned i = indx;
    do {
        if (++i == kIndexes) {
            const uint32_t numBytes = u2b(i2u(indx));
            --glueCount_;
            if (uint32_t(unitsStart_ - text_) > numBytes) return unitsStart_ -= numBytes;
            return nullptr;
        }
    } while (freeList_[i] == 0);
    void* r = removeNode(i);
    splitBlock(r, i, indx);
    return r;
}

void Model::expandTextArea() {
    uint32_t count[kIndexes] = {};
    if (loUnit_ != hiUnit_) reinterpret_cast<Node*>(loUnit_)->stamp = 0;
    {
        Node* n = reinterpret_cast<Node*>(unitsStart_);
        for (; n->stamp == kEmptyNode; n += n->nu) {
            n->stamp = 0;
            ++count[u2i(n->nu)];
        }
        unitsStart_ = reinterpret_cast<uint8_t*>(n);
    }
    for (unsigned i = 0; i < kIndexes; ++i) {
        uint32_t* next = &freeList_[i];
        while (count[i] != 0) {
            Node* n = node(*next);
            while (n->stamp == 0) {
                *next = n->next;
                n = node(*next);
                --stamps_[i];
                if (--count[i] == 0) break;
            }
            next = &n->next;
        }
    }
}

void Model::refresh(Context* c, unsigned oldNU, unsigned scale) {
    unsigned i = c->numStats;
    State* s = static_cast<State*>(shrinkUnits(stats(c), oldNU, (i + 2) >> 1));
    c->stats = ref(s);
    // (A frozen model's sums can grow past what the halving below keeps in 16 bits.)
    scale |= c->summFreq >= (1u << 15);
    unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + 0x08 * (s->symbol >= 0x40);
    unsigned escFreq = c->summFreq - s->freq;
    s->freq = uint8_t((s->freq + scale) >> scale);
    unsigned sumFreq = s->freq;
    do {
        escFreq -= (++s)->freq;
        s->freq = uint8_t((s->freq + scale) >> scale);
        sumFreq += s->freq;
        flags |= 0x08 * (s->symbol >= 0x40);
    } while (--i);
    c->summFreq = uint16_t(sumFreq + ((escFreq + scale) >> scale));
    c->flags = uint8_t(flags);
}

uint32_t Model::cutOff(Context* c, unsigned order) {
    if (c->numStats == 0) {
        State* s = oneState(c);
        if (ptr(SuccessorOf(s)) >= unitsStart_) {
            if (order < maxOrder_)
                SetSuccessor(s, cutOff(ctx(SuccessorOf(s)), order + 1));
            else
                SetSuccessor(s, 0);
            if (SuccessorOf(s) || order <= kOrderBound) return ref(c);
        }
        specialFreeUnit(c);
        return 0;
    }
    const unsigned nu = (unsigned(c->numStats) + 2) >> 1;
    c->stats = ref(moveUnitsUp(stats(c), nu));
    int i = c->numStats;
    for (State* s = stats(c) + i; s >= stats(c); --s) {
        if (ptr(SuccessorOf(s)) < unitsStart_) {
            State* s2 = stats(c) + (i--);
            SetSuccessor(s, 0);
            std::swap(*s, *s2);
        } else if (order < maxOrder_) {
            SetSuccessor(s, cutOff(ctx(SuccessorOf(s)), order + 1));
        } else {
            SetSuccessor(s, 0);
        }
    }
    if (i != c->numStats && order) {
        c->numStats = uint8_t(i);
        State* s = stats(c);
        if (i < 0) {
            freeUnits(s, nu);
            specialFreeUnit(c);
            return 0;
        }
        if (i == 0) {
            c->flags = uint8_t((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *oneState(c) = *s;
            freeUnits(s, nu);
            oneState(c)->freq = uint8_t((unsigned(oneState(c)->freq) + 11) >> 3);
        } else {
            refresh(c, nu, c->summFreq > 16 * unsigned(i));
        }
    }
    return ref(c);
}

uint32_t Model::removeBinContexts(Context* c, unsigned order) {
    if (c->numStats == 0) {
        State* s = oneState(c);
        if (ptr(SuccessorOf(s)) >= unitsStart_ && order < maxOrder_)
            SetSuccessor(s, removeBinContexts(ctx(SuccessorOf(s)), order + 1));
        else
            SetSuccessor(s, 0);
        // The suffix may be freed already (several longer contexts lead to one): a free
        // block's stamp reads as 0xff flags.
        if (!SuccessorOf(s) && (suffix(c)->numStats == 0 || suffix(c)->flags == 0xff)) {
            freeUnits(c, 1);
            return 0;
        }
        return ref(c);
    }
    for (State* s = stats(c) + c->numStats; s >= stats(c); --s) {
        if (ptr(SuccessorOf(s)) >= unitsStart_ && order < maxOrder_)
            SetSuccessor(s, removeBinContexts(ctx(SuccessorOf(s)), order + 1));
        else
            SetSuccessor(s, 0);
    }
    return ref(c);
}

void Model::restoreModel(Context* c1, Context* fSuccessor) {
    text_ = base_ + alignOffset_;
    Context* c = maxContext_;
    // The contexts that took the symbol just now give it back.
    for (; c != c1; c = suffix(c)) {
        if (--c->numStats == 0) {
            State* s = stats(c);
            c->flags = uint8_t((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *oneState(c) = *s;
            specialFreeUnit(s);
            oneState(c)->freq = uint8_t((unsigned(oneState(c)->freq) + 11) >> 3);
        } else {
            refresh(c, (c->numStats + 3) >> 1, 0);
        }
    }
    for (; c != minContext_; c = suffix(c)) {
        if (c->numStats == 0) {
            oneState(c)->freq = uint8_t(oneState(c)->freq - (oneState(c)->freq >> 1));
        } else {
            c->summFreq = uint16_t(c->summFreq + 4);
            if (c->summFreq > 128 + 4 * c->numStats) refresh(c, (c->numStats + 2) >> 1, 1);
        }
    }

    if (restore_ > Freeze) {
        if (!fSuccessor) {
            broken_ = true;
            return;
        }
        maxContext_ = fSuccessor;
        glueCount_ += !(stamps_[1] & 1);
    } else if (restore_ == Freeze) {
        while (maxContext_->suffix) maxContext_ = suffix(maxContext_);
        removeBinContexts(maxContext_, 0);
        ++restore_;
        glueCount_ = 0;
        orderFall_ = maxOrder_;
    } else if (restore_ == Restart || usedMemory() < (size_ >> 1)) {
        restartModel();
    } else {
        while (maxContext_->suffix) maxContext_ = suffix(maxContext_);
        do {
            cutOff(maxContext_, 0);
            expandTextArea();
        } while (usedMemory() > 3 * (size_ >> 2));
        glueCount_ = 0;
        orderFall_ = maxOrder_;
    }
}

Context* Model::createSuccessors(bool skip, State* s1, Context* c) {
    const uint32_t upBranch = SuccessorOf(foundState_);
    State* ps[kMaxOrder + 2];
    unsigned numPs = 0;
    if (!skip) ps[numPs++] = foundState_;
    while (c->suffix) {
        State* s;
        c = suffix(c);
        if (s1) {
            s = s1;
            s1 = nullptr;
        } else if (c->numStats != 0) {
            for (s = stats(c); s->symbol != foundState_->symbol; ++s) {}
            if (s->freq < kMaxFreq - 9) {
                ++s->freq;
                ++c->summFreq;
            }
        } else {
            s = oneState(c);
            s->freq = uint8_t(s->freq + (!suffix(c)->numStats & (s->freq < 24)));
        }
        const uint32_t successor = SuccessorOf(s);
        if (successor != upBranch) {
            c = ctx(successor);
            break;
        }
        if (numPs == sizeof ps / sizeof ps[0]) {
            broken_ = true;
            return nullptr;
        }
        ps[numPs++] = s;
    }
    if (numPs == 0) return c;

    State up;
    up.symbol = *ptr(upBranch);
    SetSuccessor(&up, upBranch + 1);
    const uint8_t flags = uint8_t(0x10 * (foundState_->symbol >= 0x40) + 0x08 * (up.symbol >= 0x40));
    if (c->numStats == 0) {
        up.freq = oneState(c)->freq;
    } else {
        State* s;
        for (s = stats(c); s->symbol != up.symbol; ++s) {}
        const uint32_t cf = s->freq - 1u;
        const uint32_t s0 = c->summFreq - c->numStats - cf;
        up.freq = uint8_t(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
    }
    do {
        Context* c1 = allocContext();
        if (!c1) return nullptr;
        c1->numStats = 0;
        c1->flags = flags;
        *oneState(c1) = up;
        c1->suffix = ref(c);
        SetSuccessor(ps[--numPs], ref(c1));
        c = c1;
    } while (numPs != 0);
    return c;
}

Context* Model::reduceOrder(State* s1, Context* c) {
    State* s = nullptr;
    Context* c1 = c;
    const uint32_t upBranch = ref(text_);
    State* ps[kMaxOrder + 2];
    unsigned numPs = 0;
    ps[numPs++] = foundState_;
    SetSuccessor(foundState_, upBranch);
    ++orderFall_;
    for (;;) {
        if (s1) {
            c = suffix(c);
            s = s1;
            s1 = nullptr;
        } else {
            if (!c->suffix) {
                if (restore_ > Freeze) {
                    do SetSuccessor(ps[--numPs], ref(c));
                    while (numPs);
                    text_ = base_ + alignOffset_ + 1;
                    orderFall_ = 1;
                }
                return c;
            }
            c = suffix(c);
            if (c->numStats) {
                for (s = stats(c); s->symbol != foundState_->symbol; ++s) {}
                if (s->freq < kMaxFreq - 9) {
                    s->freq = uint8_t(s->freq + 2);
                    c->summFreq = uint16_t(c->summFreq + 2);
                }
            } else {
                s = oneState(c);
                s->freq = uint8_t(s->freq + (s->freq < 32));
            }
        }
        if (SuccessorOf(s)) break;
        if (numPs == sizeof ps / sizeof ps[0]) {
            broken_ = true;
            return nullptr;
        }
        ps[numPs++] = s;
        SetSuccessor(s, upBranch);
        ++orderFall_;
    }
    if (restore_ > Freeze) {
        c = ctx(SuccessorOf(s));
        do SetSuccessor(ps[--numPs], ref(c));
        while (numPs);
        text_ = base_ + alignOffset_ + 1;
        orderFall_ = 1;
        return c;
    }
    if (SuccessorOf(s) <= upBranch) {
        State* s2 = foundState_;
        foundState_ = s;
        Context* successor = createSuccessors(false, nullptr, c);
        SetSuccessor(s, successor ? ref(successor) : 0);
        foundState_ = s2;
    }
    if (orderFall_ == 1 && c1 == maxContext_) {
        SetSuccessor(foundState_, SuccessorOf(s));
        --text_;
    }
    if (SuccessorOf(s) == 0) return nullptr;
    return ctx(SuccessorOf(s));
}

void Model::updateModel() {
    uint32_t fSuccessor = SuccessorOf(foundState_);
    const unsigned fFreq = foundState_->freq;
    const uint8_t fSymbol = foundState_->symbol;
    State* s = nullptr;

    if (fFreq < kMaxFreq / 4 && minContext_->suffix != 0) {
        Context* c = suffix(minContext_);
        if (c->numStats == 0) {
            s = oneState(c);
            if (s->freq < 32) ++s->freq;
        } else {
            s = stats(c);
            if (s->symbol != fSymbol) {
                do ++s;
                while (s->symbol != fSymbol);
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < kMaxFreq - 9) {
                s->freq = uint8_t(s->freq + 2);
                c->summFreq = uint16_t(c->summFreq + 2);
            }
        }
    }

    Context* c = maxContext_;
    if (orderFall_ == 0 && fSuccessor) {
        Context* cs = createSuccessors(true, s, minContext_);
        if (!cs) {
            SetSuccessor(foundState_, 0);
            restoreModel(c, ctx(fSuccessor));
        } else {
            SetSuccessor(foundState_, ref(cs));
            maxContext_ = cs;
        }
        return;
    }

    *text_++ = fSymbol;
    uint32_t successor = ref(text_);
    if (text_ >= unitsStart_) {
        restoreModel(c, fSuccessor ? ctx(fSuccessor) : nullptr);
        return;
    }
    if (!fSuccessor) {
        Context* cs = reduceOrder(s, minContext_);
        if (!cs) {
            restoreModel(c, nullptr);
            return;
        }
        fSuccessor = ref(cs);
    } else if (ptr(fSuccessor) < unitsStart_) {
        Context* cs = createSuccessors(false, s, minContext_);
        if (!cs) {
            restoreModel(c, nullptr);
            return;
        }
        fSuccessor = ref(cs);
    }

    if (--orderFall_ == 0) {
        successor = fSuccessor;
        text_ -= (maxContext_ != minContext_);
    } else if (restore_ > Freeze) {
        successor = fSuccessor;
        text_ = base_ + alignOffset_;
        orderFall_ = 0;
    }

    const unsigned ns = minContext_->numStats;
    const unsigned s0 = minContext_->summFreq - ns - fFreq;
    const uint8_t flag = uint8_t(0x08 * (fSymbol >= 0x40));
    for (; c != minContext_; c = suffix(c)) {
        const unsigned ns1 = c->numStats;
        if (ns1 != 0) {
            if (ns1 & 1) {
                // One unit more once the count grows past what the block holds.
                const unsigned oldNU = (ns1 + 1) >> 1;
                const unsigned i = u2i(oldNU);
                if (i != u2i(oldNU + 1)) {
                    void* p = allocUnits(i + 1);
                    if (!p) {
                        restoreModel(c, ctx(fSuccessor));
                        return;
                    }
                    void* oldPtr = stats(c);
                    copyUnits(p, oldPtr, oldNU);
                    insertNode(oldPtr, i);
                    c->stats = ref(p);
                }
            }
            c->summFreq = uint16_t(c->summFreq + (3 * ns1 + 1 < ns));
        } else {
            State* s2 = static_cast<State*>(allocUnits(0));
            if (!s2) {
                restoreModel(c, ctx(fSuccessor));
                return;
            }
            *s2 = *oneState(c);
            c->stats = ref(s2);
            if (s2->freq < kMaxFreq / 4 - 1)
                s2->freq = uint8_t(s2->freq << 1);
            else
                s2->freq = kMaxFreq - 4;
            c->summFreq = uint16_t(s2->freq + initEsc_ + (ns > 2));
        }
        uint32_t cf = 2 * fFreq * (c->summFreq + 6u);
        const uint32_t sf = uint32_t(s0) + c->summFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            c->summFreq = uint16_t(c->summFreq + 4);
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            c->summFreq = uint16_t(c->summFreq + cf);
        }
        State* s2 = stats(c) + ns1 + 1;
        SetSuccessor(s2, successor);
        s2->symbol = fSymbol;
        s2->freq = uint8_t(cf);
        c->flags |= flag;
        c->numStats = uint8_t(ns1 + 1);
    }
    maxContext_ = minContext_ = ctx(fSuccessor);
}

void Model::rescale() {
    State* st = stats(minContext_);
    State* s = foundState_;
    // The symbol just seen goes first.
    if (s != st) {
        const State tmp = *s;
        do s[0] = s[-1];
        while (--s != st);
        *s = tmp;
    }
    unsigned escFreq = minContext_->summFreq - s->freq;
    s->freq = uint8_t(s->freq + 4);
    const unsigned adder = orderFall_ != 0 || restore_ > Freeze;
    s->freq = uint8_t((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;

    unsigned i = minContext_->numStats;
    do {
        escFreq -= (++s)->freq;
        s->freq = uint8_t((s->freq + adder) >> 1);
        sumFreq += s->freq;
        if (s[0].freq > s[-1].freq) {
            State* s1 = s;
            const State tmp = *s1;
            do s1[0] = s1[-1];
            while (--s1 != st && tmp.freq > s1[-1].freq);
            *s1 = tmp;
        }
    } while (--i);

    if (s->freq == 0) {
        const unsigned numStats = minContext_->numStats;
        do ++i;
        while ((--s)->freq == 0);
        escFreq += i;
        minContext_->numStats = uint8_t(minContext_->numStats - i);
        if (minContext_->numStats == 0) {
            State tmp = *st;
            tmp.freq = uint8_t((2 * tmp.freq + escFreq - 1) / escFreq);
            if (tmp.freq > kMaxFreq / 3) tmp.freq = kMaxFreq / 3;
            insertNode(st, u2i((numStats + 2) >> 1));
            minContext_->flags = uint8_t((minContext_->flags & 0x10) + 0x08 * (tmp.symbol >= 0x40));
            *(foundState_ = oneState(minContext_)) = tmp;
            return;
        }
        const unsigned n0 = (numStats + 2) >> 1;
        const unsigned n1 = (minContext_->numStats + 2) >> 1;
        if (n0 != n1) minContext_->stats = ref(shrinkUnits(st, n0, n1));
        minContext_->flags &= ~0x08;
        s = stats(minContext_);
        minContext_->flags |= 0x08 * (s->symbol >= 0x40);
        i = minContext_->numStats;
        do minContext_->flags |= 0x08 * ((++s)->symbol >= 0x40);
        while (--i);
    }
    minContext_->summFreq = uint16_t(sumFreq + escFreq - (escFreq >> 1));
    minContext_->flags |= 0x04;
    foundState_ = stats(minContext_);
}

See* Model::makeEscFreq(unsigned numMasked, uint32_t& escFreq) {
    const unsigned numStats = minContext_->numStats;
    if (numStats == 0xff) {
        escFreq = 1;
        return &dummySee_;
    }
    See* see = see_[t_.ns2Indx[numStats + 2] - 3] + (minContext_->summFreq > 11 * (numStats + 1)) +
               2 * (2 * numStats < unsigned(suffix(minContext_)->numStats) + numMasked) +
               minContext_->flags;
    const unsigned r = see->summ >> see->shift;
    see->summ = uint16_t(see->summ - r);
    escFreq = r + (r == 0);
    return see;
}

// Each symbol found fetches the context it leads to ahead of the model's update: the next
// symbol starts there, and that read is most of the decoder's time.
int Model::decodeSymbol() {
    if (broken_) return SymbolBad;
    uint8_t charMask[256];
    if (minContext_->numStats != 0) {
        State* s = stats(minContext_);
        const uint32_t count = threshold(minContext_->summFreq);
        uint32_t hiCnt = s->freq;
        if (count < hiCnt) {
            __builtin_prefetch(base_ + SuccessorOf(s));
            decode(0, s->freq);
            foundState_ = s;
            const uint8_t symbol = s->symbol;
            update1First();
            return symbol;
        }
        prevSuccess_ = 0;
        unsigned i = minContext_->numStats;
        do {
            if ((hiCnt += (++s)->freq) > count) {
                __builtin_prefetch(base_ + SuccessorOf(s));
                decode(hiCnt - s->freq, s->freq);
                foundState_ = s;
                const uint8_t symbol = s->symbol;
                update1();
                return symbol;
            }
        } while (--i);
        if (count >= minContext_->summFreq) return SymbolBad;
        decode(hiCnt, minContext_->summFreq - hiCnt);
        std::memset(charMask, 0xff, sizeof charMask);
        charMask[s->symbol] = 0;
        i = minContext_->numStats;
        do charMask[(--s)->symbol] = 0;
        while (--i);
    } else {
        State* one = oneState(minContext_);
        uint16_t* prob = &binSumm_[t_.ns2Indx[one->freq - 1]]
                                  [t_.ns2BSIndx[suffix(minContext_)->numStats] + prevSuccess_ +
                                   minContext_->flags + ((runLength_ >> 26) & 0x20)];
        range_ >>= 14;
        if (code_ / range_ < *prob) {
            __builtin_prefetch(base_ + SuccessorOf(one));
            decode(0, *prob);
            *prob = uint16_t(*prob + (1 << kIntBits) - ((*prob + (1 << (kPeriodBits - 2))) >> kPeriodBits));
            foundState_ = one;
            const uint8_t symbol = one->symbol;
            updateBin();
            return symbol;
        }
        decode(*prob, kBinScale - *prob);
        *prob = uint16_t(*prob - ((*prob + (1 << (kPeriodBits - 2))) >> kPeriodBits));
        initEsc_ = kExpEscape[*prob >> 10];
        std::memset(charMask, 0xff, sizeof charMask);
        charMask[one->symbol] = 0;
        prevSuccess_ = 0;
    }
    for (;;) {
        State* ps[256];
        const unsigned numMasked = minContext_->numStats;
        Context* mc = minContext_;
        do {
            ++orderFall_;
            if (!mc->suffix) return SymbolEnd;
            mc = suffix(mc);
        } while (mc->numStats == numMasked);
        minContext_ = mc;
        uint32_t hiCnt = 0;
        State* s = stats(mc);
        const unsigned num = unsigned(mc->numStats) - numMasked;
        unsigned i = 0;
        do {
            const unsigned k = charMask[s->symbol] ? 1u : 0u;
            hiCnt += s->freq & (0u - k);
            ps[i] = s++;
            i += k;
        } while (i != num);

        uint32_t freqSum;
        See* see = makeEscFreq(numMasked, freqSum);
        freqSum += hiCnt;
        const uint32_t count = threshold(freqSum);
        if (count < hiCnt) {
            State** pps = ps;
            for (hiCnt = 0; (hiCnt += (*pps)->freq) <= count; ++pps) {}
            s = *pps;
            __builtin_prefetch(base_ + SuccessorOf(s));
            decode(hiCnt - s->freq, s->freq);
            see->update();
            foundState_ = s;
            const uint8_t symbol = s->symbol;
            update2();
            return symbol;
        }
        if (count >= freqSum) return SymbolBad;
        decode(hiCnt, freqSum - hiCnt);
        see->summ = uint16_t(see->summ + freqSum);
        do charMask[ps[--i]->symbol] = 0;
        while (i != 0);
    }
}

class PpmdDecoder final : public MethodDecoder {
public:
    PpmdDecoder(const MethodParams& params, CompressedSource& source)
        : in_(source), left_(params.size) {}

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        if (!model_) {
            const DecodeStatus s = start();
            if (s != DecodeStatus::More) return s;
        }
        while (made < room && left_ > 0) {
            const int symbol = model_->decodeSymbol();
            if (symbol < 0 || in_.overrun()) return damaged();
            out[made++] = uint8_t(symbol);
            --left_;
        }
        if (left_ > 0) return DecodeStatus::More;
        return finish();
    }

private:
    DecodeStatus damaged() {
        return in_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
    }

    DecodeStatus start() {
        const uint32_t b0 = in_.byte(), b1 = in_.byte();
        if (in_.overrun()) return damaged();
        const unsigned header = b0 | b1 << 8;
        const unsigned order = (header & 0x0f) + 1;
        const uint64_t memory = uint64_t(((header >> 4) & 0xff) + 1) << 20;
        const unsigned restore = header >> 12;
        if (order < 2 || restore > Freeze) return DecodeStatus::Corrupt;
        if (memory > kPpmdMemoryLimit) return DecodeStatus::TooLarge;
        // Not cleared: the model writes every byte before it reads it, and pages it never
        // reaches (a small entry in a large heap) are never taken from the system.
        heap_.reset(new (std::nothrow) uint32_t[memory / 4 + 2]);
        if (!heap_) return DecodeStatus::OutOfMemory;
        model_ = std::make_unique<Model>(reinterpret_cast<uint8_t*>(heap_.get()), uint32_t(memory),
                                         order, restore, in_);
        if (!model_->startDecoder() || in_.overrun()) return damaged();
        return DecodeStatus::More;
    }

    // At the declared size the stream ends: with the end mark 7-Zip writes (an escape out of
    // the root) and the coder's last bytes, or, from a writer that leaves the mark out, with
    // those bytes alone, the code then standing exactly at the coder's low end. Anything
    // else (a byte short, bytes over) is a damaged stream, whatever the CRC says.
    // (The mark may cost no byte of its own: then the data's last symbol already took in
    // every byte, and the mark is read from the coder's last four.)
    DecodeStatus finish() {
        if (finished_) return DecodeStatus::End;
        const bool flushedHere = in_.exhausted() && model_->atFlush();
        const bool marked = model_->decodeSymbol() == SymbolEnd && !in_.overrun() && in_.exhausted();
        if (!marked && !flushedHere) return damaged();
        finished_ = true;
        return DecodeStatus::End;
    }

    ByteInput in_;
    quint64 left_;
    std::unique_ptr<uint32_t[]> heap_;
    std::unique_ptr<Model> model_;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakePpmdDecoder(const MethodParams& params, CompressedSource& source) {
    return std::make_unique<PpmdDecoder>(params, source);
}

}  // namespace quarrow
