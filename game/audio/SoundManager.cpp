/*
 * Starts sound effects, subject to each entry's voice cap and gap, on a reusable pool of audio
 * sources. A source's enabled flag marks it as busy: PlaySound switches it on, and a callback
 * delayed by the clip's length switches it off and gives the voice back to the entry. Start has to
 * run before PlaySound, since it sets the object that new sources are added to. Volume is fixed as
 * a sound starts, so a later change affects only later sounds.
 */
#include "game/audio/SoundManager.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/audio/VolumeSetting.h"
#include "game/core/GameManager.h"
#include "game/core/Services.h"

BR_PROVIDE_SERVICE(SoundPlayer, SoundManager);

BR_REGISTER_COMPONENT(SoundManager) {
    t.Field("soundAndVolumes", &SoundManager::soundAndVolumes);
}

void SoundManager::Start() {
    br::Scene* s = scene();
    br::GameObject* cam = nullptr;
    // Only root objects are looked at; a tagged camera nested under another object is not found.
    for (br::GameObject* root : s->roots())
        if (root->activeInHierarchy() && root->CompareTag("MainCamera")) {
            cam = root;
            break;
        }
    // The sources live on the camera; without one, on this manager's own object.
    cameraTransform = cam ? cam->transform() : transform();
    audioSources = cameraTransform->gameObject()->GetComponentsInChildren<br::AudioSource>(true);
    // The settings pop-up keeps the volume: its stored value now, every change from then on.
    if (VolumeSetting* settings = Service<VolumeSetting>::Instance()) {
        globalVolume = settings->Volume();
        settings->VolumeChanged().Subscribe(this, [this](float volume) { VolumeChange(volume); });
    }
}

void SoundManager::PlaySound(SoundType soundType) {
    SoundAndVolume* entry = nullptr;
    for (auto& e : soundAndVolumes)
        if (e.soundType == soundType) {
            entry = &e;
            break;
        }
    if (!entry || entry->audioClips.empty()) return;  // a set-up fault: nothing to play
    if (entry->currentClipCount >= entry->maxClipCount) return;
    const double now = br::Time::time;
    // A gap of exactly deltaTime passes; the tolerance absorbs the rounding of summed frame times.
    if (now - entry->lastTime < entry->deltaTime - 1e-5f) return;

    const int index = br::Random::Range(0, static_cast<int>(entry->audioClips.size()));
    br::AudioSource* source = nullptr;
    // Searches from the back, so the most recently added idle source is reused first.
    for (auto it = audioSources.rbegin(); it != audioSources.rend(); ++it)
        if (!(*it)->enabled()) {
            source = *it;
            break;
        }
    if (source) {
        source->SetEnabled(true);
    } else {
        source = cameraTransform->gameObject()->AddComponent<br::AudioSource>();
        audioSources.push_back(source);
    }
    source->clip = entry->audioClips[index];
    source->volume = entry->volume * globalVolume;
    source->pitch = entry->pitchEnabled ? br::Random::Range(0.9f, 1.1f) : 1.0f;
    source->Play();
    entry->currentClipCount += 1;

    // A null clip counts as zero length, so its voice is still handed back through the callback.
    const float length = source->clip ? source->clip->length() : 0.0f;
    br::Ref<br::AudioSource> ref(source);
    // An index outlives a reallocation of the vector, where a pointer would not. The callback
    // checks it against the current size, and checks that the manager and source still exist.
    const size_t entryIndex = static_cast<size_t>(entry - soundAndVolumes.data());
    br::Ref<SoundManager> self(this);
    if (GameManager* gm = GameManager::Instance())
        gm->WaitAndRun(length, [self, ref, entryIndex] {
            if (self && entryIndex < self->soundAndVolumes.size()) self->soundAndVolumes[entryIndex].currentClipCount -= 1;
            if (ref) ref->SetEnabled(false);
        });
    // Reached only when a sound was started, so dropped requests do not extend the gap.
    entry->lastTime = now;
}
