#include "modes.h"

#include <algorithm>
#include <cmath>

namespace vareror::core {

namespace {

// Builds one layout by appending segments back to back from a given offset.
struct LayoutBuilder {
    std::vector<Segment> segs;
    double t;
    explicit LayoutBuilder(double start = 0) : t(start) {}
    LayoutBuilder &tone(double ms, double hz)
    {
        segs.push_back({t, ms, SegmentKind::Tone, hz, Channel::None, 0, 0});
        t += ms;
        return *this;
    }
    LayoutBuilder &scan(double ms, Channel c, int samples, int line = 0)
    {
        segs.push_back({t, ms, SegmentKind::Scan, 0, c, line, samples});
        t += ms;
        return *this;
    }
    LayoutBuilder &hold(double ms)
    {
        segs.push_back({t, ms, SegmentKind::Hold, 0, Channel::None, 0, 0});
        t += ms;
        return *this;
    }
};

ModeInfo base(int number, const char *name, int w, int h, uint32_t vis, int visBits)
{
    ModeInfo m;
    m.number = number;
    m.name = name;
    m.width = m.exposedWidth = w;
    m.height = m.exposedHeight = h;
    m.visCode = vis;
    m.visBits = visBits;
    return m;
}

void finish(ModeInfo &m, double syncHz, double syncMs, int periods, int linesPerPeriod,
            ColourEncoding colour, std::vector<std::vector<Segment>> layouts)
{
    m.syncHz = syncHz;
    m.syncMs = syncMs;
    m.periods = periods;
    m.linesPerPeriod = linesPerPeriod;
    m.colour = colour;
    m.layouts = std::move(layouts);
    const auto &l = m.layouts.front();
    m.leadMs = l.front().startMs < 0 ? -l.front().startMs : 0.0;
    m.periodMs = l.back().startMs + l.back().lengthMs - l.front().startMs;
    m.header = visTones(m.visCode, m.visBits);
}

// Robot 24 / Robot 72: Y, separator 1500 + porch 1900, Cr, separator 2300 + porch 1900, Cb.
std::vector<Segment> robotYcc(double sync, double porch, double y, double sep, double porch2,
                              double c, int w)
{
    LayoutBuilder b;
    b.tone(sync, 1200).tone(porch, 1500).scan(y, Channel::Y, w)
        .tone(sep, 1500).tone(porch2, 1900).scan(c, Channel::Cr, w / 2)
        .tone(sep, 2300).tone(porch2, 1900).scan(c, Channel::Cb, w / 2);
    return b.segs;
}

ModeInfo robot24()
{
    // The 200 ms line (300 lines a minute) is firm; its split is not. We send the split that
    // the receivers in use expect (sync 6, porch 2, Y 92, separator+porch 4, chroma 46), not
    // the older published 9/3/88/6/44 split, which some senders still use: a receiver tells
    // the two apart by the length of the sync pulse.
    ModeInfo m = base(0, "Robot 24", 160, 120, 0x84, 8);
    m.exposedWidth = 320;
    m.exposedHeight = 240;
    finish(m, 1200, 6.0, 120, 1, ColourEncoding::Ycc422,
           {robotYcc(6.0, 2.0, 92.0, 2.7, 1.3, 46.0, 160)});
    m.altLayout = robotYcc(9.0, 3.0, 88.0, 4.5, 1.5, 44.0, 160);
    m.altLayoutSyncMs = 9.0;
    m.uncertain = true;
    return m;
}

ModeInfo bw(int number, const char *name, uint32_t vis, double scan)
{
    ModeInfo m = base(number, name, 160, 120, vis, 8);
    m.exposedWidth = 320;
    m.exposedHeight = 240;
    LayoutBuilder b;
    b.tone(7.0, 1200).scan(scan, Channel::Grey, 160);
    finish(m, 1200, 7.0, 120, 1, ColourEncoding::Grey, {b.segs});
    return m;
}

// Robot 36 and 72: the published timings, firm.
ModeInfo robot36()
{
    ModeInfo m = base(3, "Robot 36", 320, 240, 0x88, 8);
    LayoutBuilder even, odd;
    even.tone(9.0, 1200).tone(3.0, 1500).scan(88.0, Channel::Y, 320)
        .tone(4.5, 1500).tone(1.5, 1900).scan(44.0, Channel::Cr, 160);
    odd.tone(9.0, 1200).tone(3.0, 1500).scan(88.0, Channel::Y, 320)
        .tone(4.5, 2300).tone(1.5, 1900).scan(44.0, Channel::Cb, 160);
    finish(m, 1200, 9.0, 240, 1, ColourEncoding::YccAlternating, {even.segs, odd.segs});
    return m;
}

ModeInfo robot72()
{
    ModeInfo m = base(4, "Robot 72", 320, 240, 0x0C, 8);
    // Second porch at 1900 Hz like the first, as encoders in use send it.
    finish(m, 1200, 9.0, 240, 1, ColourEncoding::Ycc422,
           {robotYcc(9.0, 3.0, 138.0, 4.5, 1.5, 69.0, 320)});
    return m;
}

ModeInfo avt90()
{
    // Three 125 ms scans a line, no sync (firm). The 32-word header is described from a
    // published account and a measured recording; senders are reported to count its words
    // either way, so a receiver takes the direction from two successive words.
    ModeInfo m = base(5, "AVT 90", 320, 240, 0x44, 8);
    LayoutBuilder b;
    b.scan(125.0, Channel::R, 320).scan(125.0, Channel::G, 320).scan(125.0, Channel::B, 320);
    finish(m, 0, 0, 240, 1, ColourEncoding::Rgb, {b.segs});
    m.startFromHeader = true;
    for (int c = 0; c < kAvtWords; ++c) {
        const uint16_t w = avtWord(c);
        m.header.push_back({kAvtBitMs, kAvtMarkerHz});
        for (int bit = 15; bit >= 0; --bit)
            m.header.push_back({kAvtBitMs, (w >> bit) & 1 ? kAvtOneHz : kAvtZeroHz});
    }
    return m;
}

// Scottie: the published timings, firm. Some senders keep the line but cut each colour
// scan 1.5 ms short, sending black for the rest.
ModeInfo scottie(int number, const char *name, uint32_t vis, double t)
{
    ModeInfo m = base(number, name, 320, 256, vis, 8);
    // Green and blue of line n precede its sync; red follows it.
    LayoutBuilder b(-(3.0 + 2 * t));
    b.tone(1.5, 1500).scan(t, Channel::G, 320).tone(1.5, 1500).scan(t, Channel::B, 320)
        .tone(9.0, 1200).tone(1.5, 1500).scan(t, Channel::R, 320);
    finish(m, 1200, 9.0, 256, 1, ColourEncoding::Rgb, {b.segs});
    m.header.push_back({9.0, 1200}); // the starting sync, once
    m.omittableStartMs = 9.0;
    m.shortenedScanMs = 1.5;
    return m;
}

// Martin: the published timings, firm.
ModeInfo martin(int number, const char *name, uint32_t vis, double t)
{
    ModeInfo m = base(number, name, 320, 256, vis, 8);
    LayoutBuilder b;
    b.tone(4.862, 1200).tone(0.572, 1500).scan(t, Channel::G, 320).tone(0.572, 1500)
        .scan(t, Channel::B, 320).tone(0.572, 1500).scan(t, Channel::R, 320).tone(0.572, 1500);
    finish(m, 1200, 4.862, 256, 1, ColourEncoding::Rgb, {b.segs});
    return m;
}

ModeInfo sc2(int number, const char *name, uint32_t vis, double line, bool uncertain)
{
    // SC2-180 is published and firm; so are the line periods of SC2-120 and SC2-60 (126.175
    // and 249.6 lines a minute). How their lines are divided is not: they are split into
    // equal thirds after the SC2-180 sync and porch, which is what current receivers expect
    // (the 2:4:2 description leaves time unaccounted).
    ModeInfo m = base(number, name, 320, 256, vis, 8);
    const double t = (line - 6.0225) / 3.0;
    LayoutBuilder b;
    b.tone(5.5225, 1200).tone(0.5, 1500).scan(t, Channel::R, 320).scan(t, Channel::G, 320)
        .scan(t, Channel::B, 320);
    finish(m, 1200, 5.5225, 256, 1, ColourEncoding::Rgb, {b.segs});
    m.uncertain = uncertain;
    return m;
}

// PD: the published timings, firm.
ModeInfo pd(int number, const char *name, int w, int h, uint32_t vis, double t)
{
    ModeInfo m = base(number, name, w, h, vis, 8);
    LayoutBuilder b;
    b.tone(20.0, 1200).tone(2.08, 1500).scan(t, Channel::Y, w, 0).scan(t, Channel::Cr, w, 0)
        .scan(t, Channel::Cb, w, 0).scan(t, Channel::Y, w, 1);
    finish(m, 1200, 20.0, h / 2, 2, ColourEncoding::YccTwoLine, {b.segs});
    return m;
}

// P3, P5, P7: every segment a whole number of the mode's time unit, as published; firm.
ModeInfo pasokon(int number, const char *name, uint32_t vis, double unitsPerSecond)
{
    ModeInfo m = base(number, name, 640, 496, vis, 8);
    const double u = 1000.0 / unitsPerSecond;
    LayoutBuilder b;
    b.tone(25 * u, 1200).tone(5 * u, 1500).scan(640 * u, Channel::R, 640).tone(5 * u, 1500)
        .scan(640 * u, Channel::G, 640).tone(5 * u, 1500).scan(640 * u, Channel::B, 640)
        .tone(5 * u, 1500);
    finish(m, 1200, 25 * u, 496, 1, ColourEncoding::Rgb, {b.segs});
    return m;
}

// MR and ML: Y, Cr, Cb on every line, each followed by a 0.1 ms hold of its last frequency.
// The published timings, firm.
ModeInfo mrml(int number, const char *name, int w, int h, uint32_t vis, double t)
{
    ModeInfo m = base(number, name, w, h, vis, 16);
    LayoutBuilder b;
    b.tone(9.0, 1200).tone(1.0, 1500).scan(t, Channel::Y, w).hold(0.1)
        .scan(t / 2, Channel::Cr, w / 2).hold(0.1).scan(t / 2, Channel::Cb, w / 2).hold(0.1);
    finish(m, 1200, 9.0, h, 1, ColourEncoding::Ycc422, {b.segs});
    return m;
}

// MP: the published timings, firm.
ModeInfo mp(int number, const char *name, uint32_t vis, double t)
{
    ModeInfo m = base(number, name, 320, 256, vis, 16);
    LayoutBuilder b;
    b.tone(9.0, 1200).tone(1.0, 1500).scan(t, Channel::Y, 320, 0).scan(t, Channel::Cr, 320, 0)
        .scan(t, Channel::Cb, 320, 0).scan(t, Channel::Y, 320, 1);
    finish(m, 1200, 9.0, 128, 2, ColourEncoding::YccTwoLine, {b.segs});
    return m;
}

// The narrow modes rest on one published description, one implementation and one measured
// recording. The 2044 Hz porch of MP-N is inferred from that implementation.
ModeInfo mpNarrow(int number, const char *name, int nvis, double t)
{
    ModeInfo m = base(number, name, 320, 256, narrowVisCode(nvis), 24);
    LayoutBuilder b;
    b.tone(9.0, kNarrowSyncHz).tone(1.0, kNarrowBlackHz).scan(t, Channel::Y, 320, 0)
        .scan(t, Channel::Cr, 320, 0).scan(t, Channel::Cb, 320, 0).scan(t, Channel::Y, 320, 1);
    finish(m, kNarrowSyncHz, 9.0, 128, 2, ColourEncoding::YccTwoLine, {b.segs});
    m.narrow = true;
    return m;
}

ModeInfo mcNarrow(int number, const char *name, int nvis, double t)
{
    ModeInfo m = base(number, name, 320, 256, narrowVisCode(nvis), 24);
    LayoutBuilder b;
    b.tone(8.0, kNarrowSyncHz).tone(0.5, kNarrowBlackHz).scan(t, Channel::R, 320)
        .scan(t, Channel::G, 320).scan(t, Channel::B, 320);
    finish(m, kNarrowSyncHz, 8.0, 256, 1, ColourEncoding::Rgb, {b.segs});
    m.narrow = true;
    return m;
}

// Where each row's timings come from:
// - "2000 proposal": the timing tables JL Barber (N7CXI) collected and presented at the
//   Dayton SSTV forum in May 2000, which gathered what
//   each family's designers had published (Robot from the 1980s, Martin and Scottie from
//   the late 1980s, Wraase SC2 and Pasokon in the 1990s, PD in 2000);
// - "designer's table": the MR, MP and ML families and the narrow modes, from their
//   designer's own published tables of the 2000s (one description for the narrow modes);
// - "measured": what senders in use send, where it departs from the published table.
// Firm rows match their source and receivers in use; uncertain rows say why where they
// are built.
std::vector<ModeInfo> buildTable()
{
    std::vector<ModeInfo> t;
    t.push_back(robot24()); // 2000 proposal (line period); split measured, see robot24().
    // B/W 8: a 66.9 ms line, what most decoders use (900 lines a minute would be 66.667 ms),
    // and a 7 ms sync (6 and 10 ms are also reported): uncertain, so the receiver measures
    // the line period from the syncs whatever the slant setting, within a narrower range.
    t.push_back(bw(1, "B/W 8", 0x82, 59.9)); // 2000 proposal (line rate); line and sync measured
    t.back().uncertain = true;
    t.back().periodAlwaysFitted = true;
    t.back().periodRange = 0.015;
    // B/W 12: a 100 ms line, firm. Sent with odd parity on purpose, as receivers in use
    // expect it; taken with either.
    t.push_back(bw(2, "B/W 12", 0x86, 93.0)); // 2000 proposal, firm
    t.back().visEitherParity = true;
    t.push_back(robot36()); // 2000 proposal, firm
    t.push_back(robot72()); // 2000 proposal; second porch measured
    t.push_back(avt90()); // 2000 proposal (scans); header measured
    t.push_back(scottie(6, "Scottie 1", 0x3C, 138.240)); // 2000 proposal, firm
    t.push_back(scottie(7, "Scottie 2", 0xB8, 88.064)); // 2000 proposal, firm
    t.push_back(scottie(8, "Scottie DX", 0xCC, 345.600)); // 2000 proposal, firm
    t.push_back(martin(9, "Martin 1", 0xAC, 146.432)); // 2000 proposal, firm
    t.push_back(martin(10, "Martin 2", 0x28, 73.216)); // 2000 proposal, firm
    t.push_back(sc2(11, "SC2-180", 0xB7, 711.0225, false)); // 2000 proposal, firm
    t.push_back(sc2(12, "SC2-120", 0x3F, 475.530, true)); // 2000 proposal (line); split measured
    t.push_back(sc2(13, "SC2-60", 0xBB, 60000.0 / 249.6, true)); // 2000 proposal (line); split measured
    t.push_back(pd(14, "PD50", 320, 256, 0xDD, 91.520)); // 2000 proposal, firm
    t.push_back(pd(15, "PD90", 320, 256, 0x63, 170.240)); // 2000 proposal, firm
    t.push_back(pd(16, "PD120", 640, 496, 0x5F, 121.600)); // 2000 proposal, firm
    t.push_back(pd(17, "PD160", 512, 400, 0xE2, 195.584)); // 2000 proposal, firm
    t.push_back(pd(18, "PD180", 640, 496, 0x60, 183.040)); // 2000 proposal, firm
    t.push_back(pd(19, "PD240", 640, 496, 0xE1, 244.480)); // 2000 proposal, firm
    t.push_back(pd(20, "PD290", 800, 616, 0xDE, 228.800)); // 2000 proposal, firm
    t.push_back(pasokon(21, "P3", 0x71, 4800)); // 2000 proposal, firm
    t.push_back(pasokon(22, "P5", 0x72, 3200)); // 2000 proposal, firm
    t.push_back(pasokon(23, "P7", 0xF3, 2400)); // 2000 proposal, firm
    t.push_back(mrml(24, "MR73", 320, 256, 0x4523, 138.0)); // designer's table, firm
    t.push_back(mrml(25, "MR90", 320, 256, 0x4623, 171.0)); // designer's table, firm
    t.push_back(mrml(26, "MR115", 320, 256, 0x4923, 220.0)); // designer's table, firm
    t.push_back(mrml(27, "MR140", 320, 256, 0x4A23, 269.0)); // designer's table, firm
    t.push_back(mrml(28, "MR175", 320, 256, 0x4C23, 337.0)); // designer's table, firm
    t.push_back(mp(29, "MP73", 0x2523, 140.0)); // designer's table, firm
    t.push_back(mp(30, "MP115", 0x2923, 223.0)); // designer's table, firm
    t.push_back(mp(31, "MP140", 0x2A23, 270.0)); // designer's table, firm
    t.push_back(mp(32, "MP175", 0x2C23, 340.0)); // designer's table, firm
    t.push_back(mrml(33, "ML180", 640, 496, 0x8523, 176.5)); // designer's table, firm
    t.push_back(mrml(34, "ML240", 640, 496, 0x8623, 236.5)); // designer's table, firm
    t.push_back(mrml(35, "ML280", 640, 496, 0x8923, 277.5)); // designer's table, firm
    t.push_back(mrml(36, "ML320", 640, 496, 0x8A23, 317.5)); // designer's table, firm
    t.push_back(mpNarrow(37, "MP73-N", 0x02, 140.0)); // designer's table and one recording
    t.push_back(mpNarrow(38, "MP110-N", 0x04, 212.0)); // designer's table and one recording
    t.push_back(mpNarrow(39, "MP140-N", 0x05, 270.0)); // designer's table and one recording
    // MC110-N's scan is reported as 140 or 143 ms. We take 140 (428.5 ms line, 109.696 s):
    // it keeps the family's naming consistent with MP110-N (109.824 s, just under "110"),
    // whereas 143 would make a 112 s mode; it also shares MP73-N's 0.4375 ms pixel clock.
    // Marked uncertain so a receiver can also accept the 437.5 ms line.
    t.push_back(mcNarrow(40, "MC110-N", 0x14, 140.0)); // designer's table and one recording; scan reported two ways
    t.back().uncertain = true;
    t.push_back(mcNarrow(41, "MC140-N", 0x15, 180.0)); // designer's table and one recording
    t.push_back(mcNarrow(42, "MC180-N", 0x16, 232.0)); // designer's table and one recording
    return t;
}

const std::vector<ModeInfo> &table()
{
    static const std::vector<ModeInfo> t = buildTable();
    return t;
}

} // namespace

double ModeInfo::blackHz() const { return narrow ? kNarrowBlackHz : kBlackHz; }

double ModeInfo::headerMs() const
{
    double s = 0;
    for (const auto &h : header) s += h.ms;
    return s;
}

int modeCount() { return int(table().size()); }

bool validMode(int n) { return n >= 0 && n < modeCount(); }

const ModeInfo &modeInfo(int n)
{
    return table()[size_t(std::clamp(n, 0, modeCount() - 1))];
}

uint32_t packedImageSize(int n)
{
    if (!validMode(n)) return 0;
    const ModeInfo &m = modeInfo(n);
    return uint32_t(m.exposedWidth) | (uint32_t(m.exposedHeight) << 16);
}

std::vector<ToneSegment> preambleTones(bool narrow)
{
    if (narrow) return {{100, 1900}, {100, 2300}, {100, 1900}, {100, 2300}};
    return {{100, 1900}, {100, 1500}, {100, 1900}, {100, 1500},
            {100, 2300}, {100, 1500}, {100, 2300}, {100, 1500}};
}

uint32_t narrowVisCode(int n)
{
    const uint32_t v = uint32_t(n) & 0x3F;
    return ((v ^ 0x15) << 18) | (v << 12) | 0x56D;
}

std::vector<ToneSegment> visTones(uint32_t code, int bits)
{
    std::vector<ToneSegment> t;
    if (bits == 24) {
        t.push_back({kVisLeaderMs, kLeaderHz});
        t.push_back({kNarrowVisMarkerMs, kNarrowVisMarkerHz});
        t.push_back({kNarrowVisBitMs, kNarrowVisOneHz}); // start bit
        for (int i = 0; i < 24; ++i)
            t.push_back({kNarrowVisBitMs, (code >> i) & 1 ? kNarrowVisOneHz : kNarrowVisZeroHz});
        return t; // no stop bit: the first line sync follows
    }
    t.push_back({kVisLeaderMs, kLeaderHz});
    t.push_back({kVisBreakMs, kBreakHz});
    t.push_back({kVisLeaderMs, kLeaderHz});
    t.push_back({kVisBitMs, kBreakHz}); // start bit
    for (int i = 0; i < bits; ++i)
        t.push_back({kVisBitMs, (code >> i) & 1 ? kVisOneHz : kVisZeroHz});
    t.push_back({kVisBitMs, kBreakHz}); // stop bit
    return t;
}

uint16_t avtWord(int counter)
{
    const unsigned hi = (0x5u << 5) | (unsigned(counter) & 0x1F);
    return uint16_t((hi << 8) | (~hi & 0xFF));
}

double hzToPixel(double hz, bool narrow) { return std::clamp(hzToLevel(hz, narrow), 0.0, 255.0); }

Ycc rgbToYccStudio(double r, double g, double b)
{
    return {16.0 + (65.738 * r + 129.057 * g + 25.064 * b) / 256.0,
            128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0,
            128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0};
}

Ycc rgbToYccFull(double r, double g, double b)
{
    const double y = greyLevel(r, g, b);
    return {y, 128.0 + (r - y) / 1.402, 128.0 + (b - y) / 1.772};
}

namespace {
// Rounded half away from zero into 0..255 (NaN to 0), as std::lround and a clamp would, without
// the library call: from 0.5 up v + 0.5 is exact, so truncating it rounds.
uint8_t clampByte(double v)
{
    if (!(v >= 0.5)) return 0;
    return v >= 254.5 ? 255 : uint8_t(int(v + 0.5));
}
}

void yccStudioToRgb(double y, double cr, double cb, uint8_t out[3])
{
    const double yy = 298.082 * (y - 16.0);
    out[0] = clampByte((yy + 408.583 * (cr - 128.0)) / 256.0);
    out[1] = clampByte((yy - 100.291 * (cb - 128.0) - 208.120 * (cr - 128.0)) / 256.0);
    out[2] = clampByte((yy + 516.411 * (cb - 128.0)) / 256.0);
}

void yccFullToRgb(double y, double cr, double cb, uint8_t out[3])
{
    out[0] = clampByte(y + 1.402 * (cr - 128.0));
    out[1] = clampByte(y - 0.714 * (cr - 128.0) - 0.344 * (cb - 128.0));
    out[2] = clampByte(y + 1.772 * (cb - 128.0));
}

} // namespace vareror::core
