#pragma once
// The engine's sound devices: a sound card through PortAudio, a WAV file (libsndfile), and
// nothing. (The loopback lives in the engine itself: what is sent is handed to the receiver.)
// A sound card runs on its own clock; its callbacks touch nothing but lock-free rings, which
// the engine services from mmsDoJob on the program's thread.

#include "sample_ring.h"
#include "sound_file.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PaStreamCallbackTimeInfo;

namespace vareror::lib {

using core::SampleRing;

// Process-wide output gain (left low, right high 16 bits).
uint32_t outputGain();
void setOutputGain(uint32_t gain);
// Gain for a one-channel output: the mean of both channels, 0..1.
float monoGain();

// PortAudio, started on first use and ended by the last user.
bool portAudioAcquire(std::string &error);
void portAudioRelease();

class CardOutput {
public:
    // Opens the named device ("default" for the system's default) at `rate`; check ok().
    CardOutput(const std::string &name, int rate);
    ~CardOutput();
    bool ok() const { return stream_ != nullptr; }
    // False once the stream has stopped by itself (its device or sound server went away).
    bool alive() const;
    const std::string &error() const { return error_; }
    const std::string &deviceName() const { return deviceName_; }
    // Samples to write now to keep the card about `aheadSeconds` ahead.
    size_t wanted(double aheadSeconds) const;
    void write(const float *mono, size_t n);  // pre-gain; the gain applies as they play
    bool drained() const { return ring_.fill() == 0; }
    uint64_t played() const { return ring_.consumed(); }
    uint64_t written() const { return ring_.produced(); }
    void drop() { ring_.dropQueued(); }
    double latencySeconds() const { return latency_; }
    uint64_t underruns() const { return underruns_.load(); }

private:
    static int callback(const void *, void *, unsigned long, const PaStreamCallbackTimeInfo *,
                        unsigned long, void *);
    void *stream_ = nullptr;
    bool acquired_ = false;
    int channels_ = 1, rate_ = 11025;
    double latency_ = 0;
    SampleRing ring_;
    std::atomic<uint64_t> underruns_{0};
    std::string error_, deviceName_;
};

// A sound card's input. Its ring holds 8 s; the receiver's thread empties it every few
// milliseconds. Beyond 8 s (a receiver thread held up that long) the newest samples are lost
// and counted, and read() gives silence of their length in their place, so a picture coming
// in keeps its timing and loses only the lines of that stretch.
class CardInput {
public:
    CardInput(const std::string &name, int rate);
    ~CardInput();
    bool ok() const { return stream_ != nullptr; }
    bool alive() const;
    const std::string &error() const { return error_; }
    const std::string &deviceName() const { return deviceName_; }
    size_t read(std::vector<float> &out);  // appends everything captured since the last read
    uint64_t overruns() const { return overruns_.load(); }
    uint64_t lostSamples() const { return ring_.lost(); }

private:
    static int callback(const void *, void *, unsigned long, const PaStreamCallbackTimeInfo *,
                        unsigned long, void *);
    void *stream_ = nullptr;
    bool acquired_ = false;
    int channels_ = 1;
    SampleRing ring_;
    std::atomic<uint64_t> overruns_{0};
    std::string error_, deviceName_;
};

// One transmission recorded into a 16-bit mono WAV file, written as the samples come.
// Nothing at the name is ever written over: a file there (the transmission before, or any
// file of the operator's) is first kept aside under the next free number, "rec.wav" as
// "rec.1.wav", "rec.2.wav", one above the highest number there. A link to a file records
// into the file it names, which is kept aside in its own folder; the link stays.
class WavWriter {
public:
    // Why nothing can be recorded at `path` ("cannot write "path": the file is read-only"),
    // "" when it can; it looks without touching anything.
    static std::string refusal(const std::string &path);
    WavWriter(const std::string &path, int rate);
    ~WavWriter();
    bool ok() const { return file_ != nullptr; }
    // Why it did not open, or why a write failed (then it writes no more).
    const std::string &error() const { return error_; }
    bool failed() const { return failed_; }
    // Where the file found at the name was kept, "" when there was none.
    const std::string &keptAs() const { return keptAs_; }
    // The file written (a link followed), with its device and inode.
    const std::string &path() const { return path_; }
    uint64_t device() const { return device_; }
    uint64_t inode() const { return inode_; }
    void write(const float *mono, size_t n);  // samples already carry the gain
    void sync();
    uint64_t frames() const { return frames_; }

private:
    void *file_ = nullptr;
    uint64_t frames_ = 0, device_ = 0, inode_ = 0;
    bool failed_ = false;
    std::string error_, keptAs_, path_;
};

// A WAV (or any other sound) file read as mono; silence after its end.
class WavReader {
public:
    explicit WavReader(const std::string &path);
    ~WavReader();
    bool ok() const { return file_ != nullptr; }
    const std::string &error() const { return error_; }
    int rate() const { return file_ ? file_->rate() : 0; }
    bool atEnd() const { return atEnd_; }
    // Gives silence from now on, as at its end (a file already played whole).
    void skipToEnd() { atEnd_ = true; }
    void read(float *out, size_t n);

private:
    std::unique_ptr<core::SoundFile> file_;
    bool atEnd_ = false;
    std::string error_;
};

// Names of the sound cards present (for the option dialog), "" entries excluded.
std::vector<std::string> cardNames(bool output);

} // namespace vareror::lib
