#pragma once
// Shared by the UI tests: a fixture with a canvas on a known screen, node builders, pointer
// helpers, and a headless GL context (EGL surfaceless) with an offscreen framebuffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace br::test {

class UIFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Input::Reset();
        Input::SetScreenSize({540, 960});
        canvasObject = scene().CreateGameObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        Input::Reset();
        Input::SetScreenSize({540, 960});
    }

    UISystem& ui() { return Engine::Get().GetModule<UISystem>(); }

    // A node under `parent` (the canvas when null), laid out in canvas units.
    GameObject* Node(const std::string& name, GameObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                     glm::vec2 pivot, glm::vec2 anchored, glm::vec2 sizeDelta) {
        GameObject* go = scene().CreateGameObject(name, (parent ? parent : canvasObject)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(sizeDelta);
        rt->SetAnchoredPosition(anchored);
        return go;
    }
    // A centred box of a size at an offset from the parent's centre, with an image.
    Image* Box(const std::string& name, GameObject* parent, glm::vec2 offset, glm::vec2 size, Color c = Color::White()) {
        GameObject* go = Node(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size);
        auto* img = go->AddComponent<Image>();
        img->SetColor(c);
        return img;
    }
    template <class T>
    T* Control(const std::string& name, GameObject* parent, glm::vec2 offset, glm::vec2 size) {
        return Box(name, parent, offset, size)->gameObject()->template AddComponent<T>();
    }

    // Screen pixels of a canvas point (the canvas centre is the screen centre).
    glm::vec2 Px(glm::vec2 canvasFromCentre) const {
        return Input::screenSize() * 0.5f + canvasFromCentre * canvas->scaleFactor();
    }

    void Press(glm::vec2 screen) {
        Input::BeginFrame();
        Input::PointerDown(screen);
        step();
    }
    void Drag(glm::vec2 screen) {
        Input::BeginFrame();
        Input::PointerMove(screen);
        step();
    }
    void Release(glm::vec2 screen) {
        Input::BeginFrame();
        Input::PointerUp(screen);
        step();
    }
    void Tap(glm::vec2 screen) {
        Press(screen);
        Release(screen);
    }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

// One GL 4.3 core context for the whole test binary, made through EGL surfaceless (Mesa's
// llvmpipe works with no display), drawing into a framebuffer object.
class HeadlessGL {
public:
    // Null, with the reason in `error`, when the machine has no EGL or GL.
    static HeadlessGL* Get(std::string& error);
    void MakeTarget(int width, int height);
    void Clear(float r, float g, float b, float a);
    // RGBA rows from the top, as image files keep them.
    std::vector<uint8_t> ReadPixels() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    unsigned fbo_ = 0, color_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace br::test
