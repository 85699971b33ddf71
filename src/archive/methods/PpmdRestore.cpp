// The PPMd model's rare paths: starting afresh, the heap's free blocks glued and the text
// area grown when a size runs out, and the model cut down or restored when the heap is full.
// Kept apart from the per-symbol update in Ppmd.cpp; they must match the encoder's exactly.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/methods/PpmdModel.h"

namespace quarrow::ppmd {

void Model::restartModel() {
    std::memset(freeList_, 0, sizeof freeList_);
    std::memset(stamps_, 0, sizeof stamps_);
    text_ = base_ + alignOffset_;
    hiUnit_ = text_ + size_;
    // Dividing before multiplying keeps the unit area a whole number of units, about seven eighths
    // of size_; the text gets what lies below. unitsStart_ later moves down when allocUnitsRare
    // borrows from the text, so the two pointers part.
    loUnit_ = unitsStart_ = hiUnit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
    glueCount_ = 0;

    orderFall_ = maxOrder_;
    runLength_ = initRL_ = -int(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
    prevSuccess_ = 0;

    hiUnit_ -= kUnitSize;
    minContext_ = maxContext_ = reinterpret_cast<Context*>(hiUnit_);
    minContext_->suffix = 0;
    // numStats is one less than the number of symbols: 255 means all 256, and 0 means a single
    // symbol held in the context itself.
    minContext_->numStats = 255;
    minContext_->flags = 0;
    // 256 symbols of frequency 1, plus 1 for the escape.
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
    // The count of failed searches in allocUnitsRare before the next glueing; setting it to 0
    // elsewhere forces one at the next rare allocation.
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
                // The end is worked out anew after each merge, so 3 units followed by free blocks
                // of 5 and 2 grow to 8, then 10. The absorbed block's nu of 0 makes both passes
                // skip it, while its next still leads the walk on.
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
        // u2i rounds up, so an inexact size takes the next smaller list and the rest goes to list
        // rest - 1. With neighbouring sizes 12 and 15, 13 units become 12 and 1.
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
        // No larger block is free, so the units grow down into the gap above the text. The strict
        // comparison leaves at least one byte between them; null means the heap is full.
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
        // Only free blocks lying without a break from unitsStart_ can go to the text. Their stamps
        // are cleared to 0 here, which is how the loop below tells them from blocks that stay
        // free.
        for (; n->stamp == kEmptyNode; n += n->nu) {
            n->stamp = 0;
            ++count[u2i(n->nu)];
        }
        unitsStart_ = reinterpret_cast<uint8_t*>(n);
    }
    for (unsigned i = 0; i < kIndexes; ++i) {
        uint32_t* next = &freeList_[i];
        // The count per size ends the search of a list as soon as its last surrendered block is
        // unlinked.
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

// Fits the stats to the present numStats and rebuilds the sum and flags, halving the frequencies
// when scale is 1. numStats must already be lowered and at least 1, as the loop handles a second
// symbol before it tests i; oldNU is the size in units before the change.
void Model::refresh(Context* c, unsigned oldNU, unsigned scale) {
    unsigned i = c->numStats;
    State* s = static_cast<State*>(shrinkUnits(stats(c), oldNU, (i + 2) >> 1));
    c->stats = ref(s);
    // (A frozen model's sums can grow past what the halving below keeps in 16 bits.)
    scale |= c->summFreq >= (1u << 15);
    unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + 0x08 * (s->symbol >= 0x40);
    // What remains after every symbol's frequency is taken off is the escape's share. Frequencies
    // 5, 3, 1 with a sum of 12 leave 3; halved and rounded up they give 3, 2, 1 and 2, a new sum
    // of 8. Rounding up keeps a frequency of 1 from becoming 0.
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

// Prunes the tree below c by following successors, and returns c's reference, or 0 if c was freed.
// The caller must store the result in place of the old successor, or it would point at a freed
// unit.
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
    // Symbols whose successor lies in the text area are swapped behind the kept ones, and i ends
    // as the last kept index. With B and D of A, B, C, D to go, the order becomes A, C, B, D and i
    // is 1. Going downwards, the state swapped in has already been handled.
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
    // The root, at order 0, keeps all its symbols even when their successors are cleared.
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
            // Halves the frequencies when the sum is large for the symbols left: with i at 4,
            // above 64.
            refresh(c, nu, c->summFreq > 16 * unsigned(i));
        }
    }
    return ref(c);
}

// Frees single-symbol contexts that lead nowhere; contexts with more symbols stay and only lose
// successors. The result replaces the caller's successor, as in cutOff.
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
            // numStats is already one lower, so the old size is (numStats + 3) >> 1: going from 5
            // symbols to 4 leaves numStats at 3, and the old stats took 3 units.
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
        // An already frozen model only moves on to the given successor; without one it cannot
        // continue and is marked broken.
        if (!fSuccessor) {
            broken_ = true;
            return;
        }
        maxContext_ = fSuccessor;
        glueCount_ += !(stamps_[1] & 1);
    } else if (restore_ == Freeze) {
        while (maxContext_->suffix) maxContext_ = suffix(maxContext_);
        removeBinContexts(maxContext_, 0);
        // Moves restore_ past Freeze, so later calls take the branch above and the contexts are
        // removed once.
        ++restore_;
        glueCount_ = 0;
        orderFall_ = maxOrder_;
    } else if (restore_ == Restart || usedMemory() < (size_ >> 1)) {
        restartModel();
    } else {
        while (maxContext_->suffix) maxContext_ = suffix(maxContext_);
        // Each pass can free contexts whose successors the last pass cleared, so it repeats until
        // at most three quarters of size_ is in use. expandTextArea follows each cut to hand the
        // freed low units to the text.
        do {
            cutOff(maxContext_, 0);
            expandTextArea();
        } while (usedMemory() > 3 * (size_ >> 2));
        glueCount_ = 0;
        orderFall_ = maxOrder_;
    }
}

}  // namespace quarrow::ppmd
