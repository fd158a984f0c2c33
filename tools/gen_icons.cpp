// Draws the game's UI sprites and writes them as PNG: the cube colour icons, stars, lock, plus,
// tick, heart, coin, the two booster pictures, rounded panels and buttons, the joystick and a
// progress ring. Shapes are signed distance fields, so every edge is anti-aliased exactly.
//
//   gen_icons [output folder]      (default: assets/Resources/Sprites)
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
constexpr float kPi = 3.14159265358979f;

// ---- signed distances, in pixels (negative inside)

float Circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

// `half` is the full half-size, corners included, so r must not exceed its smaller side. With half
// 60 and r 36, a point 60 px right of the centre gives q = (36, -24), and 36 + 0 - 36 = 0, exactly
// on the edge.
float RoundBox(vec2 p, vec2 c, vec2 half, float r) {
    const vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Projects p onto the line from a to b and clamps to its ends, giving a bar with round caps of
// radius r. The two ends must differ, or the division is by zero.
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Keeps the smallest squared distance to an edge while s flips at each edge crossing, so concave
// outlines and either winding work. Needs at least one point, and no two neighbouring points may
// be equal because each edge is divided by its squared length.
float Polygon(vec2 p, const std::vector<vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Counts edges crossing p's row to its right. One end is tested with >= and the other with
        // <, so a corner lying exactly on the row is not counted twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Returns 2n corners, alternating outer and inner radius, starting straight up when `turn` is 0.
// For n = 5 the step is 36 degrees.
std::vector<vec2> StarPoints(vec2 c, float outer, float inner, int n = 5, float turn = 0) {
    std::vector<vec2> v;
    for (int i = 0; i < n * 2; ++i) {
        const float a = kPi / 2 + turn + float(i) * kPi / float(n);
        const float r = i % 2 ? inner : outer;
        v.push_back(c + vec2(std::cos(a), -std::sin(a)) * r);  // image y runs down
    }
    return v;
}

float Heart(vec2 p, vec2 c, float s) {
    // Two circles and a rounded point, in a unit box scaled by s.
    vec2 q = (p - c) / s;
    // Folds the left half onto the right, so one lobe and one half of the point describe the whole
    // heart.
    q.x = std::abs(q.x);
    const float lobe = Circle(q, {0.26f, -0.12f}, 0.3f);
    // The last corner lies just past the fold line, where q.x never goes, so points on the axis
    // fall inside the polygon instead of on its edge.
    const float tip = Polygon(q, {{0.0f, 0.62f}, {0.52f, 0.02f}, {0.0f, -0.2f}, {-0.01f, 0.0f}});
    // Multiplying by s turns unit-box distances back into pixels, which Fill's one-pixel edge ramp
    // relies on. At s = 92 the lobe radius of 0.3 is 27.6 px.
    return std::min(lobe, tip) * s;
}

// ---- a picture: premultiplied colour, composed shape by shape

vec3 Hex(unsigned rgb) { return vec3((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255) / 255.0f; }
// t is not clamped here, so gradients clamp it before calling.
vec3 Mix(vec3 a, vec3 b, float t) { return a + (b - a) * t; }

struct Picture {
    int w, h;
    // Row by row from the top, starting fully transparent. Colour is already multiplied by alpha,
    // and Write undoes that.
    std::vector<vec4> px;
    Picture(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_), vec4(0)) {}

    // Paints `paint` wherever `sdf` is inside, with `alpha`, over what is there.
    void Fill(const std::function<float(vec2)>& sdf, const std::function<vec3(vec2)>& paint, float alpha = 1.0f,
              float soften = 0.0f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples at the pixel's centre, so shapes placed on whole coordinates have their
                // edges between pixels.
                const vec2 p(float(x) + 0.5f, float(y) + 0.5f);
                const float d = sdf(p);
                // Coverage is one half on the edge itself. Unsoftened, it runs from 1 to 0 over
                // one pixel; with `soften` it runs over that many, so at soften 8 a point 2 px
                // outside still gets 0.25.
                const float cover = soften > 0 ? std::clamp(0.5f - d / soften, 0.0f, 1.0f) : std::clamp(0.5f - d, 0.0f, 1.0f);
                if (cover <= 0) continue;
                const float a = cover * alpha;
                vec4& dst = px[size_t(y) * size_t(w) + size_t(x)];
                // Premultiplied "over": half-covered white on an empty pixel stores 0.5 in all
                // four channels, and what lay beneath keeps the remaining 1 - a. Fills therefore
                // have to be issued from back to front.
                dst = vec4(paint(p) * a, a) + dst * (1.0f - a);
            }
    }
    void Fill(const std::function<float(vec2)>& sdf, vec3 color, float alpha = 1.0f, float soften = 0.0f) {
        Fill(sdf, [color](vec2) { return color; }, alpha, soften);
    }
    // A soft drop shadow under a shape.
    void Shadow(const std::function<float(vec2)>& sdf, vec2 offset, float blur, float alpha) {
        // Adding half the blur cancels the ramp's outer half: the shadow is zero at the shifted
        // outline and full `blur` pixels inside it. With offset 4 and blur 8, coverage just below
        // the shape's bottom edge is 4 / 8 = 0.5, before alpha.
        Fill([&](vec2 p) { return sdf(p - offset) + blur * 0.5f; }, vec3(0), alpha, blur);
    }

    bool Write(const std::filesystem::path& file) const {
        std::vector<unsigned char> out(px.size() * 4);
        for (size_t i = 0; i < px.size(); ++i) {
            const vec4 c = px[i];
            // PNG stores colour not multiplied by alpha, so it is divided out here; empty pixels
            // would divide by zero and become black instead.
            const vec3 straight = c.a > 0 ? vec3(c) / c.a : vec3(0);
            for (int k = 0; k < 3; ++k) out[i * 4 + size_t(k)] = static_cast<unsigned char>(std::clamp(straight[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            out[i * 4 + 3] = static_cast<unsigned char>(std::clamp(c.a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        return stbi_write_png(file.string().c_str(), w, h, 4, out.data(), w * 4) != 0;
    }
};

// ---- the pictures

struct CubeColor {
    const char* name;
    unsigned rgb;
};
// The order matters: main numbers the symbols 1 to 7 while walking this table, and SymbolShape
// expects those numbers. The names become part of the file names.
constexpr CubeColor kColors[] = {{"BLACK", 0x3A3F4B}, {"BLUE", 0x3388FA}, {"GREEN", 0x4CCB5C}, {"ORANGE", 0xFF9429},
                                 {"PURPLE", 0x9B5CE6}, {"RED", 0xF04452}, {"YELLOW", 0xFFD633}};

// An isometric cube with soft edges: top, left and right faces in their own colours.
Picture Cube(vec3 top, vec3 left, vec3 right) {
    Picture p(128, 128);
    const vec2 c(64, 66);
    const float r = 50, k = 0.866f;  // half-diagonal and cos 30
    const vec2 up = c + vec2(0, -r), lu = c + vec2(-r * k, -r / 2), ld = c + vec2(-r * k, r / 2), dn = c + vec2(0, r),
               rd = c + vec2(r * k, r / 2), ru = c + vec2(r * k, -r / 2);
    // Corners pulled in to 0.86 * 50 = 43 px and grown by 7 reach 50 again, while the flat sides
    // end at about 44.2 px, close to the sharp hexagon's 43.3.
    const float round = 7;
    auto hexagon = [=](vec2 q) { return Polygon(q, {up, ru, rd, dn, ld, lu}) + 0.0f; };
    // The silhouette pulled in and rounded out again: soft corners.
    auto body = [=](vec2 q) { return Polygon(q, {c + (up - c) * 0.86f, c + (ru - c) * 0.86f, c + (rd - c) * 0.86f,
                                                  c + (dn - c) * 0.86f, c + (ld - c) * 0.86f, c + (lu - c) * 0.86f}) - round; };
    (void)hexagon;
    p.Shadow(body, {0, 5}, 8, 0.35f);
    // The larger of two distances is their overlap, so a face never spills past the rounded body.
    // The returned lambda copies `face`, which is gone once clip returns.
    auto clip = [&](std::vector<vec2> face) { return [face, body](vec2 q) { return std::max(Polygon(q, face), body(q)); }; };
    // A full undercoat. Where two faces meet, each covers the edge pixels only partly, and without
    // this the shadow or background would show through the seam.
    p.Fill(body, right * 0.8f);
    // The extra points push the face's outer side beyond the silhouette, leaving the rounded body
    // to shape that edge. The seams through c stay where they are.
    p.Fill(clip({lu, c, dn, ld, ld + vec2(-20, 0), lu + vec2(-20, -10)}), [&](vec2 q) {
        return Mix(left, left * 0.85f, std::clamp((q.y - 40) / 80, 0.0f, 1.0f));
    });
    p.Fill(clip({c, ru, ru + vec2(20, -10), rd + vec2(20, 0), rd, dn}), [&](vec2 q) {
        return Mix(right, right * 0.8f, std::clamp((q.y - 40) / 80, 0.0f, 1.0f));
    });
    // Must follow the side faces, because the widened corners make it overlap them: its lower
    // right edge is at about y = 45 where ru is at 41.
    p.Fill(clip({up + vec2(0, -30), ru + vec2(30, -10), c, lu + vec2(-30, -10)}), [&](vec2 q) {
        return Mix(glm::min(top * 1.12f + vec3(0.08f), vec3(1)), top, std::clamp((q.y - 16) / 50, 0.0f, 1.0f));
    });
    // A glint on the top face.
    p.Fill([&](vec2 q) { return Segment(q, c + vec2(-18, -34), c + vec2(-4, -41), 3.2f); }, vec3(1), 0.55f);
    return p;
}

// The colour-blind symbols, one per cube colour (the cube shader draws the same shapes on every
// face): in a unit square centred on 0 with y up, a signed distance (negative inside).
// 1 ring (black), 2 disc (blue), 3 triangle (green), 4 diamond (orange), 5 cross (purple),
// 6 plus (red), 7 bar (yellow).
float SymbolShape(int symbol, vec2 p) {
    // Folds p into one quadrant, enough for the shapes symmetric about both axes; the triangle
    // works from p itself.
    const vec2 q = glm::abs(p);
    switch (symbol) {
        // A band 0.075 either side of radius 0.25, so the ring spans 0.175 to 0.325.
        case 1: return std::abs(glm::length(p) - 0.25f) - 0.075f;
        case 2: return glm::length(p) - 0.28f;
        case 3: {
            // r is half the side length and k is the square root of 3. The 0.04 added to y lowers
            // the triangle, putting its base at about -0.225 and its tip at about 0.33.
            const float k = 1.7320508f, r = 0.32f;
            vec2 t(std::abs(p.x) - r, p.y + 0.04f + r / k);
            // Points nearer the slanted side are reflected so that side lands on the base line;
            // after that one horizontal edge is all that has to be measured.
            if (t.x + k * t.y > 0.0f) t = vec2(t.x - k * t.y, -k * t.x - t.y) * 0.5f;
            t.x -= std::clamp(t.x, -2.0f * r, 0.0f);
            return -glm::length(t) * (t.y < 0.0f ? -1.0f : 1.0f);
        }
        // The factor 1 / sqrt(2) turns the sum of the coordinates into distance measured square to
        // the slanted side.
        case 4: return (q.x + q.y - 0.34f) * 0.7071f;
        case 5: return std::max(std::abs(q.x - q.y) * 0.7071f - 0.075f, std::max(q.x, q.y) - 0.3f);
        case 6: return std::min(std::max(q.x - 0.3f, q.y - 0.085f), std::max(q.x - 0.085f, q.y - 0.3f));
        case 7: return std::max(q.x - 0.32f, q.y - 0.1f);
        // Outside everywhere, so an unknown number draws neither symbol nor halo.
        default: return 1.0f;
    }
}

// The ink a symbol is drawn in over a colour: dark on light colours, light on dark ones.
vec3 SymbolInk(vec3 base) {
    // Perceived brightness, weighted towards green. Yellow scores about 0.81 and gets dark ink;
    // the table's BLACK scores about 0.25 and gets light ink.
    const float l = glm::dot(base, vec3(0.299f, 0.587f, 0.114f));
    return l > 0.45f ? base * 0.25f : Mix(base, vec3(1.0f), 0.8f);
}

// A target icon with its colour's symbol over the middle of the cube, ringed in the other tone.
Picture WithSymbol(Picture p, vec3 base, int symbol) {
    const vec2 c(64, 68);
    const float size = 66;  // pixels across the unit square
    // Flips y, since SymbolShape has it pointing up, and scales the result back to pixels so edges
    // and the halo width come out right.
    auto shape = [=](vec2 q) { return SymbolShape(symbol, vec2(q.x - c.x, c.y - q.y) / size) * size; };
    const vec3 ink = SymbolInk(base);
    const vec3 halo = glm::dot(ink, vec3(0.299f, 0.587f, 0.114f)) > 0.45f ? vec3(0.1f) : vec3(1.0f);
    // The symbol grown by 3.5 px goes down first; the ink then covers all but that rim.
    p.Fill([&](vec2 q) { return shape(q) - 3.5f; }, halo, 0.9f);
    p.Fill(shape, ink);
    return p;
}

Picture Star(vec3 fill, vec3 rim) {
    Picture p(128, 128);
    const vec2 c(64, 68);
    auto star = [&](vec2 q) { return Polygon(q, StarPoints(c, 56, 26)) - 4; };
    p.Shadow(star, {0, 4}, 8, 0.3f);
    p.Fill(star, rim);
    // The rim star is grown by 4 px and this one shrunk by 3, leaving a 7 px border.
    p.Fill([&](vec2 q) { return Polygon(q, StarPoints(c, 56, 26)) + 3; },
           [&](vec2 q) { return Mix(glm::min(fill * 1.15f, vec3(1)), fill * 0.92f, std::clamp((q.y - 20) / 90, 0.0f, 1.0f)); });
    p.Fill([&](vec2 q) { return Segment(q, c + vec2(-20, -14), c + vec2(-8, -30), 4); }, vec3(1), 0.5f);
    return p;
}

Picture Lock() {
    Picture p(128, 128);
    const vec3 metal = Hex(0x8A93A6), body = Hex(0xFFC93D);
    auto shackle = [](vec2 q) {
        const float ring = std::abs(Circle(q, {64, 52}, 26)) - 8;
        return std::max(ring, q.y - 62);  // the upper half of a ring...
    };
    // The legs continue the ring's ends: x is 64 -/+ 26 and the radius 8 matches half the ring's
    // thickness.
    auto legs = [](vec2 q) { return std::min(Segment(q, {38, 52}, {38, 70}, 8), Segment(q, {90, 52}, {90, 70}, 8)); };
    auto box = [](vec2 q) { return RoundBox(q, {64, 86}, {40, 30}, 12); };
    p.Shadow(box, {0, 4}, 8, 0.3f);
    p.Fill([&](vec2 q) { return std::min(shackle(q), legs(q)); }, [&](vec2 q) {
        return Mix(metal * 1.2f, metal * 0.8f, std::clamp((q.y - 20) / 50, 0.0f, 1.0f));
    });
    // Painted after the shackle to hide the leg ends and the ring's cut at y = 62, since the box
    // begins at y = 56.
    p.Fill(box, [&](vec2 q) { return Mix(body * 1.05f, Hex(0xE8A317), std::clamp((q.y - 56) / 60, 0.0f, 1.0f)); });
    p.Fill([](vec2 q) { return std::min(Circle(q, {64, 82}, 8), RoundBox(q, {64, 94}, {3.5f, 10}, 3)); }, Hex(0x6B4A12));
    return p;
}

Picture Badge(vec3 color, const std::function<float(vec2)>& mark) {
    Picture p(128, 128);
    auto disc = [](vec2 q) { return Circle(q, {64, 64}, 56); };
    p.Shadow(disc, {0, 4}, 8, 0.3f);
    p.Fill(disc, color * 0.78f);
    // Four pixels smaller and four higher than the rim disc, so both tops touch y = 8 and the dark
    // lip shows 8 px at the bottom. Marks are centred on this face, at (64, 60).
    p.Fill([](vec2 q) { return Circle(q, {64, 60}, 52); },
           [&](vec2 q) { return Mix(glm::min(color * 1.15f, vec3(1)), color, std::clamp((q.y - 10) / 100, 0.0f, 1.0f)); });
    p.Shadow(mark, {0, 3}, 4, 0.25f);
    p.Fill(mark, vec3(1));
    return p;
}

// A cog: teeth round a ring, a hole in the middle.
float Gear(vec2 q, vec2 c, float outer, float inner, float hole, int teeth) {
    const vec2 d = q - c;
    const float a = std::atan2(d.y, d.x);
    const float sector = 2.0f * kPi / float(teeth);
    // fmod keeps the sign of its input, so a full turn is added to make the angle positive. With 8
    // teeth a sector is 45 degrees and the first tooth is centred at 11.25.
    const float local = std::fmod(a + 2.0f * kPi + sector * 0.25f, sector) - sector * 0.5f;  // -half..half
    const float r = glm::length(d);
    const float toothHalf = sector * 0.26f;
    // Angle times radius is arc length, so teeth widen outwards and the distance is approximate.
    const float tooth = std::max(std::abs(local) * r - toothHalf * r, r - outer);  // a block out to `outer`
    const float body = r - inner;
    // Joins teeth and body, then cuts the hole, whose distance is negated so its inside counts as
    // outside.
    return std::max(std::min(body, tooth), hole - r);
}

Picture Heart() {
    Picture p(128, 128);
    const vec3 red = Hex(0xF03E52);
    auto heart = [](vec2 q) { return Heart(q, {64, 62}, 92); };
    p.Shadow(heart, {0, 4}, 8, 0.3f);
    p.Fill(heart, red * 0.75f);
    p.Fill([](vec2 q) { return Heart(q, {64, 60}, 86); },
           [&](vec2 q) { return Mix(Hex(0xFF6B7A), red, std::clamp((q.y - 20) / 80, 0.0f, 1.0f)); });
    p.Fill([](vec2 q) { return Segment(q, {36, 42}, {46, 32}, 5); }, vec3(1), 0.6f);
    return p;
}

Picture Coin() {
    Picture p(128, 128);
    const vec3 gold = Hex(0xFFC21A), dark = Hex(0xD98E04);
    auto disc = [](vec2 q) { return Circle(q, {64, 64}, 56); };
    p.Shadow(disc, {0, 4}, 8, 0.3f);
    p.Fill(disc, dark);
    p.Fill([](vec2 q) { return Circle(q, {64, 61}, 54); }, [&](vec2 q) {
        return Mix(Hex(0xFFE066), gold, std::clamp((q.y - 10) / 90, 0.0f, 1.0f));
    });
    p.Fill([](vec2 q) { return std::abs(Circle(q, {64, 61}, 40)) - 3; }, dark, 0.8f);
    p.Fill([](vec2 q) { return Polygon(q, StarPoints({64, 63}, 26, 11)) - 1.5f; }, dark);
    p.Fill([](vec2 q) { return Segment(q, {34, 40}, {44, 28}, 4); }, vec3(1), 0.55f);
    return p;
}

Picture Clock() {
    Picture p(128, 128);
    const vec3 blue = Hex(0x3388FA);
    auto disc = [](vec2 q) { return Circle(q, {64, 66}, 52); };
    // Two bells on top, then the face.
    p.Shadow(disc, {0, 4}, 8, 0.3f);
    // Drawn before the disc, which covers the lower parts of both bells.
    p.Fill([](vec2 q) { return std::min(Circle(q, {30, 26}, 16), Circle(q, {98, 26}, 16)); }, Hex(0xF04452));
    p.Fill([](vec2 q) { return RoundBox(q, {64, 14}, {8, 6}, 3); }, Hex(0x2460C8));
    p.Fill(disc, [&](vec2 q) { return Mix(blue * 1.1f, blue * 0.85f, std::clamp((q.y - 14) / 100, 0.0f, 1.0f)); });
    p.Fill([](vec2 q) { return Circle(q, {64, 66}, 40); }, vec3(1));
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * kPi / 6;
        // Clockwise from twelve o'clock: i = 3 gives (1, 0), pointing right. Every third mark is 6
        // px long, the rest 3.
        const vec2 d(std::sin(a), -std::cos(a));
        const float len = i % 3 ? 3 : 6;
        p.Fill([=](vec2 q) { return Segment(q, vec2(64, 66) + d * 34.0f, vec2(64, 66) + d * (34 - len), 2); }, Hex(0x8A93A6));
    }
    p.Fill([](vec2 q) { return std::min(Segment(q, {64, 66}, {64, 40}, 4), Segment(q, {64, 66}, {82, 74}, 4)); }, Hex(0x2B2F3A));
    p.Fill([](vec2 q) { return Circle(q, {64, 66}, 6); }, Hex(0xF04452));
    return p;
}

Picture SizeUp() {
    Picture p(128, 128);
    const vec3 ball = Hex(0x9B5CE6), green = Hex(0x4CCB5C);
    auto sphere = [](vec2 q) { return Circle(q, {56, 72}, 46); };
    p.Shadow(sphere, {0, 4}, 8, 0.3f);
    p.Fill(sphere, [&](vec2 q) {
        const float t = std::clamp(glm::length(q - vec2(40, 54)) / 80, 0.0f, 1.0f);
        return Mix(glm::min(ball * 1.45f, vec3(1)), ball * 0.7f, t);
    });
    p.Fill([](vec2 q) { return Circle(q, {40, 54}, 9); }, vec3(1), 0.45f);
    auto arrow = [](vec2 q) {
        const float head = Polygon(q, {{96, 14}, {122, 48}, {70, 48}}) - 3;
        const float shaft = RoundBox(q, {96, 66}, {11, 22}, 4);
        return std::min(head, shaft);
    };
    p.Shadow(arrow, {0, 3}, 5, 0.35f);
    // A white outline 3 px wide around the arrow. Its right corner reaches 122 + 3 + 3 = 128, the
    // picture's edge, so the arrow has no room to grow that way.
    p.Fill([&](vec2 q) { return arrow(q) - 3; }, vec3(1));
    p.Fill(arrow, [&](vec2 q) { return Mix(green * 1.15f, green * 0.85f, std::clamp((q.y - 8) / 80, 0.0f, 1.0f)); });
    return p;
}

// White and tintable, for 9-slicing: a rounded panel with a faint bottom shade.
Picture Panel(bool outline) {
    Picture p(128, 128);
    auto box = [](vec2 q) { return RoundBox(q, {64, 64}, {60, 60}, 36); };
    p.Fill(box, vec3(0.88f));
    // Shares its top edge with the box but ends 4 px higher at the bottom, which leaves the shade
    // visible there.
    p.Fill([](vec2 q) { return RoundBox(q, {64, 62}, {60, 58}, 34); }, vec3(1));
    // A 5 px line centred 4 px inside the edge, so the outline stays within the panel.
    if (outline) p.Fill([&](vec2 q) { return std::abs(box(q) + 4) - 2.5f; }, vec3(0.8f));
    return p;
}

// A pill button with a darker lip below, 9-sliced sideways.
Picture Pill() {
    Picture p(192, 128);
    // The radius equals the half-height, making the ends half circles. `dy` lowers the shape for
    // the shadow and the lip.
    auto shape = [](vec2 q, float dy) { return RoundBox(q, {96, 60 + dy}, {88, 48}, 48); };
    p.Shadow([&](vec2 q) { return shape(q, 4); }, {0, 3}, 6, 0.3f);
    p.Fill([&](vec2 q) { return shape(q, 6); }, vec3(0.72f));
    p.Fill([&](vec2 q) { return shape(q, 0); }, [](vec2 q) { return Mix(vec3(1), vec3(0.9f), std::clamp((q.y - 14) / 90, 0.0f, 1.0f)); });
    p.Fill([](vec2 q) { return RoundBox(q, {96, 30}, {60, 7}, 7); }, vec3(1), 0.55f);
    return p;
}

Picture RoundButton() {
    Picture p(256, 256);
    p.Shadow([](vec2 q) { return Circle(q, {128, 134}, 116); }, {0, 4}, 10, 0.3f);
    p.Fill([](vec2 q) { return Circle(q, {128, 134}, 116); }, vec3(0.72f));
    p.Fill([](vec2 q) { return Circle(q, {128, 124}, 116); },
           [](vec2 q) { return Mix(vec3(1), vec3(0.9f), std::clamp((q.y - 10) / 230, 0.0f, 1.0f)); });
    p.Fill([](vec2 q) { return Segment(q, {76, 60}, {110, 40}, 9); }, vec3(1), 0.5f);
    return p;
}

Picture JoystickBase() {
    Picture p(256, 256);
    p.Fill([](vec2 q) { return Circle(q, {128, 128}, 124); }, vec3(1), 0.18f);
    p.Fill([](vec2 q) { return std::abs(Circle(q, {128, 128}, 116)) - 6; }, vec3(1), 0.75f);
    return p;
}

Picture JoystickKnob() {
    Picture p(128, 128);
    p.Shadow([](vec2 q) { return Circle(q, {64, 64}, 52); }, {0, 4}, 10, 0.35f);
    p.Fill([](vec2 q) { return Circle(q, {64, 62}, 52); }, [](vec2 q) {
        return Mix(vec3(1), vec3(0.82f), std::clamp(glm::length(q - vec2(50, 44)) / 90, 0.0f, 1.0f));
    });
    return p;
}

// The outer radius stays 124 whatever the thickness, which grows inwards: 28 gives a band from 96
// to 124.
Picture Ring(float thickness) {
    Picture p(256, 256);
    p.Fill([=](vec2 q) { return std::abs(Circle(q, {128, 128}, 124 - thickness / 2)) - thickness / 2; }, vec3(1));
    return p;
}

Picture Disc() {
    Picture p(128, 128);
    p.Fill([](vec2 q) { return Circle(q, {64, 64}, 62); }, vec3(1));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1])
                                               : std::filesystem::path(BR_ASSET_DIR) / "Resources" / "Sprites";
    // An existing folder is fine; a real failure throws, as no error code is passed.
    std::filesystem::create_directories(dir);
    int failed = 0;
    // A failed write is reported and counted but does not stop the run, so the other sprites are
    // still made.
    auto save = [&](const Picture& p, const std::string& name) {
        if (!p.Write(dir / (name + ".png"))) {
            std::fprintf(stderr, "gen_icons: cannot write %s\n", (dir / (name + ".png")).string().c_str());
            ++failed;
        }
    };
    // Writes the slicing margins beside the PNG under the same base name, in the order left,
    // bottom, right, top.
    auto border = [&](const std::string& name, int l, int b, int r, int t) {
        const std::filesystem::path f = dir / (name + ".sprite.json");
        if (FILE* out = std::fopen(f.string().c_str(), "w")) {
            std::fprintf(out, "{\"border\": [%d, %d, %d, %d]}\n", l, b, r, t);
            std::fclose(out);
        } else {
            ++failed;
        }
    };

    // Advances once per colour, in step with the order of kColors.
    int symbol = 1;
    for (const CubeColor& c : kColors) {
        const vec3 base = Hex(c.rgb);
        const Picture cube = Cube(base, base * 0.88f, base * 0.7f);
        save(cube, std::string("Cube_") + c.name);
        save(WithSymbol(cube, base, symbol++), std::string("Cube_") + c.name + "_Symbol");
    }
    save(Cube(Hex(0xFFD633), Hex(0xF04452), Hex(0x3388FA)), "Cube_MULTI");
    save(Star(Hex(0xFFD633), Hex(0xE89B0C)), "Star");
    save(Star(Hex(0xC9CED8), Hex(0x9AA1AE)), "StarEmpty");
    save(Lock(), "Lock");
    save(Badge(Hex(0x4CCB5C), [](vec2 q) { return std::min(RoundBox(q, {64, 60}, {30, 8}, 5), RoundBox(q, {64, 60}, {8, 30}, 5)); }),
         "Plus");
    save(Badge(Hex(0x4CCB5C), [](vec2 q) { return std::min(Segment(q, {38, 62}, {56, 80}, 8), Segment(q, {56, 80}, {90, 42}, 8)); }),
         "Tick");
    save(Heart(), "Heart");
    save(Badge(Hex(0x8A93A6), [](vec2 q) { return Gear(q, {64, 60}, 40, 30, 12, 8); }), "Gear");
    save(Badge(Hex(0x3A86FF), [](vec2 q) { return std::min(RoundBox(q, {50, 60}, {8, 26}, 4), RoundBox(q, {78, 60}, {8, 26}, 4)); }),
         "Pause");
    save(Badge(Hex(0xEF476F), [](vec2 q) { return std::min(Segment(q, {42, 38}, {86, 82}, 8), Segment(q, {86, 38}, {42, 82}, 8)); }),
         "Close");
    save(Coin(), "Coin");
    save(Clock(), "BoosterTime");
    save(SizeUp(), "BoosterSize");
    save(Panel(false), "Panel");
    // The margin must contain the whole rounded corner, which ends at 4 + 36 = 40 px; changing
    // Panel's radius or inset means checking this too.
    border("Panel", 48, 48, 48, 48);
    save(Panel(true), "PanelOutline");
    border("PanelOutline", 48, 48, 48, 48);
    save(Pill(), "ButtonPill");
    // The round ends finish at x = 8 + 48 = 56, inside the 64 px margins. Top and bottom are 0
    // because the pill is sliced sideways only.
    border("ButtonPill", 64, 0, 64, 0);
    save(RoundButton(), "ButtonRound");
    save(JoystickBase(), "JoystickBase");
    save(JoystickKnob(), "JoystickKnob");
    save(Ring(28), "Ring");
    save(Disc(), "Circle");
    if (failed) return 1;
    std::printf("gen_icons: wrote the sprites to %s\n", dir.string().c_str());
    return 0;
}
