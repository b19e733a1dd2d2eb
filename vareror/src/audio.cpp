#include "audio.h"

#include "whole_file.h"

#include <portaudio.h>
#include <sndfile.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vareror::lib {

// ---- gain ----

namespace {
std::atomic<uint32_t> g_gain{0xFFFFFFFFu};
}

uint32_t outputGain() { return g_gain.load(); }
void setOutputGain(uint32_t gain) { g_gain.store(gain); }
float monoGain()
{
    const uint32_t g = g_gain.load();
    return float((g & 0xFFFF) + (g >> 16)) / (2.0f * 65535.0f);
}

// ---- PortAudio ----

namespace {
std::mutex g_paMutex;
int g_paUsers = 0;

PaDeviceIndex findDevice(const std::string &name, bool output, std::string &found)
{
    const int count = Pa_GetDeviceCount();
    auto usable = [output](const PaDeviceInfo *info) {
        return info && (output ? info->maxOutputChannels : info->maxInputChannels) > 0;
    };
    if (name.empty() || name == "default") {
        const PaDeviceIndex d = output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
        if (d != paNoDevice && usable(Pa_GetDeviceInfo(d))) {
            found = Pa_GetDeviceInfo(d)->name;
            return d;
        }
        return paNoDevice;
    }
    // The exact name first, then a name that contains the given one (case ignored).
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (usable(info) && name == info->name) {
            found = info->name;
            return i;
        }
    }
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    const std::string want = lower(name);
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (usable(info) && lower(info->name).find(want) != std::string::npos) {
            found = info->name;
            return i;
        }
    }
    return paNoDevice;
}
} // namespace

namespace {
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}
void quietJack(const char *) {}

// PortAudio probes every sound system while it starts, and the sound libraries print each
// failed probe (missing PCM plugins, no JACK server) on stderr. The engine reports what
// matters in its own status text, so their messages are turned off, where the libraries
// are present at all.
void silenceSoundLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (void *alsa = dlopen("libasound.so.2", RTLD_LAZY)) {
        using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
        if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&quietAlsa);
    }
    if (void *jack = dlopen("libjack.so.0", RTLD_LAZY)) {
        using Handler = void (*)(const char *);
        for (const char *name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto set = reinterpret_cast<void (*)(Handler)>(dlsym(jack, name)))
                set(&quietJack);
    }
    setenv("JACK_NO_START_SERVER", "1", 0);
}
} // namespace

bool portAudioAcquire(std::string &error)
{
    std::lock_guard<std::mutex> lock(g_paMutex);
    if (g_paUsers == 0) {
        silenceSoundLibraries();
        const PaError e = Pa_Initialize();
        if (e != paNoError) {
            error = std::string("sound system unavailable: ") + Pa_GetErrorText(e);
            return false;
        }
    }
    ++g_paUsers;
    return true;
}

void portAudioRelease()
{
    std::lock_guard<std::mutex> lock(g_paMutex);
    if (g_paUsers > 0 && --g_paUsers == 0)
        Pa_Terminate();
}

std::vector<std::string> cardNames(bool output)
{
    std::vector<std::string> names;
    std::string error;
    if (!portAudioAcquire(error))
        return names;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (info && (output ? info->maxOutputChannels : info->maxInputChannels) > 0 && info->name)
            names.emplace_back(info->name);
    }
    portAudioRelease();
    return names;
}

namespace {
// Opens and starts a one-way float stream of up to two channels on the named card.
// Returns null with `error` set when the card is missing or refuses the stream.
PaStream *openCard(const std::string &name, bool output, int rate, PaStreamCallback *callback, void *user,
                   int &channels, std::string &deviceName, std::string &error)
{
    const PaDeviceIndex dev = findDevice(name, output, deviceName);
    if (dev == paNoDevice) {
        error = Pa_GetDeviceCount() <= 0 ? "no sound card found"
                                         : "sound card \"" + name + "\" not found";
        return nullptr;
    }
    const PaDeviceInfo *info = Pa_GetDeviceInfo(dev);
    channels = std::min(2, output ? info->maxOutputChannels : info->maxInputChannels);
    PaStreamParameters p{};
    p.device = dev;
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    // SSTV needs no quick answer from the card, but a gap in the sound shifts every line after
    // it: buffers of at least a fifth of a second ride out a busy machine's late wake-ups. The
    // PTT is let go only once the output's buffer has played out.
    p.suggestedLatency = std::max(0.2, output ? info->defaultHighOutputLatency : info->defaultHighInputLatency);
    PaStream *stream = nullptr;
    PaError e = Pa_OpenStream(&stream, output ? nullptr : &p, output ? &p : nullptr, rate,
                              paFramesPerBufferUnspecified, paClipOff, callback, user);
    if (e == paNoError)
        e = Pa_StartStream(stream);
    if (e != paNoError) {
        if (stream)
            Pa_CloseStream(stream);
        error = "cannot open sound card \"" + deviceName + "\" at " + std::to_string(rate) +
                " Hz: " + Pa_GetErrorText(e);
        return nullptr;
    }
    return stream;
}

void closeCard(void *stream, bool acquired)
{
    if (stream) {
        Pa_StopStream(static_cast<PaStream *>(stream));
        Pa_CloseStream(static_cast<PaStream *>(stream));
    }
    if (acquired)
        portAudioRelease();
}
} // namespace

// ---- CardOutput ----

CardOutput::CardOutput(const std::string &name, int rate) : rate_(rate), ring_(size_t(rate) * 4)
{
    if (!portAudioAcquire(error_))
        return;
    acquired_ = true;
    PaStream *stream = openCard(name, true, rate, &CardOutput::callback, this, channels_, deviceName_, error_);
    if (!stream)
        return;
    stream_ = stream;
    if (const PaStreamInfo *si = Pa_GetStreamInfo(stream))
        latency_ = si->outputLatency;
}

CardOutput::~CardOutput() { closeCard(stream_, acquired_); }

bool CardOutput::alive() const { return stream_ && Pa_IsStreamActive(static_cast<PaStream *>(stream_)) == 1; }

size_t CardOutput::wanted(double aheadSeconds) const
{
    const size_t target = std::min(ring_.capacity(), size_t(aheadSeconds * rate_));
    const size_t fill = ring_.fill();
    return fill >= target ? 0 : target - fill;
}

void CardOutput::write(const float *mono, size_t n) { ring_.push(mono, n); }

int CardOutput::callback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                         unsigned long, void *user)
{
    auto *self = static_cast<CardOutput *>(user);
    auto *out = static_cast<float *>(output);
    float mono[512];
    const uint32_t g = g_gain.load(std::memory_order_relaxed);
    const float gl = float(g & 0xFFFF) / 65535.0f, gr = float(g >> 16) / 65535.0f;
    const float gm = (gl + gr) * 0.5f;
    unsigned long done = 0;
    bool short_ = false;
    while (done < frames) {
        const size_t want = std::min<size_t>(512, frames - done);
        size_t got = self->ring_.pop(mono, want);
        if (got < want) {
            std::fill(mono + got, mono + want, 0.0f);
            short_ = got > 0 || short_;
        }
        for (size_t i = 0; i < want; ++i) {
            if (self->channels_ == 2) {
                out[2 * (done + i)] = mono[i] * gl;
                out[2 * (done + i) + 1] = mono[i] * gr;
            } else {
                out[done + i] = mono[i] * gm;
            }
        }
        done += want;
    }
    if (short_)
        self->underruns_.fetch_add(1, std::memory_order_relaxed);
    return paContinue;
}

// ---- CardInput ----

CardInput::CardInput(const std::string &name, int rate) : ring_(size_t(rate) * 8)
{
    if (!portAudioAcquire(error_))
        return;
    acquired_ = true;
    stream_ = openCard(name, false, rate, &CardInput::callback, this, channels_, deviceName_, error_);
}

CardInput::~CardInput() { closeCard(stream_, acquired_); }

bool CardInput::alive() const { return stream_ && Pa_IsStreamActive(static_cast<PaStream *>(stream_)) == 1; }

int CardInput::callback(const void *input, void *, unsigned long frames, const PaStreamCallbackTimeInfo *,
                        unsigned long, void *user)
{
    auto *self = static_cast<CardInput *>(user);
    if (!input)
        return paContinue;
    const auto *in = static_cast<const float *>(input);
    float mono[512];
    unsigned long done = 0;
    while (done < frames) {
        const size_t n = std::min<size_t>(512, frames - done);
        for (size_t i = 0; i < n; ++i)
            mono[i] = self->channels_ == 2 ? 0.5f * (in[2 * (done + i)] + in[2 * (done + i) + 1])
                                           : in[done + i];
        if (self->ring_.push(mono, n) < n)
            self->overruns_.fetch_add(1, std::memory_order_relaxed);
        done += n;
    }
    return paContinue;
}

size_t CardInput::read(std::vector<float> &out)
{
    // what is in the ring, with silence where samples found no room
    const size_t old = out.size();
    float piece[4096];
    while (const size_t got = ring_.pop(piece, 4096))
        out.insert(out.end(), piece, piece + got);
    return out.size() - old;
}

// ---- WAV files ----

namespace {

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file a recording at `path` writes: the one a link names (a link to nothing is refused
// before), else `path` itself.
std::string recordedFile(const std::string &path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// Renames `from` to `to` only when nothing is at `to`; errno EEXIST when something is.
bool renameNoReplace(const std::string &from, const std::string &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: a second name made (which fails on a name taken),
    // then the first removed; one without hard links, checked before the rename.
    if (::link(from.c_str(), to.c_str()) == 0)
        return ::unlink(from.c_str()) == 0 || errno == ENOENT;
    if (errno == EEXIST)
        return false;
    struct stat st{};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Keeps the file at `path` aside as "<stem>.<n><extension>", n one above the highest number
// that name has in its folder. Returns the name it now has; "" with `error` set when it could
// not be moved.
std::string keepAside(const std::string &path, std::string &error)
{
    const std::string folder = folderOf(path);
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    unsigned long highest = 0;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() <= stem.size() + 1 + extension.size() || n.compare(0, stem.size() + 1, stem + ".") != 0 ||
                n.compare(n.size() - extension.size(), extension.size(), extension) != 0)
                continue;
            const std::string digits = n.substr(stem.size() + 1, n.size() - stem.size() - 1 - extension.size());
            if (digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                highest = std::max(highest, std::stoul(digits));
        }
        ::closedir(d);
    }
    const std::string base = (folder == "/" ? std::string() : folder) + "/" + stem + ".";
    for (unsigned long n = highest + 1; n < highest + 1000; ++n) {
        const std::string kept = base + std::to_string(n) + extension;
        if (renameNoReplace(path, kept))
            return kept;
        if (errno != EEXIST)
            break;
    }
    error = "what was there could not be kept aside (" + std::string(std::strerror(errno)) + "), and is left as it is";
    return {};
}

} // namespace

std::string WavWriter::refusal(const std::string &path)
{
    // The one writer's rules, though a recording is written in place as it goes: a file of
    // its own only (its header is kept current, which takes a file that seeks, and a FIFO
    // would hold the engine until something read from it), none the operator made read-only
    // (the name is theirs), none made through a link to nothing (it could be anywhere); and
    // a folder it may make files in, where what it finds is kept aside.
    std::string why = vareror::files::whyNotToWrite(path);
    if (why.empty()) {
        const std::string folder = folderOf(recordedFile(path));
        struct stat st{};
        if (::stat(folder.c_str(), &st) != 0)
            why = "its folder " + folder + ": " + std::strerror(errno);
        else if (!S_ISDIR(st.st_mode))
            why = "its folder " + folder + " is not a folder";
        else if (::access(folder.c_str(), W_OK | X_OK) != 0)
            why = "its folder " + folder + ": " + std::strerror(errno);
    }
    return why.empty() ? std::string() : "cannot write \"" + path + "\": " + why;
}

WavWriter::WavWriter(const std::string &path, int rate)
{
    error_ = refusal(path);
    if (!error_.empty())
        return;
    path_ = recordedFile(path);
    // Made new, never opened over what is there: that is kept aside first.
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
        std::string why;
        keptAs_ = keepAside(path_, why);
        if (keptAs_.empty()) {
            error_ = "cannot write \"" + path + "\": " + why;
            return;
        }
    }
    if (fd < 0) {
        error_ = "cannot write \"" + path + "\": " + std::strerror(errno);
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
        device_ = uint64_t(st.st_dev);
        inode_ = uint64_t(st.st_ino);
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!f) {
        error_ = "cannot write \"" + path + "\": " + core::soundLibraryError();
        ::close(fd);
        return;
    }
    // Keep the header current, so the file is complete after every transmission.
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = f;
}

WavWriter::~WavWriter()
{
    if (file_)
        sf_close(static_cast<SNDFILE *>(file_));
}

void WavWriter::write(const float *mono, size_t n)
{
    if (!file_ || failed_ || n == 0)
        return;
    auto *f = static_cast<SNDFILE *>(file_);
    const sf_count_t done = sf_writef_float(f, mono, sf_count_t(n));
    frames_ += uint64_t(std::max<sf_count_t>(done, 0));
    if (done != sf_count_t(n)) {
        // A full disk or a failing one: the recording holds what was written before.
        failed_ = true;
        error_ = "cannot write \"" + path_ + "\": " + sf_strerror(f);
    }
}

void WavWriter::sync()
{
    if (file_)
        sf_write_sync(static_cast<SNDFILE *>(file_));
}

WavReader::WavReader(const std::string &path) : file_(std::make_unique<core::SoundFile>(path))
{
    std::string why;
    if (!file_->receivable(&why)) {
        error_ = "\"" + path + "\" is refused: " + why;
        file_.reset();
    }
}

WavReader::~WavReader() = default;

void WavReader::read(float *out, size_t n)
{
    size_t got = 0;
    if (file_ && !atEnd_) {
        got = size_t(file_->readMono(out, int64_t(n)));
        if (got < n)
            atEnd_ = true;
    }
    std::fill(out + got, out + n, 0.0f);
}

} // namespace vareror::lib
