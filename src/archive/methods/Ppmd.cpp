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
#include "archive/methods/PpmdModel.h"

namespace quarrow {

namespace ppmd {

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

// A frozen model does not grow: the states walked point at c and the text starts over.
void Model::pointAt(State* const* ps, unsigned numPs, Context* c) {
    do SetSuccessor(ps[--numPs], ref(c));
    while (numPs);
    text_ = base_ + alignOffset_ + 1;
    orderFall_ = 1;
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
                if (restore_ > Freeze) pointAt(ps, numPs, c);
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
        pointAt(ps, numPs, c);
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

// The found symbol's count in the context below the one it was found in, grown as the
// encoder grows it (a symbol counted more than the one before it moves ahead of it).
inline State* Model::countInSuffix(uint8_t fSymbol) {
    Context* c = suffix(minContext_);
    State* s;
    if (c->numStats == 0) {
        s = oneState(c);
        if (s->freq < 32) ++s->freq;
        return s;
    }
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
    return s;
}

// Room in c's list for one more symbol, and the total it has before that symbol's count
// (ns: the symbols of the context found in); false when the heap has no room.
inline bool Model::makeRoomForSymbol(Context* c, unsigned ns) {
    const unsigned ns1 = c->numStats;
    if (ns1 != 0) {
        if (ns1 & 1) {
            // One unit more once the count grows past what the block holds.
            const unsigned oldNU = (ns1 + 1) >> 1;
            const unsigned i = u2i(oldNU);
            if (i != u2i(oldNU + 1)) {
                void* p = allocUnits(i + 1);
                if (!p) return false;
                void* oldPtr = stats(c);
                copyUnits(p, oldPtr, oldNU);
                insertNode(oldPtr, i);
                c->stats = ref(p);
            }
        }
        c->summFreq = uint16_t(c->summFreq + (3 * ns1 + 1 < ns));
        return true;
    }
    State* s2 = static_cast<State*>(allocUnits(0));
    if (!s2) return false;
    *s2 = *oneState(c);
    c->stats = ref(s2);
    if (s2->freq < kMaxFreq / 4 - 1)
        s2->freq = uint8_t(s2->freq << 1);
    else
        s2->freq = kMaxFreq - 4;
    c->summFreq = uint16_t(s2->freq + initEsc_ + (ns > 2));
    return true;
}

void Model::updateModel() {
    uint32_t fSuccessor = SuccessorOf(foundState_);
    const unsigned fFreq = foundState_->freq;
    const uint8_t fSymbol = foundState_->symbol;
    State* s = fFreq < kMaxFreq / 4 && minContext_->suffix != 0 ? countInSuffix(fSymbol) : nullptr;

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
        if (!makeRoomForSymbol(c, ns)) {
            restoreModel(c, ctx(fSuccessor));
            return;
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

}  // namespace ppmd

namespace {

using namespace ppmd;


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