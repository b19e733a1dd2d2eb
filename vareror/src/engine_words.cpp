// The control words and the bitmaps the program sets in the engine instance.

#include "engine_parts.h"

#include <algorithm>

namespace vareror::lib {

// A word of -1 only reads the word in force. Any other value that differs replaces it, reapplies
// the receive options and saves the settings, so setting the same word again writes nothing. The
// value returned is the word in force afterwards.
int32_t Engine::setRxWord(int32_t word)
{
    if (word != -1 && word != s_.rxWord) {
        s_.rxWord = word;
        applyRxOptions();
        saveSettings();
    }
    return s_.rxWord;
}

int32_t Engine::setTxWord(int32_t word)
{
    if (word != -1 && word != s_.txWord) {
        s_.txWord = word;
        saveSettings();
    }
    return s_.txWord;
}

// Only 0, 1 and 2 are taken. Any other value, such as -1, leaves the LMS mode as it is and just
// reports it.
int32_t Engine::setLms(int32_t mode)
{
    if (mode >= 0 && mode <= 2 && mode != s_.lms) {
        s_.lms = mode;
        applyRxOptions();
        saveSettings();
    }
    return s_.lms;
}

int32_t Engine::setTuneWord(int32_t word)
{
    if (word != -1 && word != s_.tuneWord) {
        s_.tuneWord = word;
        saveSettings();
    }
    return s_.tuneWord;
}

// A negative value only reads. Others are capped at half the input rate: at 8000 Hz, 3000 stays
// 3000 and 6000 becomes 4000.
int32_t Engine::setNotch(int32_t hz)
{
    if (hz >= 0) {
        notchHz_ = std::min<int32_t>(hz, inRate_ / 2);
        rx_->setNotch(notchHz_);
    }
    return notchHz_;
}

// Rejects a negative low edge or an empty or inverted range, leaving the old range in place.
bool Engine::setSpecRange(int lowHz, int highHz)
{
    if (lowHz < 0 || highHz <= lowHz)
        return false;
    specLow_ = lowHz;
    specHigh_ = highHz;
    return true;
}

void Engine::setFskIdText(const std::string &latin1)
{
    if (latin1 == fskIdLatin1_)
        return;
    fskIdLatin1_ = latin1;
    saveSettings();
}

void Engine::setBitmaps(int rxDib, int txDib)
{
    rxDib_ = rxDib;
    txDib_ = txDib;
}

void Engine::setTuneBitmaps(int specA, int specB, int tune)
{
    specA_ = specA;
    specB_ = specB;
    tuneDib_ = tune;
}

} // namespace vareror::lib
