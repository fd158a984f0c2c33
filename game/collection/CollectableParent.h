#pragma once
// A collectable level object: the root of a voxel object template. It holds the merged mesh
// that draws the intact object, the movable merged mesh that takes over while the object is
// pushed, and the cube group of Collectable cubes. Level loading colours it (SetColor) and greys
// it out in grey mode (SetMaterial).
//
// In play: a ball below `level` that touches it pushes it (Move); a big enough ball opens it
// (DisableNonStaticCollider) and takes its cubes one by one (RemoveCollectable, through
// Collectable::Take); once fewer than 94 % of its cubes remain it breaks and the rest fall loose.
//
//   // given: CollectableParent* parent, MaterialHelper* materialHelper, const LevelItemAndTransform& item, int ballLevel, glm::vec3 ballPos, float speed
//   #include "game/collection/MaterialHelper.h"
//   #include "game/levels/LevelData.h"
//   parent->SetColor(materialHelper->GetMaterialByNameList(item.materialNames));
//   parent->SetMaterial(ballLevel);  // grey while the ball is below `level`
//   if (!parent->Move(ballPos, speed)) parent->DisableNonStaticCollider();  // the ball's contacts
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"
#include "game/collection/Collectable.h"
#include "game/core/Types.h"

class SoundManager;
class CollectableController;

// A material pair recorded by SetColor: the template's material and the one that replaced it.
class SwapMaterial {
public:
    SwapMaterial() = default;
    SwapMaterial(std::shared_ptr<br::Material> _beforeMaterial, std::shared_ptr<br::Material> _afterMaterial)
        : beforeMaterial(std::move(_beforeMaterial)), afterMaterial(std::move(_afterMaterial)) {}
    std::shared_ptr<br::Material> beforeMaterial;
    std::shared_ptr<br::Material> afterMaterial;
};

class CollectableParent : public br::Component {
public:
    using MaterialList = std::vector<std::shared_ptr<br::Material>>;

    float activateTime = 0.0f;
    br::Ref<br::GameObject> totalMeshTransform;           // the merged mesh (intact object)
    br::Ref<br::GameObject> nonStaticTotalMeshTransform;  // the movable merged mesh, may be empty
    br::Ref<br::GameObject> cubesParent;                  // the cube group
    std::shared_ptr<br::Material> greyMaterial;
    // The grey material with a colour's symbol (grey itself for none); made once per symbol.
    std::shared_ptr<br::Material> GreyWithSymbol(float symbol);
    MaterialList originalMaterials;
    std::vector<br::Ref<Collectable>> collectables;
    // The cubes in `collectables` by colour (indexed by ColorType), kept with the list.
    const std::array<int, 8>& colorCounts() const { return colorCounts_; }
    int startCount = 0;
    bool isDestroyed = false;
    int level = 1;
    br::Ref<SoundManager> soundManager;
    std::vector<SwapMaterial> swapMaterialList;
    br::Ref<CollectableController> collectableController;
    br::Ref<br::Rigidbody> rigidbody;
    float lastTimeForce = 0.0f;

    // The share of cubes below which a collected object breaks apart.
    static constexpr float kBreakRatio = 0.94f;
    // Mass of an object pushed by the ball, and of one shoved by another pushed object.
    static constexpr float kPushMass = 250.0f;
    static constexpr float kShoveMass = 1.0f;

    // The intact state: cubes on "Collectable" without shadows, merged mesh shown, cube group off.
    void Start() override;

    // Colours the cubes from the level file's materials: each template material, in the order
    // the list meets it, is paired with the next list entry (see the README for the pairing).
    void SetColor(const MaterialList& materialList);
    // Grey mode: grey merged meshes while the ball is below `level`, the colours otherwise.
    void SetMaterial(int ballLevel);
    // true: per-cube renderers on, merged mesh off; false: the reverse.
    void EnableMeshRenderer(bool enabled);

    // The colour a material's name stands for: the first of blue, red, purple, orange, yellow,
    // green found in it (any letter case); BLACK when none is.
    static ColorType GetColorTypeByMaterialName(std::string_view materialName);

    // The take rule of the object: false while the ball is below `level`; otherwise the cube
    // leaves the list (the first take shows the single cubes) and the object may break.
    bool RemoveCollectable(Collectable* collectable, int ballLevel);
    // Pushes the object away from the ball at forceMaqnite; false when the ball may take it (or
    // it is broken): the caller then opens it and stops pushing.
    bool Move(const glm::vec3& ballPos, float forceMaqnite);
    // Opens the object: the movable collider goes, the cubes show to the attachment query.
    // A big object's cubes come out a slice a frame, nearest the ball first (all at once, 17 000
    // cubes made one frame of 10-18 ms, nearly all of it their colliders going into the grid);
    // its merged mesh goes on drawing it until the last slice is out, so it shows no holes.
    void DisableNonStaticCollider();
    static constexpr size_t kOpenPerFrame = 1000;
    // true while cubes of an opened object are still held back.
    bool opening() const { return openNext_ < opening_.size(); }
    // The next slice of an opening object's cubes, those nearest ballPos (the controller's turn
    // once a frame, after its take); the last slice swaps the merged mesh for the cubes if the
    // ball took from it meanwhile.
    void OpenSlice(const glm::vec3& ballPos);
    // Shoved by another pushed object: made movable (mass 1), no velocity of its own.
    void EnableRigidbody();

    // The ball's size level, from the growth controller (1 without one).
    float BallLevel();

    br::MeshRenderer* totalMeshRenderer() const;
    br::MeshRenderer* nonStaticMeshRenderer() const;

    // ---- cubes made when needed
    // A level places an object without its cubes: the cube group's children are handed to the
    // object unbuilt, and it makes them once the ball comes near (MakeCubes, a slice a frame) or
    // at the latest when it opens. Until then the object answers for them from the template:
    // their count, their colours, SetColor's recolouring.
    //
    // Hands the cubes waiting in `build` (its first part built, see TemplateBuild::OnFirstPart)
    // to every object under its root; returns how many were handed.
    static size_t TakeCubesToMake(br::TemplateBuild& build);
    // false (and the cubes are made at once) when the cubes are not plain cube nodes.
    bool TakeCubesToMake(std::unique_ptr<br::TemplateBuild> cubes);
    size_t waitingCubes() const;
    // The cubes that still belong to the object, made or waiting.
    size_t cubesLeft() const { return collectables.size() + waitingCubes(); }
    // The waiting cubes by colour (indexed by ColorType).
    std::array<int, 8> waitingColors() const;
    // Makes up to `budget` of the waiting cubes (all of them for SIZE_MAX); true once none wait.
    bool MakeCubes(size_t budget);
    // How far the ball's surface is from the sphere around the waiting cubes (0 inside it).
    float WaitingCubesDistance(const glm::vec3& ballPos, float ballRadius) const;

private:
    // The waiting cubes of one look (the material and colour type the template gives them), and
    // what SetColor has made of it.
    struct WaitingLook {
        const br::json* rendererFields = nullptr;
        const br::json* collectableFields = nullptr;
        std::shared_ptr<br::Material> made;  // the material a made cube has
        ColorType madeType = ColorType::BLACK;
        std::shared_ptr<br::Material> now;  // the material SetColor left (made until then)
        ColorType type = ColorType::BLACK;
        bool recoloured = false;
        int count = 0;
    };
    std::unique_ptr<br::TemplateBuild> cubesToMake_;
    std::vector<WaitingLook> waitingLooks_;
    glm::vec3 waitingCentre_{0.0f};  // in the cube group's space
    float waitingReach_ = 0.0f;
    bool started_ = false;
    // A cube just made: what SetColor and the start step did to the cubes made before.
    void TakeInMadeCube(Collectable& c, int collectableLayer);

    std::vector<std::shared_ptr<br::Material>> greySymbolMaterials_;
    std::array<int, 8> colorCounts_{};
    int8_t cubeRenderersOn_ = -1;  // the state EnableMeshRenderer left the cubes' renderers in, -1 not yet
    void DestroyAll();
    bool Unlist(Collectable* collectable);  // false when it was not in the list
    // A big object breaks a slice a frame, so the break never stalls a frame: the cubes still
    // waiting stay where they are (and may be taken) until their turn.
    static constexpr size_t kBreakPerFrame = 256;
    std::vector<br::Ref<Collectable>> breaking_;
    size_t breakNext_ = 0;
    std::optional<glm::vec3> breakHole_;
    float breakMinY_ = 0.0f;
    void BreakSlice();
    br::Routine BreakRest();
    // The cubes an opening holds back: a slice is the nearest (ties by the group's order, so the
    // same slices whatever the partition does with them).
    struct HeldCube {
        br::Ref<br::GameObject> cube;
        float distance = 0.0f;
        uint32_t order = 0;
    };
    std::vector<HeldCube> opening_;
    size_t openNext_ = 0;
    bool takenWhileOpening_ = false;
    void Open();
    void FinishOpening();
    // Swaps the merged mesh for the movable one and gives the movable one a body if it has none.
    bool MakeMovable(float mass);
    br::Routine WaitAndDestroyRigidbody();
    br::Collider* nonStaticCollider() const;
};
