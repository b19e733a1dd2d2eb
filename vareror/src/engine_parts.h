#pragma once
// What the engine instance's files share (engine.cpp and engine_*.cpp, one a job of the
// instance): the clock, the sound card's source for the receiver, and a few small rules.

#include "engine.h"
#include "vareror.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vareror::lib {

using Clock = std::chrono::steady_clock;

// The receiver reads a sound card's input by itself, on its own thread; the count of what
// it read tells the job that the card still delivers.
class CardSource : public core::SampleSource {
public:
    explicit CardSource(CardInput &card) : card_(card) {}
    void read(std::vector<float> &appendTo) override { read_ += card_.read(appendTo); }
    uint64_t samplesRead() const { return read_.load(); }

private:
    CardInput &card_;
    std::atomic<uint64_t> read_{0};
};

// A sound card is kept this far ahead of what it plays.
constexpr double kCardAheadSeconds = 1.0;
// A real-time job never makes up for more than this (a stalled program loses the time).
constexpr int64_t kMaxRealSliceNs = 1000000000;
constexpr size_t kPttLogSize = 32;
// A card that has played nothing of what it holds for this long has stopped.
constexpr auto kCardStall = std::chrono::seconds(3);

inline std::string toStd(const QString &s) { return s.toStdString(); }

inline bool isWav(const QString &device) { return device.startsWith("wav:"); }

} // namespace vareror::lib
