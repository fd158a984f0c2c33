/*
 * Keeps one target's remaining count and shows it as a number or a done mark. DecreaseCount and
 * IncreaseCount change the count, rewrite the text and let ShowDone swap the two displays when the
 * count reaches 0 or leaves it.
 */
#include "game/hud/ItemUI.h"

#include <algorithm>
#include <string>

#include "engine/scene/GameObject.h"

BR_REGISTER_COMPONENT(ItemUI) {
    t.Field("colorType", &ItemUI::colorType)
        .Field("image", &ItemUI::image)
        .Field("countText", &ItemUI::countText)
        .Field("doneImage", &ItemUI::doneImage);
}

void ItemUI::Init(br::SpritePtr sprite, int32_t count, ColorType type) {
    if (image) image->SetSprite(std::move(sprite));
    startCount = count;
    if (countText) countText->SetText(std::to_string(startCount));
    colorType = type;
}

void ItemUI::DecreaseCount() {
    // Tested before the count goes down, so the delivery that takes 1 to 0 still bounces while one
    // arriving at 0 doesn't. The flag stays set until the sequence completes, which keeps a second
    // bounce from scaling the same node.
    if (!animationFlag && startCount > 0) {
        animationFlag = true;
        br::Transform* node = transform();
        bounce_ = br::Tween::Sequence()
                      .Append(br::Tween::Scale(node, kBounceScale, kBounceHalf).SetEase(br::Ease::OutSine))
                      .Append(br::Tween::Scale(node, 1.0f, kBounceHalf).SetEase(br::Ease::InSine))
                      .OnComplete([this] { animationFlag = false; })
                      .SetLink(this);
    }
    // Extra deliveries leave the count at 0 and the done mark on.
    startCount = std::max(startCount - 1, 0);
    if (countText) countText->SetText(std::to_string(startCount));
    if (startCount == 0) ShowDone(true);
}

void ItemUI::IncreaseCount() {
    startCount = std::max(startCount + 1, 0);
    if (countText) countText->SetText(std::to_string(startCount));
    // The target needs cubes again: the number comes back in place of the done mark.
    if (startCount > 0 && showsDone()) ShowDone(false);
}

bool ItemUI::showsDone() const { return doneImage && doneImage->gameObject()->activeSelf(); }

void ItemUI::ShowDone(bool done) {
    if (countText) countText->gameObject()->SetActive(!done);
    if (doneImage) doneImage->gameObject()->SetActive(done);
}
