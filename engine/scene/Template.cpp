/*
 * Turns JSON into a tree of TemplateNode and builds game objects from such trees. Parse checks
 * structure, keys, component types and field names and stops at the first error; field values are
 * read when an object is built. A Builder makes staged objects between the scene's BeginBuild and
 * CommitBuild, and its Finish settles references once their targets exist, so a failed build is
 * aborted before its objects go live. TemplateBuild spreads a large tree over several steps by
 * queueing the children of crowded nodes, with one commit per slice.
 */
#include "engine/scene/Template.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"

namespace br {

// One shared empty object, so a component without fields still has something to iterate: Build
// dereferences fields without a null check.
const std::shared_ptr<const json>& TemplateComponent::NoFields() {
    static const std::shared_ptr<const json> none = std::make_shared<const json>(json::object());
    return none;
}

namespace {

// Recursive reader of one document. A method that fails fills error and returns false, and its
// callers hand the false up without reading further.
struct Parser {
    std::string source;
    const Template::Resolver* resolve;
    std::string error;

    // Keeps the first message. An empty path is the document's root and prints as a slash. The
    // false return lets callers record the error and leave in one statement.
    bool Fail(const std::string& path, const std::string& message) {
        if (error.empty()) error = source + ": " + (path.empty() ? "/" : path) + ": " + message;
        return false;
    }

    bool Vec3(const json& j, glm::vec3& out, const std::string& path) {
        LoadContext ctx;
        ctx.file = source;
        ctx.path = path;
        if (!ReadFloats<3>(j, &out[0], ctx)) {
            error = ctx.error;
            return false;
        }
        return true;
    }

    // Takes either an object whose sole key is quat, or three Euler angles in degrees.
    bool Rotation(const json& j, glm::quat& q, const std::string& path) {
        if (j.is_object() && j.contains("quat") && j.size() == 1) {
            float v[4];
            LoadContext ctx;
            ctx.file = source;
            ctx.path = path + "/quat";
            if (!ReadFloats<4>(j["quat"], v, ctx)) {
                error = ctx.error;
                return false;
            }
            // The file order is x, y, z, w, while this constructor wants w first. Normalizing
            // accepts input that is not of unit length: 0, 0, 0, 2 becomes the identity.
            q = glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
            return true;
        }
        glm::vec3 e;
        if (!Vec3(j, e, path)) return false;
        q = glm::quat(glm::radians(e));
        return true;
    }

    // Checks the type and the names of the fields; their values stay JSON until Build hands them
    // to the field's reader. A name unknown to the type is refused here, which lets Build use
    // FindField's result unchecked.
    bool Component(const json& j, TemplateComponent& out, const std::string& path) {
        if (!j.is_object()) return Fail(path, "a component is an object with a \"type\"");
        if (!j.contains("type") || !j["type"].is_string()) return Fail(path, "a component needs a \"type\"");
        const std::string type = j["type"].get<std::string>();
        out.type = TypeRegistry::Find(type);
        if (!out.type) return Fail(path + "/type", "unknown component type '" + type + "'");
        out.path = path;
        json fields = json::object();
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                if (!it.value().is_boolean()) return Fail(path + "/enabled", "expected a boolean");
                out.enabled = it.value().get<bool>();
                continue;
            }
            if (!TypeRegistry::FindField(*out.type, it.key()))
                return Fail(path + "/" + it.key(), "component '" + type + "' has no field '" + it.key() + "'");
            fields[it.key()] = it.value();
        }
        out.fields = std::make_shared<const json>(std::move(fields));
        return true;
    }

    bool Node(const json& j, TemplateNode& n, const std::string& path, int depth) {
        n.path = path;
        if (!j.is_object()) return Fail(path, "an object entry must be a JSON object");
        // Checked before any recursion below this node, which bounds the call stack; a root counts
        // as level 1.
        if (depth > Template::kMaxChildDepth)
            return Fail(path, "children nested deeper than " + std::to_string(Template::kMaxChildDepth) + " levels");
        // Handled ahead of the key loop, so n.nested is known when components or children come up,
        // wherever the keys stand in the object.
        if (j.contains("template")) {
            if (!j["template"].is_string()) return Fail(path + "/template", "expected a template name");
            const std::string name = j["template"].get<std::string>();
            if (!resolve || !*resolve) return Fail(path + "/template", "nested templates cannot be loaded here");
            std::string err;
            n.nested = (*resolve)(name, err);
            if (!n.nested) return Fail(path + "/template", "template '" + name + "' could not be loaded: " + err);
            // Build takes the first root of a nested template, so there must be one.
            if (n.nested->roots().empty()) return Fail(path + "/template", "template '" + name + "' is empty");
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            const std::string p = path + "/" + k;
            if (k == "template") continue;
            if (k == "name") {
                if (!v.is_string()) return Fail(p, "expected a string");
                n.name = v.get<std::string>();
                // The has flags matter for a template entry: keys that were given override the
                // nested root, the others leave it as its own template says.
                n.hasName = true;
            } else if (k == "id") {
                // An empty id means no id to AnyId and Build.
                if (!v.is_string() || v.get<std::string>().empty()) return Fail(p, "expected a non-empty string");
                n.id = v.get<std::string>();
            } else if (k == "tag") {
                if (!v.is_string()) return Fail(p, "expected a string");
                n.tag = v.get<std::string>();
                n.hasTag = true;
            } else if (k == "layer") {
                // A number must be unsigned and below kMaxLayers, and is compared in 64 bits
                // before it is narrowed to int.
                if (v.is_string()) {
                    n.layer = Layers::NameToLayer(v.get<std::string>());
                    if (n.layer < 0) return Fail(p, "unknown layer '" + v.get<std::string>() + "'");
                } else if (v.is_number_unsigned() && v.get<uint64_t>() < static_cast<uint64_t>(Layers::kMaxLayers)) {
                    n.layer = static_cast<int>(v.get<uint64_t>());
                } else {
                    return Fail(p, "expected a layer name");
                }
                n.hasLayer = true;
            } else if (k == "active") {
                if (!v.is_boolean()) return Fail(p, "expected a boolean");
                n.active = v.get<bool>();
                n.hasActive = true;
            } else if (k == "position") {
                if (!Vec3(v, n.position, p)) return false;
                n.hasPosition = true;
            } else if (k == "rotation") {
                if (!Rotation(v, n.rotation, p)) return false;
                n.hasRotation = true;
            } else if (k == "scale") {
                if (!Vec3(v, n.scale, p)) return false;
                n.hasScale = true;
            } else if (k == "components") {
                if (n.nested) return Fail(p, "a template entry takes no components of its own");
                if (!v.is_array()) return Fail(p, "expected an array");
                n.components.resize(v.size());
                for (size_t i = 0; i < v.size(); ++i)
                    if (!Component(v[i], n.components[i], p + "/" + std::to_string(i))) return false;
            } else if (k == "children") {
                if (n.nested) return Fail(p, "a template entry takes no children of its own");
                if (!v.is_array()) return Fail(p, "expected an array");
                n.children.resize(v.size());
                for (size_t i = 0; i < v.size(); ++i)
                    if (!Node(v[i], n.children[i], p + "/" + std::to_string(i), depth + 1)) return false;
            } else {
                return Fail(p, "unknown key '" + k + "'");
            }
        }
        return true;
    }
};

// ---- building ------------------------------------------------------------------------

bool AnyId(const std::vector<TemplateNode>& nodes) {
    // Looks at the nodes and their descendants but not into nested templates, whose ids live in a
    // table of their own.
    for (const TemplateNode& n : nodes)
        if (!n.id.empty() || AnyId(n.children)) return true;
    return false;
}

using SharedIds = std::unordered_map<std::string, Ref<GameObject>>;

// Builds the nodes of one template into staged objects. ctx carries errors and fixups from node to
// node, and ids maps the template's ids to the objects made so far. With deferred null the whole
// tree is built at once.
struct Builder {
    Scene& scene;
    LoadContext ctx;
    std::unordered_map<std::string, GameObject*> ids;
    // Set by TemplateBuild: crowded nodes get their children queued instead of built.
    size_t deferOver = 0;
    std::deque<TemplateBuild::Deferred>* deferred = nullptr;
    std::shared_ptr<const Template> owner;
    // Ids kept for later steps, created when the first crowded node is queued. It holds Refs
    // instead of pointers because objects may be destroyed between steps.
    std::shared_ptr<SharedIds> shared;
    size_t built = 0;

    // The nested builder shares the deferral queue but has its own source for error messages, its
    // own ids, and its own owner, which keeps the nested nodes alive for queued entries.
    Builder Inner(const std::shared_ptr<const Template>& nested) const {
        Builder inner{scene, {}, {}};
        inner.ctx.file = nested->source();
        inner.deferOver = deferOver;
        inner.deferred = deferred;
        inner.owner = nested;
        return inner;
    }

    // Returns null on failure. Objects made up to then stay staged, so the caller has to abort the
    // build.
    GameObject* Build(const TemplateNode& n, Transform* parent) {
        GameObject* go = nullptr;
        if (n.nested) {
            // The nested template has ids of its own: build it with its own table.
            Builder inner = Inner(n.nested);
            go = inner.Build(n.nested->roots()[0], parent);
            built += inner.built;
            // The nested references are settled here, while the inner id table still exists.
            if (!go || !inner.Finish()) {
                if (ctx.error.empty()) ctx.error = inner.ctx.error;
                return nullptr;
            }
            if (n.hasName) go->SetName(n.name);
            if (n.hasTag) go->SetTag(n.tag);
            if (n.hasLayer) go->SetLayer(n.layer);
            if (n.hasActive) go->SetActive(n.active);
            Transform* t = go->transform();
            t->SetLocalPositionAndRotation(n.hasPosition ? n.position : t->localPosition(),
                                           n.hasRotation ? n.rotation : t->localRotation());
            if (n.hasScale) t->SetLocalScale(n.scale);
        } else {
            // Staged, so Awake waits for the commit and finds placement, enabled flags and field
            // values already set.
            go = scene.CreateStaged(n.name);
            if (parent) go->transform()->SetParent(parent, false);
            go->SetTag(n.tag);
            go->SetLayer(n.layer);
            go->SetActive(n.active);
            go->transform()->SetLocalPositionAndRotation(n.position, n.rotation);
            go->transform()->SetLocalScale(n.scale);
            for (const auto& tc : n.components) {
                Component* c = tc.type->add(*go);
                c->SetEnabled(tc.enabled);
                for (auto it = tc.fields->begin(); it != tc.fields->end(); ++it) {
                    const FieldInfo* f = TypeRegistry::FindField(*tc.type, it.key());
                    ctx.path = tc.path + "/" + it.key();
                    if (!f->read(*c, it.value(), ctx)) return nullptr;
                }
            }
            ++built;
            // Children are queued when there are more than deferOver of them: with a limit of 100,
            // 100 are built now and 101 wait. If an id occurs among them they are built now,
            // because Finish could not settle a reference to an object that does not exist yet.
            if (deferred && owner && n.children.size() > deferOver && !AnyId(n.children)) {
                if (!shared) shared = std::make_shared<SharedIds>();
                // The entry points into the template's own node tree, and owner keeps that tree
                // alive until the entry is done.
                deferred->push_back({&n, owner, ctx.file, Ref<GameObject>(go), 0, shared});
            } else {
                for (const auto& child : n.children)
                    if (!Build(child, go->transform())) return nullptr;
            }
        }
        // For a template entry the outer id names the nested root. Of two objects with the same
        // id, the one recorded last is found.
        if (!n.id.empty()) ids[n.id] = go;
        return go;
    }

    // Has to run after the last Build, so that a field may refer to an object further down the
    // file. Stops at the first fixup that fails.
    bool Finish() {
        ctx.findObject = [this](std::string_view id) -> GameObject* {
            auto it = ids.find(std::string(id));
            return it == ids.end() ? nullptr : it->second;
        };
        for (auto& fix : ctx.fixups)
            if (!fix(ctx)) return false;
        ctx.fixups.clear();
        // Queued entries hold this same table, so ids recorded after they were queued reach them
        // as well.
        if (shared)
            for (auto& [id, go] : ids) (*shared)[id] = Ref<GameObject>(go);
        return true;
    }
};

// Places the built root as the options say.
void Place(GameObject* root, const InstantiateOptions& options) {
    Transform* t = root->transform();
    // The template's own numbers are read as world placement here: under an unrotated, unscaled
    // parent at x 10, a root at x 3 ends at world x 3, not 13. An explicit position or rotation
    // takes the branch below instead, where a missing one of the two keeps its present world
    // value.
    if (options.parent && options.worldPositionStays && !options.position && !options.rotation) {
        const glm::vec3 p = t->localPosition();
        const glm::quat q = t->localRotation();
        t->SetPositionAndRotation(p, q);
    }
    if (options.position || options.rotation)
        t->SetPositionAndRotation(options.position.value_or(t->position()), options.rotation.value_or(t->rotation()));
}

// Instantiate's body, with the builder set up by the caller.
GameObject* BuildFirst(const Template& tpl, Scene& scene, const InstantiateOptions& options, std::string* error,
                       Builder& b) {
    if (tpl.roots().empty()) {
        Log::Error(tpl.source(), ": nothing to instantiate");
        if (error) *error = tpl.source() + ": nothing to instantiate";
        return nullptr;
    }
    // From here each way out has to end in CommitBuild or AbortBuild, or the scene's build depth
    // would stay raised.
    scene.BeginBuild();
    b.ctx.file = tpl.source();
    GameObject* root = b.Build(tpl.roots()[0], options.parent);
    if (!root || !b.Finish()) {
        scene.AbortBuild();
        Log::Error(b.ctx.error);
        if (error) *error = b.ctx.error;
        return nullptr;
    }
    // Done before the commit, so that Awake sees the final place.
    Place(root, options);
    scene.CommitBuild();
    return root;
}

}  // namespace

std::shared_ptr<Template> Template::Parse(std::string_view text, const std::string& source, std::string& error,
                                          const Resolver& resolve) {
    // A bad file (not JSON, a number beyond a double, nesting too deep, a NUL byte) is an error
    // line, never an exception or a deep recursion.
    auto parsed = ReadJson(text, source, error, JsonLimits{kMaxBytes, kMaxJsonDepth});
    if (!parsed) return nullptr;
    const json& doc = *parsed;
    Parser p{source, &resolve, {}};
    auto tpl = std::make_shared<Template>();
    tpl->source_ = source;
    // An object with an "objects" key is a scene: a list of roots and no other keys. Anything else
    // is read as a single node.
    if (doc.is_object() && doc.contains("objects")) {
        tpl->isScene_ = true;
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") {
                error = source + ": /" + it.key() + ": unknown key '" + it.key() + "'";
                return nullptr;
            }
        const json& objs = doc["objects"];
        if (!objs.is_array()) {
            error = source + ": /objects: expected an array";
            return nullptr;
        }
        tpl->roots_.resize(objs.size());
        for (size_t i = 0; i < objs.size(); ++i)
            if (!p.Node(objs[i], tpl->roots_[i], "/objects/" + std::to_string(i), 1)) {
                error = p.error;
                return nullptr;
            }
    } else {
        tpl->roots_.resize(1);
        if (!p.Node(doc, tpl->roots_[0], "", 1)) {
            error = p.error;
            return nullptr;
        }
    }
    tpl->Count();
    return tpl;
}

// Takes the nodes without checks: each component needs a type, non-null fields and field names the
// type knows, as Build relies on all three. One root makes a template, any other number a scene.
std::shared_ptr<Template> Template::FromNodes(std::string source, std::vector<TemplateNode> roots) {
    auto tpl = std::make_shared<Template>();
    tpl->source_ = std::move(source);
    tpl->roots_ = std::move(roots);
    tpl->isScene_ = tpl->roots_.size() != 1;
    tpl->Count();
    return tpl;
}

size_t ObjectCount(const TemplateNode& n) {
    // A template entry counts as the nested tree alone, whose root stands for the entry: a node
    // with one plain child and one entry of 5 objects gives 1 + 1 + 5 = 7.
    if (n.nested) return n.nested->objectCount();
    size_t count = 1;
    for (const TemplateNode& c : n.children) count += ObjectCount(c);
    return count;
}

// Covers the first root alone, which is what Instantiate builds; with more roots, InstantiateAll
// makes more objects than this.
void Template::Count() { objectCount_ = roots_.empty() ? 0 : ObjectCount(roots_[0]); }

GameObject* Instantiate(const Template& tpl, Scene& scene, const InstantiateOptions& options, std::string* error) {
    Builder b{scene, {}, {}};
    return BuildFirst(tpl, scene, options, error, b);
}

GameObject* Instantiate(const Template& tpl, Scene& scene, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    InstantiateOptions o;
    o.parent = parent;
    // Place treats both as world placement, even under a parent.
    o.position = position;
    o.rotation = rotation;
    return Instantiate(tpl, scene, o);
}

// One builder serves all roots, so a reference may cross from one root to another. The single
// commit brings in all objects or, after an error, none.
bool InstantiateAll(const Template& tpl, Scene& scene, std::string* error) {
    scene.BeginBuild();
    Builder b{scene, {}, {}};
    b.ctx.file = tpl.source();
    for (const auto& node : tpl.roots()) {
        if (!b.Build(node, nullptr)) {
            scene.AbortBuild();
            Log::Error(b.ctx.error);
            if (error) *error = b.ctx.error;
            return false;
        }
    }
    if (!b.Finish()) {
        scene.AbortBuild();
        Log::Error(b.ctx.error);
        if (error) *error = b.ctx.error;
        return false;
    }
    scene.CommitBuild();
    return true;
}

// ---- building over several steps --------------------------------------------------

TemplateBuild::TemplateBuild(std::shared_ptr<const Template> tpl, Scene& scene, InstantiateOptions options,
                             size_t deferOver)
    : tpl_(std::move(tpl)), scene_(scene), options_(options), deferOver_(deferOver) {}

// Returns true because Step's result means finished, not successful. The root is destroyed with
// what was built under it, except in a detached part, which was given its root by another build.
bool TemplateBuild::Fail(std::string message) {
    error_ = std::move(message);
    Log::Error(error_);
    if (GameObject* r = root_.Get(); r && ownsRoot_) scene_.DestroyImmediate(r);
    root_ = nullptr;
    deferred_.clear();
    failed_ = finished_ = true;
    return true;
}

// Builds about budget objects and returns true when there is no more to do, after a failure too.
// The first call builds the whole first part whatever its size, and a budget of 0 still gets one
// child done, so repeated calls make progress.
bool TemplateBuild::Step(size_t budget) {
    if (finished_) return true;
    size_t spent = 0;
    if (!started_) {
        started_ = true;
        if (!tpl_) return Fail("nothing to instantiate");
        Builder b{scene_, {}, {}};
        b.deferOver = deferOver_;
        b.deferred = &deferred_;
        b.owner = tpl_;
        GameObject* go = BuildFirst(*tpl_, scene_, options_, &error_, b);
        // BuildFirst has already logged the error and aborted, so Fail is not needed. Entries
        // queued before the error refer to objects that are gone.
        if (!go) {
            deferred_.clear();
            failed_ = finished_ = true;
            return true;
        }
        root_ = go;
        spent = b.built;
        built_ += b.built;
        // The root is live and the queue untouched at this point, so the callback can Detach parts
        // of it.
        if (onFirstPart_) onFirstPart_(*this);
    }
    while (!deferred_.empty() && (spent < budget || spent == 0)) {
        Deferred& d = deferred_.front();
        if (d.detached) {
            // Leaves, one object each: passed over as many as building them would have taken.
            const size_t pass = std::min(d.node->children.size() - d.next, spent < budget ? budget - spent : 1);
            // With 30 children left, a budget of 20 and 5 spent, 15 are passed over and the step
            // is used up. They count in handed_, not in built_, as the detached part builds them.
            d.next += pass;
            spent += pass;
            handed_ += pass;
            if (d.next >= d.node->children.size()) deferred_.pop_front();
            continue;
        }
        // Other code runs between steps and may have destroyed the parent or the root.
        GameObject* parent = d.parent.Get();
        if (!parent || !root_) return Fail(d.file + ": the object was destroyed while it was being built");
        // One commit per step: the children of this slice join the scene together.
        scene_.BeginBuild();
        Builder b{scene_, {}, {}};
        b.ctx.file = d.file;
        b.deferOver = deferOver_;
        b.deferred = &deferred_;
        b.owner = d.owner;
        b.shared = d.ids;
        // Objects of earlier slices can be found by id again; destroyed ones are left out.
        for (auto& [id, ref] : *d.ids)
            if (GameObject* go = ref.Get()) b.ids[id] = go;
        const std::vector<TemplateNode>& children = d.node->children;
        // The deque may grow while building: work on a copy of the entry's place.
        size_t next = d.next;
        const size_t count = children.size();
        bool ok = true;
        // The budget is checked between children, so it can be overrun: at 20 objects per child, a
        // budget of 50 builds 3 children, 60 objects.
        while (next < count && (spent < budget || spent == 0)) {
            const size_t before = b.built;
            if (!b.Build(children[next], parent->transform())) {
                ok = false;
                break;
            }
            spent += b.built - before;
            ++next;
        }
        if (!ok || !b.Finish()) {
            scene_.AbortBuild();
            const std::string why = b.ctx.error;
            return Fail(why.empty() ? d.file + ": a child could not be built" : why);
        }
        scene_.CommitBuild();
        built_ += b.built;
        Deferred& again = deferred_.front();  // references into a deque survive push_back
        // Build appends at the back of the queue, so the front is still this entry.
        again.next = next;
        if (next >= count) deferred_.pop_front();
    }
    if (deferred_.empty()) finished_ = true;
    return finished_;
}

// Hands the waiting children of parent to a build of their own, which the caller steps separately.
// Gives null if nothing waits under parent, or if a waiting child has children or a nested
// template, since Step counts a detached child as one object.
std::unique_ptr<TemplateBuild> TemplateBuild::Detach(GameObject* parent) {
    if (!parent || finished_) return nullptr;
    for (Deferred& d : deferred_) {
        if (d.detached || d.parent.Get() != parent) continue;
        for (size_t i = d.next; i < d.node->children.size(); ++i)
            if (!d.node->children[i].children.empty() || d.node->children[i].nested) return nullptr;
        auto part = std::unique_ptr<TemplateBuild>(new TemplateBuild(d.owner, scene_, {}, deferOver_));
        // Marked as started with the parent as root, so its Step goes straight to the queue.
        part->started_ = true;
        part->ownsRoot_ = false;
        part->root_ = parent;
        // Copied before detached is set: the part builds the entry, while this build keeps it just
        // to pass over it.
        part->deferred_.push_back(d);
        d.detached = true;
        return part;
    }
    return nullptr;
}

size_t TemplateBuild::waiting() const {
    // Counts children, each as one however large its subtree. Detached entries are left to the
    // part that took them.
    size_t n = 0;
    for (const Deferred& d : deferred_)
        if (!d.detached) n += d.node->children.size() - d.next;
    return n;
}

std::span<const TemplateNode> TemplateBuild::waitingNodes() const {
    // Shows the first entry that is not detached, so there may be fewer nodes here than waiting()
    // counts. The span points into the template's nodes and is good as long as they live.
    for (const Deferred& d : deferred_)
        if (!d.detached) return std::span<const TemplateNode>(d.node->children).subspan(d.next);
    return {};
}

}  // namespace br
