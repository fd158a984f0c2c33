/*
 * Holds an RGBA colour as four floats, opaque white by default, and converts it to and from
 * glm::vec4.
 */
#pragma once
#include <glm/vec4.hpp>

namespace br {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
    bool operator==(const Color&) const = default;

    // t is not clamped: a channel going from 0 to 1 gives 1.5 at t = 1.5.
    static Color Lerp(const Color& a, const Color& b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

}  // namespace br
