#pragma once

#include <QtGlobal>

#include <array>
#include <atomic>

// The work one decode may do, charged as it is done rather than estimated
// from what a file declares: a small file can name one stream many times,
// repeat a scan, or ask a library for a canvas far larger than its picture.
// Each kind of work is bounded in proportion to the picture the decode
// shows (its stored pixels), with a floor for small pictures; a decode whose
// charges pass any bound is refused as unreadable. A decode opens one
// budget on its thread (see Scope); the threads working for it open the
// same one on theirs, so charges from every thread meet in one place.
class DecodeWork {
public:
    enum class Kind {
        inflatedBytes,  // bytes a decompressor (deflate, LZW, ...) produced
        scanBlocks,     // 8×8 coefficient blocks of one component a JPEG scan passed over
        codedPixels,    // pixels a codec decoded, padding and planes included
        allocatedBytes, // bytes a library asked for, counted as asked, not as held
    };
    static constexpr int kindCount = 4;

    // What each kind may reach for a picture of `pixels` stored pixels.
    struct Bounds {
        std::array<qint64, kindCount> limit;
        static Bounds forPicture(qint64 pixels);
        qint64 operator[](Kind kind) const { return limit[size_t(kind)]; }
    };

    // What a decode spent, and whether it went past a bound.
    struct Tally {
        std::array<qint64, kindCount> spent{};
        bool exceeded = false;
        qint64 operator[](Kind kind) const { return spent[size_t(kind)]; }
    };

    explicit DecodeWork(qint64 pixels);
    explicit DecodeWork(const Bounds& bounds);
    DecodeWork(const DecodeWork&) = delete;
    DecodeWork& operator=(const DecodeWork&) = delete;

    // Charges `amount` of `kind`. False once this charge or an earlier one
    // of any kind passed its bound: the caller stops and the decode fails.
    // Safe from several threads at once.
    bool charge(Kind kind, qint64 amount);

    bool exceeded() const { return exceeded_.load(std::memory_order_relaxed); }
    qint64 spent(Kind kind) const { return spent_[size_t(kind)].load(std::memory_order_relaxed); }
    qint64 bound(Kind kind) const { return bounds_[kind]; }
    Tally tally() const;

    // The budget open on the calling thread; null when none is.
    static DecodeWork* current();

    // Charges the budget open on the calling thread; true when none is open
    // (a reader called outside a decode, as the tests of its parts do).
    static bool chargeCurrent(Kind kind, qint64 amount);

    // What the budget closed last on the calling thread spent: for the
    // tests and the bench, which count work instead of timing it.
    static Tally lastOnThisThread();

    // Opens `work` on the calling thread until destroyed (null opens none,
    // hiding an outer one); scopes nest. The outermost scope of a budget
    // records its tally for `lastOnThisThread` when it closes.
    class Scope {
    public:
        explicit Scope(DecodeWork* work);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DecodeWork* work_;
        DecodeWork* outer_;
    };

private:
    Bounds bounds_;
    std::array<std::atomic<qint64>, kindCount> spent_{};
    std::atomic<bool> exceeded_{false};
};
