/*
 * Replays the stored best run of the current level as a see-through ball. Loading a scene that has
 * a GameManager creates the ball and, with the setting on, reads the run's path. Each LateTweens
 * phase then samples that path by the time since play began and moves the ball. Whatever the
 * reason for having no run, the path stays empty and the ball inactive.
 */
#include "game/replay/Ghost.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/Settings.h"
#include "game/core/GameManager.h"
#include "game/replay/ReplayRecorder.h"
#include "game/replay/Version.h"

namespace {
constexpr double kLinger = 1.0;  // seconds the ghost stays where its run ended
}

bool Ghost::Enabled() {
    if (!br::Settings::HasKey(kSettingKey)) br::Settings::SetInt(kSettingKey, 1);
    return br::Settings::GetInt(kSettingKey, 1) != 0;
}

void Ghost::SetEnabled(bool on) { br::Settings::SetInt(kSettingKey, on ? 1 : 0); }

// Blends linearly between samples kGhostStep apart: at 2.25 steps i is 2 and t is 0.25, a quarter
// of the way from path[2] to path[3]. Negative times give the first sample, times past the end the
// last.
glm::vec4 Ghost::At(const std::vector<glm::vec4>& path, double seconds) {
    if (path.empty()) return glm::vec4(0.0f);
    const double f = std::max(0.0, seconds) / kGhostStep;
    const size_t i = static_cast<size_t>(f);
    if (i + 1 >= path.size()) return path.back();
    const float t = static_cast<float>(f - static_cast<double>(i));
    return path[i] + (path[i + 1] - path[i]) * t;
}

bool Ghost::shown() const { return ball_ && ball_->activeSelf(); }

void Ghost::OnSceneLoaded(br::Scene& scene) {
    path_.clear();
    playStart_ = -1.0;
    ball_ = nullptr;
    game_ = scene.FindObjectOfType<GameManager>();
    if (!game_) return;  // not the game scene
    br::GameObject* go = scene.CreateGameObject("Ghost");
    go->AddComponent<br::MeshFilter>()->mesh = br::Mesh::Sphere();
    auto* renderer = go->AddComponent<br::MeshRenderer>();
    auto material = std::make_shared<br::Material>("Ghost");
    material->SetColor("_BaseColor", br::Color(0.75f, 0.9f, 1.0f, 0.38f));
    material->SetColor("_EmissionColor", br::Color(0.25f, 0.3f, 0.4f, 1.0f));
    material->transparent = true;
    renderer->materials = {material};
    renderer->shadowCasting = br::ShadowCastingMode::Off;
    go->SetActive(false);
    ball_ = go;
    // The setting is read at load only, so switching it on or off takes effect from the next scene
    // load.
    if (!Enabled()) return;
    std::string error;
    const auto best = ReplayRecorder::BestFile(ReplayRecorder::CurrentLevelKey());
    if (!std::filesystem::exists(best)) return;
    auto replay = ReadReplayFile(best, error);
    // A best run of another version followed a different game: no ghost rather than a wrong one.
    if (replay && replay->version == kGameVersion && replay->result == ReplayResult::Won) path_ = std::move(replay->ghost);
}

void Ghost::OnSceneUnload(br::Scene&) {
    ball_ = nullptr;
    game_ = nullptr;
    path_.clear();
}

void Ghost::OnPhase(br::FramePhase phase) {
    if (phase != br::FramePhase::LateTweens || !ball_ || path_.empty()) return;
    const bool play = game_ && game_->gameStatus == GameManager::GameStatus::PLAY;
    // A negative playStart_ means play has not begun; the first PLAY frame sets it, and leaving
    // PLAY does not reset it.
    if (play && playStart_ < 0) playStart_ = br::Time::time;
    const double since = playStart_ < 0 ? 0.0 : br::Time::time - playStart_;
    const bool show = play && since <= static_cast<double>(path_.size()) * kGhostStep + kLinger;
    if (ball_->activeSelf() != show) ball_->SetActive(show);
    if (!show) return;
    const glm::vec4 at = At(path_, since);
    ball_->transform()->SetPosition(glm::vec3(at));
    // The fourth component is the diameter, floored so that the scale never reaches zero.
    ball_->transform()->SetLocalScale(glm::vec3(std::max(at.w, 0.05f)));
}
