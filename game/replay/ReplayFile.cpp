/*
 * Turns a Replay into a compact string of bytes and back, and moves that string to and from disk.
 * EncodeReplay writes the fields in one fixed order through Writer, and ParseReplay reads them in
 * the same order through Reader, so a change on one side needs its twin on the other. Frames are
 * stored as differences from the frame before: EncodeFrames and DecodeFrames carry the same
 * running state (last frame, last tick count, last pointer step) and must update it at the same
 * moments. Reader remembers its first error, and ParseReplay turns that into the caller's message
 * at the end.
 */
#include "game/replay/ReplayFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include <glm/common.hpp>
#include <glm/gtc/type_precision.hpp>

namespace {
constexpr char kMagic[8] = {'B', 'R', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr float kTick = 1e-4f;         // frame-time grid, seconds
constexpr float kPointerGrid = 4.0f;   // steps per pixel
constexpr float kGhostGrid = 64.0f;    // steps per world unit
constexpr size_t kMaxString = 4096;
constexpr size_t kMaxSettings = 10000;
constexpr uint64_t kMaxFrames = 100000000;  // a repeat count past this is garbage

// Frame record header bits.
enum : uint8_t {
    // The low three bits are the pointer's state itself. kDt, the two position bits and kKeys say
    // which fields follow, in that order. kPos alone announces two Zig numbers, kRawPos alone two
    // floats. kRun stands alone in its byte and is followed by a count.
    kPressed = 1, kHeld = 2, kReleased = 4, kDt = 8, kPos = 16, kRawPos = 32,  // both: a small step packed in one byte
    kKeys = 64, kRun = 128
};

// Builds the byte form in one growing string. U8, Raw, Var, Zig and Str have namesakes in Reader
// that undo them, so each pair must change together.
class Writer {
public:
    std::string out;
    void Bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    template <class T> void Raw(T v) {
        // Little-endian on every target we build for; the reader mirrors this.
        Bytes(&v, sizeof v);
    }
    // Seven bits to a byte, lowest first, with the top bit set while more follow. 300 becomes 0xAC
    // 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 is 2. Values below 128
    // take one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short in Var: 0, -1,
    // 1, -2 become 0, 1, 2, 3. Without it -1 would take ten bytes.
    void Zig(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void Str(const std::string& s) {
        Var(s.size());
        Bytes(s.data(), s.size());
    }
};

// Reads the byte form from a view it does not own, so the bytes must outlive it. After the first
// failure every read returns zero or an empty value and moves no further, which lets callers read
// several fields and check ok() once.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t left() const { return b_.size() - at_; }
    // Keeps the first reason, since later ones are mostly its consequences. The text must not be
    // empty: an empty error means all is well.
    void Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    // Tests for n more bytes but does not step over them. Comparing with left() rather than adding
    // n to at_ keeps a huge n from wrapping round.
    bool Need(size_t n) {
        if (!ok()) return false;
        if (left() < n) {
            Fail("the file ends early (truncated)");
            return false;
        }
        return true;
    }
    uint8_t U8() { return Need(1) ? static_cast<uint8_t>(b_[at_++]) : 0; }
    template <class T> T Raw() {
        T v{};
        if (!Need(sizeof v)) return v;
        // Copied out because at_ may fall on any byte, not one aligned for T.
        std::memcpy(&v, b_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    uint64_t Var() {
        uint64_t v = 0;
        // Ten bytes at most, at shifts 0 to 63. If the tenth still has its top bit set, the loop
        // runs out and the number is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t c = U8();
            if (!ok()) return 0;
            v |= static_cast<uint64_t>(c & 0x7f) << shift;
            if (!(c & 0x80)) return v;
        }
        Fail("a number in the file is malformed");
        return 0;
    }
    int64_t Zig() {
        const uint64_t v = Var();
        // Undoes Writer::Zig: 5 gives 2 ^ -1, which is -3.
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    std::string Str() {
        const uint64_t n = Var();
        // Once this has failed, Need returns false as well, so an oversized length never reaches
        // the allocation below.
        if (n > kMaxString) Fail("a text in the file is too long");
        if (!Need(n)) return {};
        std::string s(b_.substr(at_, n));
        at_ += n;
        return s;
    }
    // Refuses infinities and NaN, but `out` has already been overwritten by then, so callers must
    // look at ok() before they use it.
    bool Float(float& out, const char* what) {
        out = Raw<float>();
        if (ok() && !std::isfinite(out)) Fail(std::string(what) + " is not a number");
        return ok();
    }

private:
    std::string_view b_;
    size_t at_ = 0;
    std::string error_;
};

// |v| < limit, safe for every value (std::abs of the smallest int64 is undefined).
bool Small(int64_t v, int64_t limit) { return v > -limit && v < limit; }

// True if v is a whole number of grid steps. On the pointer grid 10.25 is 41 steps and passes;
// 10.3 gives 41.2, rounds back to 10.25 and fails. The bound keeps v * 4 under 2,000,000, where a
// float still holds each whole number exactly. NaN fails the first comparison.
bool OnGrid(float v, float grid) { return std::abs(v) < 500000.0f && std::round(v * grid) / grid == v; }

// Writes a header byte for each frame, then the fields it announces: time, position, keys. Frames
// A A A B come out as A in full, a repeat of 2, then B.
void EncodeFrames(Writer& w, const std::vector<ReplayFrame>& frames) {
    ReplayFrame prev;  // all zero: the state before the first frame
    int64_t prevTicks = 0;
    // A dragged finger moves much as it did the frame before: its steps are written as the
    // change from the last step.
    int64_t lastDx = 0, lastDy = 0;
    size_t i = 0;
    while (i < frames.size()) {
        const ReplayFrame& f = frames[i];
        // The first frame is written in full even if it equals the zero state, because
        // DecodeFrames refuses a repeat with nothing before it. A repeat leaves the last step and
        // tick count alone on both sides.
        if (i > 0 && f == prev) {
            size_t n = 0;
            while (i < frames.size() && frames[i] == prev) ++n, ++i;
            w.U8(kRun);
            w.Var(n);
            continue;
        }
        uint8_t h = (f.input.pressed ? kPressed : 0) | (f.input.held ? kHeld : 0) | (f.input.released ? kReleased : 0);
        const bool dtChanged = i == 0 || std::bit_cast<uint32_t>(f.dt) != std::bit_cast<uint32_t>(prev.dt);
        const bool posChanged = f.input.position != prev.input.position;
        // A step needs both its ends on the grid, or the decoder could not rebuild the exact
        // position from whole numbers.
        const bool grid = OnGrid(f.input.position.x, kPointerGrid) && OnGrid(f.input.position.y, kPointerGrid) &&
                          OnGrid(prev.input.position.x, kPointerGrid) && OnGrid(prev.input.position.y, kPointerGrid);
        const bool keys = f.input.keysDown != prev.input.keysDown || f.input.keysHeld != prev.input.keysHeld ||
                          f.input.keysUp != prev.input.keysUp;
        if (dtChanged) h |= kDt;
        int64_t dx = 0, dy = 0, stepX = 0, stepY = 0;
        if (grid) {
            // From 100.0 to 101.25 is 5 steps. If the frame before moved 4, dx is 1.
            stepX = std::lround((f.input.position.x - prev.input.position.x) * kPointerGrid);
            stepY = std::lround((f.input.position.y - prev.input.position.y) * kPointerGrid);
            dx = stepX - lastDx;
            dy = stepY - lastDy;
        }
        // Off the grid the step is zero here, matching the reset DecodeFrames makes when it reads
        // a raw position.
        lastDx = stepX;
        lastDy = stepY;
        // A small step (the usual one) fits both its parts in one byte.
        const bool small = grid && dx >= -8 && dx <= 7 && dy >= -8 && dy <= 7;
        // A finger that stops keeps its position but changes its step to zero, so dx or dy must be
        // tested too; otherwise the decoder would hold on to the old step and misplace the next
        // move. A steady drag has dx and dy of zero and costs one byte, 0x88.
        if (posChanged || dx || dy) h |= small ? (kPos | kRawPos) : grid ? kPos : kRawPos;
        if (keys) h |= kKeys;
        w.U8(h);
        if (dtChanged) {
            const int64_t ticks = std::lround(f.dt / kTick);
            // The grid form is used if it gives back exactly the same float. QuantizeFrameTime
            // builds its result with this same product.
            if (ticks > 0 && static_cast<float>(ticks) * kTick == f.dt) {
                // Going from 0 to 167 ticks writes 335, and from 167 to 166 writes -1, which is
                // odd as well. The raw form below leaves prevTicks as it was, and so does the
                // decoder.
                w.Zig((ticks - prevTicks) * 2 + 1);  // odd: a step on the grid
                prevTicks = ticks;
            } else {
                w.Zig(0);  // even: the raw value follows
                w.Raw(f.dt);
            }
        }
        if ((h & kPos) && (h & kRawPos)) {
            // Adding 8 moves -8..7 to 0..15, half a byte each. dx 1 and dy -2 give 9 and 6, so
            // 0x96.
            w.U8(static_cast<uint8_t>(((dx + 8) << 4) | (dy + 8)));
        } else if (h & kPos) {
            w.Zig(dx);
            w.Zig(dy);
        } else if (h & kRawPos) {
            w.Raw(f.input.position.x);
            w.Raw(f.input.position.y);
        }
        if (keys) {
            w.Var(f.input.keysDown);
            w.Var(f.input.keysHeld);
            w.Var(f.input.keysUp);
        }
        prev = f;
        ++i;
    }
}

// Rebuilds `count` frames from `cur`, which keeps its values between rounds: a field the header
// does not announce stays as in the frame before. On failure it returns false, the reason is in r,
// and `frames` may be partly filled.
bool DecodeFrames(Reader& r, uint64_t count, std::vector<ReplayFrame>& frames) {
    ReplayFrame cur;
    int64_t ticks = 0;
    int64_t lastDx = 0, lastDy = 0;
    // The count is merely the file's claim, so no more than 1,048,576 frames are reserved before
    // data has backed it up.
    frames.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1u << 20)));
    while (r.ok() && frames.size() < count) {
        const uint8_t h = r.U8();
        if (h & kRun) {
            const uint64_t n = r.Var();
            // The loop condition keeps frames.size() below count, so the subtraction cannot wrap.
            // If reading n failed, n is 0 and ends up here too, but the reader keeps its earlier
            // error.
            if (h != kRun || frames.empty() || n == 0 || n > count - frames.size()) {
                r.Fail("the frames are malformed (a bad repeat)");
                break;
            }
            frames.insert(frames.end(), static_cast<size_t>(n), cur);
            continue;
        }
        if (frames.empty() && !(h & kDt)) {
            r.Fail("the frames are malformed (no frame time)");
            break;
        }
        cur.input.pressed = h & kPressed;
        cur.input.held = h & kHeld;
        cur.input.released = h & kReleased;
        if (h & kDt) {
            const int64_t tag = r.Zig();
            // Bounded before the arithmetic, so that adding to ticks cannot overflow.
            if (!Small(tag, int64_t{1} << 40)) {
                r.Fail("a frame time is out of range");
            } else if (tag & 1) {
                // 335 gives back 167, and -1 gives one tick less. Even tags other than 0 are never
                // written and are refused below.
                ticks += (tag - 1) / 2;
                if (ticks <= 0 || ticks > 100000) r.Fail("a frame time is out of range");
                cur.dt = static_cast<float>(ticks) * kTick;
            } else if (tag == 0) {
                r.Float(cur.dt, "a frame time");
            } else {
                r.Fail("the frames are malformed (a frame time)");
            }
            // Applies to both forms of the time. Playback therefore never gets a zero or negative
            // frame time.
            if (r.ok() && !(cur.dt > 0.0f && cur.dt <= 1.0f)) r.Fail("a frame time is out of range");
        }
        const bool packed = (h & kPos) && (h & kRawPos);
        if (packed || (h & kPos)) {
            int64_t dx = 0, dy = 0;
            if (packed) {
                const uint8_t b = r.U8();
                // 0x96 gives back 9 - 8 = 1 and 6 - 8 = -2.
                dx = (b >> 4) - 8;
                dy = (b & 15) - 8;
            } else {
                dx = r.Zig();
                dy = r.Zig();
            }
            // Checked before adding and again after: the sums cannot overflow, and the step stays
            // below 2^24, which a float holds exactly.
            if (!Small(dx, int64_t{1} << 26) || !Small(dy, int64_t{1} << 26)) {
                r.Fail("a pointer step is out of range");
                break;
            }
            lastDx += dx;
            lastDy += dy;
            if (!Small(lastDx, int64_t{1} << 24) || !Small(lastDy, int64_t{1} << 24)) {
                r.Fail("a pointer step is out of range");
                break;
            }
            // Steps are only ever written between points on the grid.
            if (!OnGrid(cur.input.position.x, kPointerGrid) || !OnGrid(cur.input.position.y, kPointerGrid)) {
                r.Fail("the frames are malformed (a step from off the grid)");
                break;
            }
            // From the integer grid position, never by adding floats, so no rounding creeps in.
            const float gx = std::round(cur.input.position.x * kPointerGrid) + static_cast<float>(lastDx);
            const float gy = std::round(cur.input.position.y * kPointerGrid) + static_cast<float>(lastDy);
            cur.input.position = glm::vec2(gx, gy) / kPointerGrid;
            if (!OnGrid(cur.input.position.x, kPointerGrid) || !OnGrid(cur.input.position.y, kPointerGrid)) {
                r.Fail("a pointer step is out of range");
                break;
            }
        } else if (h & kRawPos) {
            // The encoder restarts from a zero step after an off-grid position, so this side must
            // as well.
            lastDx = lastDy = 0;
            r.Float(cur.input.position.x, "a pointer position");
            r.Float(cur.input.position.y, "a pointer position");
        }
        if (h & kKeys) {
            // Variables in one declaration are initialised from left to right, so the masks are
            // read in the order they were written.
            const uint64_t d = r.Var(), k = r.Var(), u = r.Var();
            // A bit at or above Key::Count in any of the three masks survives the shift and fails
            // the file.
            if ((d | k | u) >> static_cast<int>(br::Key::Count)) r.Fail("the frames name an unknown key");
            cur.input.keysDown = static_cast<uint32_t>(d);
            cur.input.keysHeld = static_cast<uint32_t>(k);
            cur.input.keysUp = static_cast<uint32_t>(u);
        }
        // A frame that was half read is dropped here, before it can join the list.
        if (!r.ok()) break;
        frames.push_back(cur);
    }
    return r.ok();
}
}  // namespace

// Rounds to whole ticks, with one tick as the least, because DecodeFrames refuses a zero time.
// 0.01672 s is 167.2 ticks and becomes 167 of them.
float QuantizeFrameTime(float dt) {
    const long ticks = std::max(1L, std::lround(dt / kTick));
    return static_cast<float>(ticks) * kTick;
}

glm::vec2 QuantizePointer(glm::vec2 p) {
    // Uses the same limit as OnGrid. Points beyond it, and NaN, pass unchanged, as rounding would
    // not bring them onto a grid that EncodeFrames accepts.
    if (!(std::abs(p.x) < 500000.0f && std::abs(p.y) < 500000.0f)) return p;
    return glm::round(p * kPointerGrid) / kPointerGrid;
}

std::string EncodeReplay(const Replay& r) {
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.Var(kReplayFormat);
    w.Str(r.version);
    w.Zig(r.levelIndex);
    w.Str(r.levelTemplate);
    w.Str(r.daily);
    w.Raw(r.seed);
    // ParseReplay lists the same fields in the same order; the bytes carry no names, so swapping
    // two here would silently swap their values.
    for (double d : {r.time, r.unscaledTime, r.realtime, r.fixedTime, r.fixedAccumulator}) w.Raw(d);
    w.Raw(r.frameCount);
    w.Raw(r.wallClock);
    for (float f : {r.fixedDeltaTime, r.maximumDeltaTime, r.timeScale, r.screen.x, r.screen.y}) w.Raw(f);
    w.Zig(r.targetFrameRate);
    w.Var(r.settings.size());
    for (const auto& e : r.settings) {
        w.Str(e.key);
        // The tag is the variant's index, which ties the file to the order of its alternatives: 0
        // int, 1 float, 2 text.
        w.U8(static_cast<uint8_t>(e.value.index()));
        if (auto* i = std::get_if<int>(&e.value)) w.Zig(*i);
        else if (auto* f = std::get_if<float>(&e.value)) w.Raw(*f);
        else w.Str(std::get<std::string>(e.value));
    }
    w.U8(static_cast<uint8_t>(r.result));
    w.Var(r.endFrame);
    w.Raw(r.finalHash);
    w.Raw(r.timeLeft);
    w.Var(r.frames.size());
    EncodeFrames(w, r.frames);
    w.Var(r.actions.size());
    uint32_t at = 0;
    for (const auto& a : r.actions) {
        // Distance from the action before: frames 3, 3, 10 are written as 3, 0, 7. The list must
        // be in frame order, since the subtraction is unsigned and would wrap.
        w.Var(a.frame - at);
        at = a.frame;
        w.Str(a.name);
        w.Str(a.argument);
    }
    w.Var(r.ghost.size());
    glm::ivec4 prev(0);
    for (const glm::vec4& p : r.ghost) {
        // A point with a part that is not finite is stored as zero, and the others are clamped to
        // a million units, so that 64 steps per unit still fit an int.
        const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
        const glm::vec4 safe = finite ? p : glm::vec4(0.0f);
        const glm::ivec4 q(glm::round(glm::clamp(safe, glm::vec4(-1e6f), glm::vec4(1e6f)) * kGhostGrid));
        // Differences of whole steps, so rounding does not build up along the path: 1.5 then 1.75
        // are 96 and 112 steps, written as 96 and 16.
        for (int k = 0; k < 4; ++k) w.Zig(q[k] - prev[k]);
        prev = q;
    }
    return w.out;
}

// Returns a replay whose fields have passed their checks, or nothing with one line in `error`; on
// success `error` is left alone.
std::optional<Replay> ParseReplay(std::string_view bytes, std::string& error) {
    Reader r(bytes);
    auto fail = [&](std::string why) -> std::optional<Replay> {
        error = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > kMaxReplayBytes)
        return fail("more than " + std::to_string(kMaxReplayBytes) + " bytes: not a replay");
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a replay file");
    r.Need(sizeof kMagic);
    for (size_t i = 0; i < sizeof kMagic; ++i) r.U8();
    const uint64_t format = r.Var();
    // The ok() test matters: a file that ends here would otherwise be reported as format 0 rather
    // than as truncated.
    if (r.ok() && format != kReplayFormat)
        return fail("replay format " + std::to_string(format) + " is not the format " + std::to_string(kReplayFormat) +
                    " this game reads");
    Replay out;
    out.version = r.Str();
    const int64_t level = r.Zig();
    // Checked while still 64 bits wide, before the cast could cut it down to a plausible number.
    if (r.ok() && (level < 0 || level > 1000000)) return fail("the level number is out of range");
    out.levelIndex = static_cast<int32_t>(level);
    out.levelTemplate = r.Str();
    out.daily = r.Str();
    out.seed = r.Raw<uint64_t>();
    for (double* d : {&out.time, &out.unscaledTime, &out.realtime, &out.fixedTime, &out.fixedAccumulator}) {
        *d = r.Raw<double>();
        if (r.ok() && !(std::isfinite(*d) && *d >= 0.0)) r.Fail("the clock is out of range");
    }
    out.frameCount = r.Raw<int64_t>();
    if (r.ok() && out.frameCount < 0) r.Fail("the clock is out of range");
    out.wallClock = r.Raw<int64_t>();
    {
        // The calendar's 100 ns ticks since year 1, within a few centuries after 1970 (the clock's range).
        constexpr int64_t kEpochTicks = 621355968000000000LL;
        // The top two bits are masked off before the rest is judged as ticks. The span allowed is
        // 9e9 seconds, about 285 years.
        const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(out.wallClock) & 0x3FFFFFFFFFFFFFFFULL);
        if (r.ok() && !(ticks >= kEpochTicks && ticks - kEpochTicks < 90000000000000000LL)) r.Fail("the calendar time is out of range");
    }
    r.Float(out.fixedDeltaTime, "the fixed step");
    r.Float(out.maximumDeltaTime, "the longest frame");
    r.Float(out.timeScale, "the time scale");
    r.Float(out.screen.x, "the screen size");
    r.Float(out.screen.y, "the screen size");
    // Written as a negated list of what is allowed. A time scale of 0 is accepted, a fixed step of
    // 0 is not.
    if (r.ok() && !(out.fixedDeltaTime >= 1e-4f && out.fixedDeltaTime <= 1.0f && out.maximumDeltaTime > 0.0f &&
                    out.maximumDeltaTime <= 10.0f && out.timeScale >= 0.0f && out.timeScale <= 100.0f &&
                    out.screen.x >= 1.0f && out.screen.y >= 1.0f && out.screen.x <= 65536.0f && out.screen.y <= 65536.0f))
        r.Fail("the clock or screen settings are out of range");
    // An odd frame rate is pulled into range here, not refused.
    out.targetFrameRate = static_cast<int32_t>(std::clamp<int64_t>(r.Zig(), -1, 1000));
    const uint64_t nSettings = r.Var();
    if (r.ok() && nSettings > kMaxSettings) r.Fail("too many stored settings");
    for (uint64_t i = 0; r.ok() && i < nSettings; ++i) {
        br::Settings::Entry e{r.Str(), 0};
        switch (r.U8()) {
        case 0: e.value = static_cast<int>(std::clamp<int64_t>(r.Zig(), INT32_MIN, INT32_MAX)); break;
        case 1: {
            float f = 0;
            r.Float(f, "a stored setting");
            e.value = f;
            break;
        }
        case 2: e.value = r.Str(); break;
        default: r.Fail("a stored setting has an unknown type");
        }
        out.settings.push_back(std::move(e));
    }
    const uint8_t result = r.U8();
    if (r.ok() && result > 2) r.Fail("the outcome is unknown");
    out.result = static_cast<ReplayResult>(result);
    const uint64_t endFrame = r.Var();
    out.finalHash = r.Raw<uint64_t>();
    r.Float(out.timeLeft, "the time left");
    const uint64_t nFrames = r.Var();
    // At least one frame is required; ReplayRecorder::FrameTime relies on it when it takes the
    // last one.
    if (r.ok() && (nFrames == 0 || nFrames > kMaxFrames)) r.Fail("the frame count is out of range");
    if (r.ok() && endFrame >= nFrames) r.Fail("the level ends after the last frame");
    out.endFrame = static_cast<uint32_t>(endFrame);
    // The result can be ignored because a failure stays in r and stops the loops below.
    if (r.ok()) DecodeFrames(r, nFrames, out.frames);
    const uint64_t nActions = r.Var();
    if (r.ok() && nActions > nFrames * 4) r.Fail("more actions than the run has room for");
    uint64_t at = 0;
    for (uint64_t i = 0; r.ok() && i < nActions; ++i) {
        const uint64_t step = r.Var();
        // Each step is bounded before it is added, and the running total is checked after the
        // texts are read.
        if (step >= nFrames) r.Fail("an action comes after the last frame");
        at += step;
        ReplayAction a;
        a.name = r.Str();
        a.argument = r.Str();
        if (r.ok() && at >= nFrames) r.Fail("an action comes after the last frame");
        a.frame = static_cast<uint32_t>(at);
        out.actions.push_back(std::move(a));
    }
    const uint64_t nGhost = r.Var();
    // A frame lasts 1 s at most, which is ten points at kGhostStep under a normal time scale, plus
    // the one at the start.
    if (r.ok() && nGhost > nFrames * 10 + 1) r.Fail("the ball's path is longer than the run");
    glm::ivec4 q(0);
    for (uint64_t i = 0; r.ok() && i < nGhost; ++i) {
        for (int k = 0; k < 4; ++k) {
            const int64_t d = r.Zig();
            // The sum is taken in 64 bits, so q stays within 2^30 and the narrowing below loses
            // nothing.
            if (!Small(d, int64_t{1} << 30) || !Small(int64_t{q[k]} + d, int64_t{1} << 30)) {
                r.Fail("the ball's path is out of range");
                break;
            }
            q[k] += static_cast<int32_t>(d);
        }
        out.ghost.push_back(glm::vec4(q) / kGhostGrid);
    }
    if (r.ok() && r.left() != 0) r.Fail("there are stray bytes after the replay");
    if (!r.ok()) return fail(r.error());
    return out;
}

std::optional<Replay> ReadReplayFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read it (" + ec.message() + ")";
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxReplayBytes) {
        error = "more than " + std::to_string(kMaxReplayBytes) + " bytes: not a replay";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Also fails if the file could not be opened or has become shorter since its size was taken.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        error = "cannot read it";
        return std::nullopt;
    }
    return ParseReplay(bytes, error);
}

bool WriteReplayFile(const std::filesystem::path& file, const Replay& replay, std::string& error) {
    std::error_code ec;
    // An error here is not looked at: if the folder is missing, opening the file fails and is
    // reported below.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::string bytes = EncodeReplay(replay);
    auto aside = file;
    aside += ".part";
    {
        // The inner block closes the file before the rename. The ".part" file sits in the same
        // folder, so the rename stays within one file system.
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes the buffered bytes out now, so that a full disk shows in the stream's state
        // before the test.
        out.flush();
        if (!out) {
            error = "cannot write " + aside.string();
            std::filesystem::remove(aside, ec);
            return false;
        }
    }
    std::filesystem::rename(aside, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + " (" + ec.message() + ")";
        std::filesystem::remove(aside, ec);
        return false;
    }
    return true;
}
