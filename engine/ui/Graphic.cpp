#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace br {

BR_REGISTER_COMPONENT(Image) { Image::Describe(t); }

void Image::Describe(TypeBuilder<Image>& t) {
    DescribeGraphic(t);
    t.Field("sprite", &Image::sprite_);
    t.Field("imageType", &Image::type_);  // "type" names the component in files
    t.Field("fillMethod", &Image::fillMethod_);
    t.Field("fillAmount", &Image::fillAmount_);
    t.Field("fillOrigin", &Image::fillOrigin_);
    t.Field("fillClockwise", &Image::fillClockwise_);
    t.Field("preserveAspect", &Image::preserveAspect_);
    t.Field("borderScale", &Image::borderScale_);
}

void Image::SetFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }

UIRect Image::drawRect() const {
    RectTransform* rt = rectTransform();
    UIRect r = rt ? rt->rect() : UIRect{};
    if (preserveAspect_ && sprite_ && type_ != ImageType::Sliced && r.size.x > 0 && r.size.y > 0) {
        const float aspect = float(sprite_->width()) / float(sprite_->height());
        glm::vec2 s = r.size;
        if (s.x / s.y > aspect) s.x = s.y * aspect;
        else s.y = s.x / aspect;
        r.min += (r.size - s) * 0.5f;
        r.size = s;
    }
    return r;
}

void Image::Populate(UIMesh& mesh, const glm::mat4& toScreen, float alpha, const Color& tint) {
    const UIRect r = drawRect();
    if (r.size.x <= 0 || r.size.y <= 0) return;
    mesh.Begin(sprite_, toScreen, alpha, tint);
    if (type_ == ImageType::Sliced && sprite_ && sprite_->border() != glm::vec4(0.0f)) {
        PopulateSliced(mesh, r);
        return;
    }
    if (type_ == ImageType::Filled) {
        if (fillAmount_ <= 0.0f) return;
        if (fillMethod_ == FillMethod::Radial360 && fillAmount_ < 1.0f) {
            PopulateRadial(mesh, r);
            return;
        }
        if (fillMethod_ == FillMethod::Horizontal) {
            const float w = r.size.x * fillAmount_;
            if (fillOrigin_ == 1) {
                const float x0 = r.max().x - w;
                mesh.AddQuad({x0, r.min.y}, r.max(), {1.0f - fillAmount_, 1}, {1, 0}, color_);
            } else {
                mesh.AddQuad(r.min, {r.min.x + w, r.max().y}, {0, 1}, {fillAmount_, 0}, color_);
            }
            return;
        }
    }
    // Sprite rows run from the top, local y runs up: the rect's bottom samples v = 1.
    mesh.AddQuad(r.min, r.max(), {0, 1}, {1, 0}, color_);
}

void Image::PopulateSliced(UIMesh& mesh, const UIRect& r) {
    const glm::vec4 b = sprite_->border();  // left, bottom, right, top, in sprite pixels
    const glm::vec2 texSize(sprite_->width(), sprite_->height());
    glm::vec4 d = b * borderScale_;
    // Borders that do not fit shrink together, so corners stay round and never overlap.
    const float kx = (d.x + d.z) > r.size.x ? r.size.x / (d.x + d.z) : 1.0f;
    const float ky = (d.y + d.w) > r.size.y ? r.size.y / (d.y + d.w) : 1.0f;
    d.x *= kx;
    d.z *= kx;
    d.y *= ky;
    d.w *= ky;
    const float xs[4] = {r.min.x, r.min.x + d.x, r.max().x - d.z, r.max().x};
    const float ys[4] = {r.min.y, r.min.y + d.y, r.max().y - d.w, r.max().y};
    const float us[4] = {0, b.x / texSize.x, 1 - b.z / texSize.x, 1};
    const float vs[4] = {1, 1 - b.y / texSize.y, b.w / texSize.y, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            mesh.AddQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color_);
        }
}

void Image::PopulateRadial(UIMesh& mesh, const UIRect& r) {
    // A fan from the centre, swept in the rect's normalised square so the cut looks the same on
    // any aspect. Boundary points: where the start and end rays leave the square, plus every
    // corner in between.
    const float pi = glm::pi<float>();
    const float starts[4] = {-pi / 2, 0.0f, pi / 2, pi};  // bottom, right, top, left
    const float a0 = starts[std::clamp(fillOrigin_, 0, 3)];
    const float sweep = fillAmount_ * 2.0f * pi * (fillClockwise_ ? -1.0f : 1.0f);
    auto edge = [](float a) {
        glm::vec2 d(std::cos(a), std::sin(a));
        return d / std::max(std::abs(d.x), std::abs(d.y));
    };
    auto toLocal = [&](glm::vec2 n) { return r.min + (n * 0.5f + 0.5f) * r.size; };
    auto toUv = [](glm::vec2 n) { return glm::vec2(n.x * 0.5f + 0.5f, 0.5f - n.y * 0.5f); };

    std::vector<glm::vec2> pts{edge(a0)};
    // Corners sit at 45 + k * 90 degrees; walk them in the sweep's direction.
    const float step = pi / 2;
    const float dir = sweep < 0 ? -1.0f : 1.0f;
    float corner = pi / 4 + step * (dir > 0 ? std::ceil((a0 - pi / 4) / step + 1e-4f) : std::floor((a0 - pi / 4) / step - 1e-4f));
    while ((corner - a0) * dir < std::abs(sweep)) {
        pts.push_back(edge(corner));
        corner += step * dir;
    }
    pts.push_back(edge(a0 + sweep));

    const uint32_t c = mesh.AddVertex(toLocal({0, 0}), toUv({0, 0}), color_);
    uint32_t prev = mesh.AddVertex(toLocal(pts[0]), toUv(pts[0]), color_);
    for (size_t i = 1; i < pts.size(); ++i) {
        const uint32_t v = mesh.AddVertex(toLocal(pts[i]), toUv(pts[i]), color_);
        mesh.AddTriangle(c, prev, v);
        prev = v;
    }
}

}  // namespace br
