// One bzip2 stream through libbz2, decoded as it comes: the serial way of the bzip2 decoder
// (Bzip2.cpp), for small entries and for any entry whose blocks cannot be read apart.
#pragma once

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <QtGlobal>

#include "archive/methods/MethodDecoder.h"
#include "archive/methods/PieceInput.h"

namespace quarrow::bzip2 {

// One bzip2 stream decoded as it comes, as libzip reads one (a stream cut short ends where its
// bytes do); skip: output bytes to pass over first (handed on already).
class StreamDecoder {
public:
    StreamDecoder(CompressedSource& source, quint64 size, quint64 skip)
        : input_(source), size_(size), skip_(skip) {}
    ~StreamDecoder() {
        if (ready_) BZ2_bzDecompressEnd(&z_);
    }
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) {
        made = 0;
        if (!ready_) {
            const int r = BZ2_bzDecompressInit(&z_, 0, 0);
            if (r == BZ_MEM_ERROR) return DecodeStatus::OutOfMemory;
            if (r != BZ_OK) return DecodeStatus::Corrupt;
            ready_ = true;
        }
        while (skip_ > 0) {
            unsigned char scratch[16384];
            size_t got = 0;
            const DecodeStatus s = pump(scratch, size_t(std::min<quint64>(skip_, sizeof scratch)), got);
            skip_ -= got;
            done_ += got;
            if (s == DecodeStatus::End) return skip_ == 0 ? s : DecodeStatus::Corrupt;
            if (s != DecodeStatus::More) return s;
        }
        if (ended_) return DecodeStatus::End;
        // As libzip reads: the room filled whole unless the stream ends in it, and a room in
        // which the stream fails (or goes on past the declared size) handed on not at all.
        const size_t want = size_t(std::min<quint64>(room, size_ - done_));
        size_t got = 0;
        const DecodeStatus s = pump(out, want, got);
        if (s == DecodeStatus::More && want < room) {
            // The declared size ends in this room: nothing may follow.
            unsigned char spare;
            size_t more = 0;
            const DecodeStatus after = pump(&spare, 1, more);
            if (more > 0) return DecodeStatus::Corrupt;
            if (after != DecodeStatus::End) return after;
        } else if (s != DecodeStatus::More && s != DecodeStatus::End) {
            return s;
        }
        made = got;
        done_ += got;
        return ended_ ? DecodeStatus::End : DecodeStatus::More;
    }

private:
    // Up to want bytes into out (got of them): More when they are all there.
    DecodeStatus pump(unsigned char* out, size_t want, size_t& got) {
        want = std::min<size_t>(want, UINT_MAX);
        z_.next_out = reinterpret_cast<char*>(out);
        z_.avail_out = unsigned(want);
        DecodeStatus status = DecodeStatus::More;
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0) {
                input_.fill();
                z_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input_.data()));
                z_.avail_in = unsigned(std::min<size_t>(input_.length(), UINT_MAX));
            }
            const unsigned inBefore = z_.avail_in, outBefore = z_.avail_out;
            const int r = BZ2_bzDecompress(&z_);
            input_.used(inBefore - z_.avail_in);
            if (r == BZ_STREAM_END) {
                ended_ = true;
                status = DecodeStatus::End;
                break;
            }
            if (r == BZ_MEM_ERROR) {
                status = DecodeStatus::OutOfMemory;
                break;
            }
            if (r != BZ_OK) {
                status = DecodeStatus::Corrupt;
                break;
            }
            if (z_.avail_in == inBefore && z_.avail_out == outBefore && input_.ended()) {
                // The bytes end inside the stream: as with libzip, what came out is judged by
                // the entry's CRC and size.
                if (input_.failed()) {
                    status = DecodeStatus::ReadFailed;
                } else {
                    ended_ = true;
                    status = DecodeStatus::End;
                }
                break;
            }
        }
        got = want - z_.avail_out;
        return status;
    }

    PieceInput input_;
    bz_stream z_{};
    quint64 size_;
    quint64 skip_;
    quint64 done_ = 0;
    bool ready_ = false;
    bool ended_ = false;
};

}  // namespace quarrow::bzip2
