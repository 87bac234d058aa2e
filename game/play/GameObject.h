// Base of everything on the road: the egg, coins, obstacles, the moai and
// their rings, and the yolk splats of a failure. The play state owns them in
// one list, updates and draws them, and removes those marked dead.
#pragma once

#include "game/maths/Transform3D.h"

class GSGame;
class IRenderer;

enum GameObjectKind : int {
    kKindEgg = 1,
    kKindCoin = 2,
    kKindFence = 3,
    kKindRockOrTree = 4,
    kKindSplat = 5,
    kKindMoai = 6,
    kKindMoaiShot = 7,
};

class GameObject {
public:
    explicit GameObject(int objectKind) : kind(objectKind) {}
    virtual ~GameObject() = default;

    virtual void Draw(IRenderer* renderer) = 0;
    virtual void Update(float seconds, GSGame& game) {}

    const vector3& Position() const { return transform.GetPosition(); }

    int kind;
    bool dead = false;
    Transform3D transform;

protected:
    // Draws mesh with the object's world matrix, lifted by raise along z.
    void DrawMeshRaised(IRenderer* renderer, int mesh, float raise) const;
    // Marks the object dead once it has passed behind the egg and the camera.
    void DieBehindCamera();
};

// Objects at or beyond this y have passed the camera and are removed.
constexpr float kRemoveBehindY = 23.0f;
