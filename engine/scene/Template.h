#pragma once
// Scene and template files: a JSON hierarchy of objects with their components and field values.
//
//   { "name": "Ball", "id": "ball", "tag": "Player", "layer": "Default", "active": true,
//     "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "BallMovement", "enabled": true, "speed": 4, "body": "@ball" } ],
//     "children": [ { "template": "Items/Base/Cube", "position": [1, 0, 0] } ] }
//
// A template file holds one such object; a scene file holds {"objects": [ ... ]}. "rotation" is
// euler degrees (or {"quat": [x, y, z, w]}). "@id" refers to another object of the same file.
// A "template" entry places another template there; its name, placement and active flag may be
// overridden. Everything is checked when the file is read: unknown keys, components and fields
// are errors naming the file and the JSON path.
#include <deque>
#include <memory>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Reflection.h"

namespace br {

class Scene;
class Template;

struct TemplateComponent {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    // Checked names; values are decoded when the template is instantiated. Shared, read only:
    // generated content gives thousands of nodes the same values.
    std::shared_ptr<const json> fields = NoFields();
    std::string path;
    static const std::shared_ptr<const json>& NoFields();  // an empty object
};

struct TemplateNode {
    std::string name = "GameObject";
    std::string id;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    std::vector<TemplateComponent> components;
    std::vector<TemplateNode> children;
    std::shared_ptr<const Template> nested;  // set for a "template" entry
    // Which keys a "template" entry overrides.
    bool hasName = false, hasTag = false, hasLayer = false, hasActive = false;
    bool hasPosition = false, hasRotation = false, hasScale = false;
    std::string path;
};

class Template {
public:
    // Reads a template (one object) or a scene ({"objects": [...]}). Returns null and sets
    // `error` (file, line or JSON path, problem) on failure. `resolve` loads nested templates.
    using Resolver = std::function<std::shared_ptr<const Template>(const std::string& name, std::string& error)>;
    // Limits on what a file may hold, far above any scene or template we ship (a scene of some
    // 50 KB, objects six deep): a hostile file is refused with an error line, never a stack overflow.
    static constexpr size_t kMaxBytes = 16u << 20;
    static constexpr int kMaxJsonDepth = 64;
    static constexpr int kMaxChildDepth = 32;
    // Templates placing templates: a chain longer than this (or one that comes back to itself) is refused.
    static constexpr int kMaxNestedTemplates = 16;
    [[nodiscard]] static std::shared_ptr<Template> Parse(std::string_view text, const std::string& source, std::string& error,
                                           const Resolver& resolve = {});

    const std::string& source() const { return source_; }
    const std::vector<TemplateNode>& roots() const { return roots_; }
    bool isScene() const { return isScene_; }
    // The scene objects Instantiate builds (the first object with everything below it, the
    // objects of nested templates included): what placing the template costs.
    size_t objectCount() const { return objectCount_; }

    // Programmatic templates (generated content): build the node tree directly.
    static std::shared_ptr<Template> FromNodes(std::string source, std::vector<TemplateNode> roots);

private:
    std::string source_;
    std::vector<TemplateNode> roots_;
    bool isScene_ = false;
    size_t objectCount_ = 0;
    void Count();
};

// The scene objects a node builds, itself and everything below it, nested templates included.
size_t ObjectCount(const TemplateNode& node);

struct InstantiateOptions {
    Transform* parent = nullptr;
    // Keep the template's placement as a world placement (true) or as local to the parent.
    bool worldPositionStays = false;
    std::optional<glm::vec3> position;  // world
    std::optional<glm::quat> rotation;  // world
};

// Builds the template's first object into the scene; its Awake and OnEnable run inside the call.
// On any error nothing is left in the scene, one line is logged, and null is returned.
GameObject* Instantiate(const Template& tpl, Scene& scene, const InstantiateOptions& options = {},
                        std::string* error = nullptr);
GameObject* Instantiate(const Template& tpl, Scene& scene, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
// Builds every object of a scene file; all or nothing.
[[nodiscard]] bool InstantiateAll(const Template& tpl, Scene& scene, std::string* error = nullptr);

// Builds one template over several calls, so that a big one never stalls a frame. The first Step
// builds the first object and everything below it except the children of crowded nodes (more than
// `deferOver` children, none of them with an id); later steps build those children in template
// order, about `budget` objects a step. Each step's objects join the scene at its end and wake
// (Awake, OnEnable) as any new object does below its parent: deactivate the root after the first
// step and the rest is built without a callback. A failing step destroys what was built.
//
//   TemplateBuild build(tpl, scene, options);
//   while (!build.Step(4096)) co_await NextFrame{};
//   if (build.failed()) Log::Error(build.error());
//
// A caller may take the waiting children of one object out of the build (Detach, from the
// callback that runs once the first object is built): it builds them later, when it needs them,
// with a build of their own. This build's steps pass over them at the pace they would have built
// them, so a caller that paces itself by built() + handed() keeps its frames.
class TemplateBuild {
public:
    static constexpr size_t kDeferOver = 64;
    TemplateBuild(std::shared_ptr<const Template> tpl, Scene& scene, InstantiateOptions options = {},
                  size_t deferOver = kDeferOver);

    // true once finished, built or failed. The first step builds at least the object itself,
    // whatever the budget; a later one at least one child.
    bool Step(size_t budget);

    // Runs inside the first step, after the first object and all below it but the waiting
    // children are built and awake, before any waiting child is built.
    void OnFirstPart(std::function<void(TemplateBuild&)> callback) { onFirstPart_ = std::move(callback); }
    // The children waiting under `parent`, taken out of this build as a build of their own whose
    // Step builds them into `parent` (its root). Null when none wait there, or when one of them
    // has children or is a nested template (they are then built here as usual).
    std::unique_ptr<TemplateBuild> Detach(GameObject* parent);
    // Children still to build (all of them waiting under the root, for a detached build).
    size_t waiting() const;
    // The template nodes of the children still to build under the first waiting object.
    std::span<const TemplateNode> waitingNodes() const;

    GameObject* root() const { return root_.Get(); }  // after the first step; null after a failure
    bool done() const { return finished_ && !failed_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    size_t built() const { return built_; }  // objects built so far
    size_t handed() const { return handed_; }  // detached children the steps have passed over
    size_t total() const { return tpl_ ? tpl_->objectCount() : 0; }

    // Children waiting to be built under an object of the first step.
    struct Deferred {
        const TemplateNode* node = nullptr;
        std::shared_ptr<const Template> owner;  // keeps `node` alive
        std::string file;
        Ref<GameObject> parent;
        size_t next = 0;
        // The ids of the build that deferred them, for the children's "@id" fields.
        std::shared_ptr<std::unordered_map<std::string, Ref<GameObject>>> ids;
        bool detached = false;  // built elsewhere: the steps only pass over them
    };

private:
    bool Fail(std::string message);
    std::shared_ptr<const Template> tpl_;
    Scene& scene_;
    InstantiateOptions options_;
    size_t deferOver_;
    Ref<GameObject> root_;
    std::deque<Deferred> deferred_;
    size_t built_ = 0, handed_ = 0;
    bool started_ = false, finished_ = false, failed_ = false;
    bool ownsRoot_ = true;  // a detached build leaves its root alone when it fails
    std::function<void(TemplateBuild&)> onFirstPart_;
    std::string error_;
};

}  // namespace br
