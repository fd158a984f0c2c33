#pragma once
// Things the UI draws: the Graphic base (colour, pointer target) and Image.
//
// Image shows a sprite (white when none) tinted by its colour over its node's rect. Types:
// Simple stretches the sprite (or fits it, keeping its aspect, with `preserveAspect`); Sliced
// keeps the sprite's 9-slice border unstretched (panels with rounded corners); Filled shows
// `fillAmount` of it, cut Horizontal (origin 0 = left, 1 = right) or Radial360 (origin
// 0 = bottom, 1 = right, 2 = top, 3 = left; clockwise by default).
//
//   // given: br::GameObject* go
//   auto* img = go->AddComponent<br::Image>();
//   img->SetSprite(br::Sprite::Load("Sprites/Ring"));
//   img->SetType(br::ImageType::Filled);
//   img->SetFillMethod(br::FillMethod::Radial360);
//   img->SetFillAmount(0.25f);
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UIMesh.h"

namespace br {

class Graphic : public Component {
public:
    // Tween hooks: the colour, or its alpha alone.
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }

    // Whether the pointer can hit it (and so be stopped by it).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Adds the graphic's triangles; the mesh already holds the matrix and the group alpha.
    virtual void Populate(UIMesh& mesh, const glm::mat4& toScreen, float alpha, const Color& tint) = 0;

    // The shared fields, for the Describe of each graphic type.
    template <class T>
    static void DescribeGraphic(TypeBuilder<T>& t) {
        t.Field("color", &Graphic::color_);
        t.Field("raycastTarget", &Graphic::raycastTarget_);
    }

protected:
    Color color_ = Color::White();
    bool raycastTarget_ = true;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Radial360 };

class Image : public Graphic {
public:
    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr s) { sprite_ = std::move(s); }
    ImageType type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // Tween hook.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v) { fillClockwise_ = v; }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v) { preserveAspect_ = v; }
    // Canvas units per border pixel of a sliced sprite.
    float borderScale() const { return borderScale_; }
    void SetBorderScale(float s) { borderScale_ = s; }

    // Where the sprite is drawn inside the rect (the rect itself unless the aspect is kept).
    UIRect drawRect() const;
    void Populate(UIMesh& mesh, const glm::mat4& toScreen, float alpha, const Color& tint) override;

    static void Describe(TypeBuilder<Image>& t);

private:
    void PopulateSliced(UIMesh& mesh, const UIRect& r);
    void PopulateRadial(UIMesh& mesh, const UIRect& r);

    SpritePtr sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
    float borderScale_ = 1.0f;
};

}  // namespace br

BR_ENUM_NAMES(br::ImageType, "Simple", "Sliced", "Filled");
BR_ENUM_NAMES(br::FillMethod, "Horizontal", "Radial360");
