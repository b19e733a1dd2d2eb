/*
 * Implements the receiver's shared helpers: a whole decimation factor for the working rate, a
 * least-squares carrier fit beside a sync pulse's tone, phase wrapping, removal of the picture's
 * steady amplitude, and page pre-faulting; none keeps state.
 */
#include "signal.h"

#include "dsp_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <sys/mman.h>
#include <unistd.h>

namespace vareror::core::rx {

WorkingRate::WorkingRate(double inputRate) : input(inputRate)
{
    if (!dsp::positive(inputRate)) dsp::refuse("rx::WorkingRate", "an input rate of %g Hz; it must be above 0", inputRate);
    // The decimation is the whole number of 11025 Hz steps in the input rate, so 48000 Hz gives 4
    // and a working rate of 12000 Hz.
    decimation = std::max(1, int(std::floor(input / 11025.0 + 1e-9)));
    if (input / decimation < 8000) decimation = std::max(1, decimation - 1);
    hz = input / decimation;
    perMs = hz / 1000.0;
}

std::optional<std::complex<double>> pulseCarrier(const SignalView &s, bool broad, int64_t a, int64_t b, double w0, double w1)
{
    if (b - a < 8 || !s.has(a, b)) return std::nullopt;
    std::complex<double> y0 = 0, y1 = 0, g = 0;
    for (int64_t i = a; i < b; ++i) {
        const std::complex<double> z(broad ? s.zbAt(i) : s.zAt(i));
        const std::complex<double> e0 = std::polar(1.0, -w0 * double(i)), e1 = std::polar(1.0, -w1 * double(i));
        y0 += z * e0;
        y1 += z * e1;
        g += e0 * std::conj(e1);
    }
    const double n = double(b - a);
    // When g is near n, the two tones barely differ over the pulse, and the two-by-two solve below
    // would blow up.
    if (std::abs(g) > 0.8 * n) return std::nullopt;
    // n T + g B = y0, conj(g) T + n B = y1
    return (n * y1 - std::conj(g) * y0) / (n * n - std::norm(g));
}

double wrapPi(double a)
{
    constexpr double pi = std::numbers::pi;
    while (a > pi) a -= 2 * pi;
    while (a < -pi) a += 2 * pi;
    return a;
}

void takeOutPictureTone(std::vector<cfloat> &z)
{
    double mean = 0;
    for (const cfloat &v : z) mean += std::abs(v);
    mean /= std::max<size_t>(1, z.size());
    for (cfloat &v : z) {
        const double size = std::abs(v);
        // A sample at the mean amplitude becomes zero; one at 1.1 times the mean keeps 2(1 -
        // 1/1.1), about 0.18, of itself.
        v = size > 0 ? cfloat(2 * (1 - mean / size)) * v : 0;
    }
}

void makePresent(void *p, size_t bytes)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) / page * page;
    // Only whole pages inside the range are touched: with 4096-byte pages, p at 100 and 10000
    // bytes covers just the page at 4096.
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) / page * page;
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
}

} // namespace vareror::core::rx
