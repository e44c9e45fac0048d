#pragma once

#include "imaging/decode/tiff/TiffFile.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The decoded strips or tiles of a band of rows, decoded on several cores.
// A libtiff handle is for one thread at a time, but the file is mapped
// memory any thread may read: each lane (a thread's turn at the work) holds
// a handle of its own on that mapping and a block's worth of memory, decodes
// a block into it and hands it over, on that thread, to be copied out.
// Lanes work for the caller's decode: they charge its work budget, and
// decode as the caller's handle was set to when the read began. With
// one lane the blocks are decoded in turn on the caller's handle and the
// last block of each plane is kept, so a strip larger than a band, which
// several bands read, is decoded once.
class TiffBlocks {
public:
    // A strip or tile a band needs: its number in the file, where its first
    // pixel lies in the image, and which of the planes read it belongs to
    // (0 for contiguous samples).
    struct Place {
        quint32 index;
        int left;
        int top;
        int plane;
    };

    // Decodes block `place` with `file` (the handle of the calling lane) into
    // `into`, which holds a whole block (null when the blocks are 0 bytes:
    // the decode puts the block where it is wanted); false when it does not
    // decode.
    using Decode = std::function<bool(const TiffFile& file, const Place& place, uint8_t* into)>;
    // Takes the samples it needs out of a decoded block (null when the
    // blocks are 0 bytes). Called from several threads at once, each for a
    // different block.
    using Use = std::function<void(const Place& place, const uint8_t* block)>;

    // Blocks of `blockBytes` each, of `planes` planes, `perBand` of them (all
    // planes together) making a band. Each band reads blocks of its own when
    // `shared` is false; when true (a strip larger than a band), neighbouring
    // bands read the same one, and they are read in turn. Blocks of 0 bytes
    // are decoded where the caller's decode wants them: lanes then hold only
    // their handles, and every read decodes its blocks.
    TiffBlocks(const TiffFile& tiff, qint64 blockBytes, int planes, int perBand, bool shared);
    ~TiffBlocks();
    TiffBlocks(TiffBlocks&&) noexcept;
    TiffBlocks& operator=(TiffBlocks&&) noexcept;

    // The lanes reading runs in: one, or as many as the cores and the blocks
    // of a band allow.
    int lanes() const { return lanes_; }

    // The bytes held between reads: a block for every lane (for every plane
    // when there is one lane), and the directory each extra handle reads.
    qint64 heldBytes() const;

    // Decodes every block of `places` and hands each to `use`; false as soon
    // as one does not decode (the blocks not yet begun are left alone).
    bool read(const std::vector<Place>& places, const Decode& decode, const Use& use);

    // From now on every reader runs in at most `lanes` lanes; 0 lifts the
    // limit (tests force one to compare with the decode in turn).
    static void limitLanes(int lanes);

private:
    struct Lane;
    bool readInTurn(const std::vector<Place>& places, const Decode& decode, const Use& use);
    bool readInLanes(const std::vector<Place>& places, const Decode& decode, const Use& use);
    void releaseStored(const std::vector<Place>& places) const;
    bool readWith(Lane& lane, const TiffFile& file, const Place& place, const Decode& decode, const Use& use);

    const TiffFile* tiff_;
    qint64 blockBytes_;
    int lanes_ = 1;
    qint64 handleBytes_ = 0;
    std::vector<std::unique_ptr<Lane>> kept_; // one lane: a block of each plane; several: a block and handle each
};
