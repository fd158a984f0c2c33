// Synthesises the game's sound effects and writes them as 16-bit mono 44.1 kHz WAV files.
//
//   build/gen_sounds assets/Resources/Sounds
//
// The output is the same on every run (noise comes from a fixed seed), so the committed files
// can be regenerated and compared. Each sound is built from a few oscillators and noise bands
// under an envelope, then scaled to a common peak well under full scale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.70;  // about -3 dBFS: loud enough, never clipping after mixing two

using Samples = std::vector<double>;

Samples Silence(double seconds) { return Samples(static_cast<size_t>(std::lround(seconds * kRate)), 0.0); }
double T(size_t i) { return static_cast<double>(i) / kRate; }

// Deterministic white noise in [-1, 1].
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

// One-pole filters, enough to colour noise.
struct LowPass {
    double a, y = 0.0;
    explicit LowPass(double cutoff) : a(1.0 - std::exp(-2.0 * kPi * cutoff / kRate)) {}
    double operator()(double x) { return y += a * (x - y); }
};
struct HighPass {
    LowPass lp;
    explicit HighPass(double cutoff) : lp(cutoff) {}
    double operator()(double x) { return x - lp(x); }
};

// A sine whose frequency may change every sample (phase accumulated, so sweeps stay smooth).
struct Osc {
    double phase = 0.0;
    double operator()(double freq) {
        const double v = std::sin(phase);
        phase += 2.0 * kPi * freq / kRate;
        if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
        return v;
    }
};

// A smooth 0..1 ramp over `seconds` (raised cosine: no corner to click on).
double Ramp(double t, double seconds) {
    if (t >= seconds) return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * t / seconds);
}

// Attack ramp, then exponential decay with time constant `tau`.
double AttackDecay(double t, double attack, double tau) {
    if (t < attack) return Ramp(t, attack);
    return std::exp(-(t - attack) / tau);
}

// Exponential glide from f0 to f1 with time constant tau.
double Glide(double t, double f0, double f1, double tau) { return f1 + (f0 - f1) * std::exp(-t / tau); }

// Mixes `part` in from `at` seconds; its last 10 ms fade out so a cut-off tail does not click.
void AddAt(Samples& out, const Samples& part, double at, double gain = 1.0) {
    const size_t start = static_cast<size_t>(std::lround(at * kRate));
    const size_t fade = std::min(part.size(), static_cast<size_t>(0.010 * kRate));
    for (size_t i = 0; i < part.size() && start + i < out.size(); ++i) {
        const size_t left = part.size() - i;
        const double tail = left < fade ? Ramp(static_cast<double>(left), static_cast<double>(fade)) : 1.0;
        out[start + i] += gain * part[i] * tail;
    }
}

// Scales to the common peak and fades the last few milliseconds to silence (no click at the end).
void Finish(Samples& s, double peak = kPeak) {
    double max = 0.0;
    for (double v : s) max = std::max(max, std::fabs(v));
    if (max > 0.0)
        for (double& v : s) v *= peak / max;
    const size_t fade = std::min(s.size(), static_cast<size_t>(0.005 * kRate));
    for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / fade;
    if (!s.empty()) s.front() = 0.0;
}

// ---- the sounds --------------------------------------------------------------------

// A bright pop: a quick upward chirp with a little sparkle on top.
Samples Collect() {
    Samples s = Silence(0.12);
    Osc o;
    Noise n(11);
    HighPass hp(4000);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double f = Glide(t, 1050, 1750, 0.012);
        const double x = o(f);
        const double tone = x + 0.30 * (2 * x * x - 1) + 0.10 * (4 * x * x * x - 3 * x);  // 2nd and 3rd harmonics
        const double click = hp(n.Next()) * std::exp(-t / 0.002) * 0.4;
        s[i] = tone * AttackDecay(t, 0.002, 0.032) + click;
    }
    Finish(s);
    return s;
}

// A crunch: a handful of short noise grains over a low thump.
Samples Break() {
    Samples s = Silence(0.36);
    Noise n(2024);
    const double onsets[] = {0.000, 0.018, 0.041, 0.063, 0.092, 0.121, 0.160, 0.205};
    const double gains[] = {1.0, 0.8, 0.9, 0.6, 0.7, 0.45, 0.35, 0.25};
    const double cutoffs[] = {2600, 1800, 3200, 2200, 1500, 2800, 1900, 1400};
    for (int g = 0; g < 8; ++g) {
        Samples grain = Silence(0.05);
        LowPass lp(cutoffs[g]);
        HighPass hp(300);
        for (size_t i = 0; i < grain.size(); ++i)
            grain[i] = hp(lp(n.Next())) * AttackDecay(T(i), 0.001, 0.012);
        AddAt(s, grain, onsets[g], gains[g]);
    }
    Osc thump;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        s[i] += 0.6 * thump(Glide(t, 110, 50, 0.05)) * AttackDecay(t, 0.002, 0.06);
        s[i] *= std::exp(-t / 0.18);
    }
    Finish(s);
    return s;
}

// A bounce: a rubbery "boing" that jumps up and settles with a wobble.
Samples Bounce() {
    Samples s = Silence(0.32);
    Osc o;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double rise = 1.0 - std::exp(-t / 0.018);
        const double f = (200 + 320 * rise * std::exp(-t / 0.12)) * (1.0 + 0.03 * std::sin(2 * kPi * 16 * t));
        const double x = o(f);
        s[i] = (x + 0.2 * (2 * x * x - 1)) * AttackDecay(t, 0.003, 0.09);
    }
    Finish(s);
    return s;
}

// A bell-like note: a sine with a few partials, the higher ones dying sooner.
Samples Bell(double freq, double seconds, double tau) {
    Samples s = Silence(seconds);
    Osc a, b, c;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        s[i] = a(freq) * AttackDecay(t, 0.004, tau) + 0.35 * b(2 * freq) * AttackDecay(t, 0.004, tau * 0.5) +
               0.12 * c(3 * freq) * AttackDecay(t, 0.004, tau * 0.3);
    }
    return s;
}

// A jingle: a rising major arpeggio ending on a ringing octave.
Samples Win() {
    Samples s = Silence(0.95);
    AddAt(s, Bell(523.25, 0.30, 0.12), 0.00);   // C5
    AddAt(s, Bell(659.25, 0.30, 0.12), 0.11);   // E5
    AddAt(s, Bell(783.99, 0.30, 0.12), 0.22);   // G5
    AddAt(s, Bell(1046.50, 0.62, 0.26), 0.33);  // C6
    AddAt(s, Bell(1567.98, 0.62, 0.20), 0.33, 0.25);  // G6 on top, soft
    Finish(s);
    return s;
}

// A falling tone: a soft, slightly wobbling voice gliding down an octave.
Samples Fail() {
    Samples s = Silence(0.80);
    Osc o;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double f = 392.0 * std::pow(0.5, t / 0.7) * (1.0 + 0.015 * std::sin(2 * kPi * 6 * t));
        const double x = o(f);
        const double tone = x - (3 * x - 4 * x * x * x) / 9.0;  // minus sin(3wt)/9: a soft, triangle-like voice
        const double env = Ramp(t, 0.012) * std::exp(-t / 0.6) * Ramp(0.80 - t, 0.15);
        s[i] = tone * env;
    }
    Finish(s);
    return s;
}

// A deep pop: a low thud dropping fast, with a soft front.
Samples Pop() {
    Samples s = Silence(0.16);
    Osc o;
    Noise n(5);
    LowPass lp(1200);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        s[i] = o(Glide(t, 280, 70, 0.022)) * AttackDecay(t, 0.0015, 0.04) +
               0.25 * lp(n.Next()) * std::exp(-t / 0.004);
    }
    Finish(s);
    return s;
}

// A rising sweep: two slightly detuned voices climbing two octaves with a shimmer.
Samples LevelUp() {
    Samples s = Silence(0.60);
    Osc a, b, c;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double f = 330.0 * std::pow(4.0, std::min(t / 0.5, 1.0));
        const double tone = a(f) + 0.8 * b(f * 1.007) + 0.25 * c(2 * f);
        const double shimmer = 1.0 - 0.3 * (0.5 + 0.5 * std::sin(2 * kPi * 14 * t));
        const double env = Ramp(t, 0.02) * Ramp(0.60 - t, 0.12);
        s[i] = tone * shimmer * env;
    }
    Finish(s);
    return s;
}

// A tick: a very short high ping and a breath of noise.
Samples Click() {
    Samples s = Silence(0.05);
    Osc o;
    Noise n(7);
    HighPass hp(3000);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        s[i] = o(2600) * AttackDecay(t, 0.0005, 0.006) + 0.3 * hp(n.Next()) * std::exp(-t / 0.003);
    }
    Finish(s, 0.6);
    return s;
}

// A metal partial set: a struck coin rings at inharmonic ratios.
Samples Coin(double freq, double seconds, double tau) {
    Samples s = Silence(seconds);
    Osc a, b, c;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        s[i] = a(freq) * AttackDecay(t, 0.001, tau) + 0.30 * b(2.76 * freq) * AttackDecay(t, 0.001, tau * 0.4) +
               0.12 * c(5.40 * freq) * AttackDecay(t, 0.001, tau * 0.2);
    }
    return s;
}

// A coin: two quick bright strikes, the second one ringing.
Samples Cash() {
    Samples s = Silence(0.55);
    AddAt(s, Coin(987.77, 0.16, 0.03), 0.0, 0.8);  // B5, mostly covered by the second strike
    AddAt(s, Coin(1318.51, 0.47, 0.14), 0.08);     // E6
    Finish(s);
    return s;
}

bool WriteWav(const std::filesystem::path& path, const Samples& s) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::pair<const char*, std::function<Samples()>> sounds[] = {
        {"Collect", Collect}, {"Break", Break}, {"Bounce", Bounce}, {"Win", Win},       {"Fail", Fail},
        {"Pop", Pop},         {"LevelUp", LevelUp}, {"Click", Click}, {"Cash", Cash},
    };
    for (const auto& [name, make] : sounds) {
        const Samples s = make();
        const auto path = dir / (std::string(name) + ".wav");
        if (!WriteWav(path, s)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s: %.3f s\n", path.string().c_str(), static_cast<double>(s.size()) / kRate);
    }
    return 0;
}
