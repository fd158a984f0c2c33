/*
 * Opens and closes pop-up panels by fading a group and sliding a window side by side. Open and
 * Close share Build, which makes the sequence, and differ in end values, easing and the handling
 * of the panel object. Report is separate: neither of them calls it.
 */
#include "game/core/PopUp.h"

#include <algorithm>

#include "engine/services/Analytics.h"

namespace PopUp {
namespace {

br::TweenSequence Build(br::PanelGroup* group, br::Transform* window, const glm::vec3& to, float alpha, br::Ease ease,
                        float time, const br::Object* link, const Options& options) {
    auto seq = br::Tween::Sequence();
    if (group) {
        // Held as a Ref and tested at each step, since the group may be destroyed while the tween
        // still runs.
        br::Ref<br::PanelGroup> g(group);
        seq.Append(br::Tween::To([g] { return g ? g->alpha() : 0.0f; },
                                 [g](float a) {
                                     if (g) g->SetAlpha(a);
                                 },
                                 alpha, time, group)
                       .SetUnscaledTime(options.unscaled));
    }
    if (window) {
        auto move = br::Tween::LocalMove(window, to, time).SetEase(ease).SetUnscaledTime(options.unscaled);
        if (group) seq.Join(move);
        else seq.Append(move);
    }
    // With nothing to animate, an empty interval keeps the sequence as long as usual, so
    // onComplete still comes after `time` seconds.
    if (!group && !window) seq.AppendInterval(time);
    if (options.onAlpha && group) {
        br::Ref<br::PanelGroup> g(group);
        auto onAlpha = options.onAlpha;
        seq.OnUpdate([g, onAlpha] {
            if (g) onAlpha(g->alpha());
        });
    }
    seq.SetUnscaledTime(options.unscaled);
    if (link) seq.SetLink(link);
    return seq;
}

}  // namespace

br::TweenSequence Open(br::GameObject* panel, br::PanelGroup* group, br::Transform* window, const glm::vec3& start,
                       float time, const br::Object* link, Options options) {
    // Alpha and position are reset at once, so a reopened panel starts from the beginning and not
    // from where Close left it.
    if (panel) panel->SetActive(true);
    if (group) group->SetAlpha(0.0f);
    if (window) window->SetLocalPosition(start);
    auto seq = Build(group, window, glm::vec3(0.0f), 1.0f, br::Ease::OutBack, time, link, options);
    if (options.onComplete) seq.OnComplete(options.onComplete);
    return seq;
}

br::TweenSequence Close(br::GameObject* panel, br::PanelGroup* group, br::Transform* window, float time,
                        const br::Object* link, Options options) {
    auto seq = Build(group, window, kFromBelow, 0.0f, br::Ease::InBack, time, link, options);
    br::Ref<br::GameObject> p(panel);
    auto done = options.onComplete;
    // The panel is switched off before the caller's callback, which therefore finds it inactive.
    seq.OnComplete([p, done] {
        if (p) p->SetActive(false);
        if (done) done();
    });
    return seq;
}

void Report(const char* name, bool open, nlohmann::json extra) {
    nlohmann::json line = {{"popup", name}, {"open", open}};
    // A key in `extra` named popup or open replaces the value set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
    br::GameEvents::Emit(std::move(line));
}

}  // namespace PopUp
