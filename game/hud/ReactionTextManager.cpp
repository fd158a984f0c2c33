/*
 * Runs one shared label through a single tween sequence. CreateReactionText sets the text, place
 * and colour at once; the wait, then the glide with its fade, follow on the tween clock, and the
 * completion callback ends the reaction.
 */
#include "game/hud/ReactionTextManager.h"

#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "game/core/Services.h"

BR_PROVIDE_SERVICE(ReactionTexts, ReactionTextManager);

BR_REGISTER_COMPONENT(ReactionTextManager) {
    t.Field("reactionText", &ReactionTextManager::reactionText)
        .Field("startTransform", &ReactionTextManager::startTransform)
        .Field("endTransform", &ReactionTextManager::endTransform);
}

void ReactionTextManager::Start() {
    if (reactionText) reactionText->gameObject()->SetActive(false);
}

void ReactionTextManager::CreateReactionText(const std::string& reaction, const br::Color& color,
                                             std::function<void()> action) {
    // Without a label the action still runs, before this call returns, so a caller that relies on
    // it is not left waiting.
    if (!reactionText) {
        if (action) action();
        return;
    }
    br::GameObject* label = reactionText->gameObject();
    br::Transform* node = label->transform();
    label->SetActive(true);
    reactionText->SetText(reaction);
    if (startTransform) node->SetPosition(startTransform->transform()->position());
    reactionText->SetColor(color);

    // The end is taken now: a node that moves later does not bend a glide under way.
    const glm::vec3 end = endTransform ? endTransform->transform()->position() : node->position();
    // The callbacks run up to 0.8 s later, so they hold Refs and test them before use.
    br::Ref<br::Text> text = reactionText;
    br::Ref<br::GameObject> labelRef = label;
    // Join runs the fade beside the Move rather than after it, so the sequence lasts kWait +
    // kGlide, not kWait + 2 * kGlide.
    br::Tween::Sequence()
        .AppendInterval(kWait)
        .Append(br::Tween::Move(node, end, kGlide).SetEase(br::Ease::InOutSine))
        .Join(br::Tween::Value(1.0f, 0.0f, kGlide,
                               [text, color](float a) {
                                   if (text) text->SetColor({color.r, color.g, color.b, a});
                               },
                               label))
        .OnComplete([labelRef, action = std::move(action)] {
            if (action) action();
            if (labelRef) labelRef->SetActive(false);
        })
        .SetLink(this);
}
