// CollectableController: the render sweep. Once the ball is big it walks the hull's groups one a
// frame, thins near-duplicate cubes batch by batch and caps each group's visible cubes.
#include "game/collection/HullSweep.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"

namespace {
constexpr float kThinDistance = 0.07f;
constexpr int kThinBatch = 80;
constexpr float kThinAngle = 100.0f;

void CollectActive(br::Transform* t, std::vector<br::Ref<br::GameObject>>& out) {
    for (br::Transform* c : t->children()) {
        br::GameObject* go = c->gameObject();
        if (!go->activeInHierarchy()) continue;
        out.emplace_back(go);
        CollectActive(c, out);
    }
}

bool Locked(br::GameObject* go) {
    const Collectable* c = go->GetComponent<Collectable>();
    return c && c->lockMoveInsideOfBall;
}
}  // namespace

bool ThinBatch(std::span<const glm::vec3> positions, std::span<BatchCube> cubes, float minDistance,
               std::vector<uint32_t>& hidden) {
    const size_t n = positions.size();
    const float limit = minDistance * minDistance;
    bool any = false;
    for (size_t a = 0; a < n; ++a) {
        if (cubes[a] == BatchCube::Gone) continue;
        for (size_t b = a + 1; b < n; ++b) {
            if (cubes[b] == BatchCube::Gone) continue;
            const glm::vec3 diff = positions[a] - positions[b];
            if (glm::dot(diff, diff) < limit) {
                if (cubes[b] != BatchCube::Hidden) hidden.push_back(static_cast<uint32_t>(b));
                cubes[b] = BatchCube::Hidden;
                any = true;
            }
        }
    }
    return any;
}

br::Routine CollectableController::UpdateRenderScale() {
    // Only one sweep runs, however often play is started.
    if (sweepStarted_) co_return;
    sweepStarted_ = true;
    while (insideCubeCount < kRenderSweepCount) co_await br::NextFrame{};

    size_t i = 0;
    std::vector<glm::vec3> batchPos;
    std::vector<BatchCube> batch;
    std::vector<uint32_t> hidden;
    // One shell's list at a time, copied in and back: kept across shells so that it (and the
    // shell's own list) reuse their room instead of allocating at every shell.
    std::vector<br::Ref<br::GameObject>> list;
    while (true) {
        // The shell registers before the first frame; an empty hull waits for it.
        if (segmentAndDirections.empty()) {
            co_await br::NextFrame{};
            continue;
        }
        if (i >= segmentAndDirections.size()) i = 0;
        // Indexes, not references: the lists may grow while this routine waits.
        const size_t segCount = segmentAndDirections[i].segmentAndCubes.size();
        br::Transform* first = segCount ? segmentAndDirections[i].segmentAndCubes.front().segment() : nullptr;
        if (first && cameraTransform && Angle(cameraTransform->transform()->forward(), first->forward()) < kThinAngle) {
            for (size_t k = 0; k < segCount; ++k) {
                list = segmentAndDirections[i].segmentAndCubes[k].cubes;
                size_t position = 0;
                while (position < list.size()) {
                    const size_t n = std::min<size_t>(kThinBatch, list.size() - position);
                    batchPos.resize(n);
                    batch.assign(n, BatchCube::Kept);
                    for (size_t a = 0; a < n; ++a) {
                        br::GameObject* go = list[position + a].Get();
                        if (go) batchPos[a] = go->transform()->position();
                        else batch[a] = BatchCube::Gone;  // destroyed since the last rebuild: never compared
                    }
                    hidden.clear();
                    const bool anyHidden = ThinBatch(batchPos, batch, kThinDistance, hidden);
                    for (uint32_t b : hidden) list[position + b]->SetActive(false);
                    // Earlier batches are already clean: only this batch can hold removed cubes.
                    // The next batch starts at position + n of the shortened list, so it skips
                    // as many cubes as this one removed, as the sweep always has.
                    const size_t start = position;
                    position += n;
                    if (anyHidden) {
                        size_t w = start;
                        for (size_t a = 0; a < n; ++a)
                            if (batch[a] != BatchCube::Hidden) list[w++] = list[start + a];
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(w),
                                   list.begin() + static_cast<std::ptrdiff_t>(start + n));
                    }
                    co_await br::NextFrame{};
                    if (i >= segmentAndDirections.size() || k >= segmentAndDirections[i].segmentAndCubes.size()) break;
                }
                if (i < segmentAndDirections.size() && k < segmentAndDirections[i].segmentAndCubes.size())
                    segmentAndDirections[i].segmentAndCubes[k].cubes = list;
            }
        }
        if (i < segmentAndDirections.size()) RebuildAndCap(segmentAndDirections[i]);
        co_await br::NextFrame{};
        ++i;
    }
}

void CollectableController::RebuildAndCap(SegmentAndDirection& g) {
    size_t sum = 0;
    for (SegmentAndCubes& s : g.segmentAndCubes) {
        s.cubes.clear();
        if (br::Transform* t = s.segment(); t && t->gameObject()->activeInHierarchy()) CollectActive(t, s.cubes);
        sum += s.cubes.size();
    }
    const size_t cap = static_cast<size_t>(std::max(0, maxCubeCountSegment));
    if (sum <= cap) return;
    size_t excess = sum - cap;
    for (size_t k = 0; k < g.segmentAndCubes.size(); ++k) {
        auto& cubes = g.segmentAndCubes[k].cubes;
        if (cubes.size() > excess) {
            for (size_t j = 0; j < excess; ++j)
                if (cubes[j]) cubes[j]->SetActive(false);
            cubes.erase(cubes.begin(), cubes.begin() + static_cast<std::ptrdiff_t>(excess));
            return;
        }
        // The inner shells keep a few cubes each, so the hull never looks hollow.
        const size_t keep = k < 3 ? k + 3 : 10;
        if (cubes.size() <= keep) continue;
        const size_t r = cubes.size() - keep;
        // Cubes that still move outward go first; held ones only when those run out.
        std::vector<br::Ref<br::GameObject>> take;
        for (int pass = 0; pass < 2 && take.size() < r; ++pass)
            for (auto& c : cubes) {
                if (take.size() >= r) break;
                if (!c) continue;
                if (Locked(c.Get()) == (pass == 1)) take.push_back(c);
            }
        for (auto& c : take) c->SetActive(false);
        std::erase_if(cubes, [&](const br::Ref<br::GameObject>& c) { return std::find(take.begin(), take.end(), c) != take.end(); });
        excess -= std::min(r, excess);
    }
}
