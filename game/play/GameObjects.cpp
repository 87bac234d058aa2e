// Update and drawing of every kind of object on the road.
#include "game/play/Coin.h"
#include "game/play/Egg.h"
#include "game/play/Fence.h"
#include "game/states/GSGame.h"
#include "game/GameAssets.h"
#include "game/play/Moai.h"
#include "game/play/MoaiShot.h"
#include "game/play/PlayRules.h"
#include "game/play/Rock.h"
#include "game/play/Splat.h"
#include "game/play/XmasTree.h"

#include "framework/plugins/IRenderer.h"
#include "framework/plugins/TextureRegion.h"
#include "game/maths/GameRandom.h"

#include <cmath>
#include <cstdlib>

void GameObject::DrawMeshRaised(IRenderer* renderer, int mesh, float raise) const
{
    // Element 14 is the z part of the translation. The lift goes into a temporary matrix only, so
    // the object's own position, which Position() reports, stays unraised.
    matrix4 raised = matrix4::Identity();
    raised.m[14] = raise;
    matrix4 world = transform.GetWorldMatrix() * raised;
    renderer->SetTransform(kTransformWorld, world.m);
    renderer->DrawMesh(mesh, 0, 0);
}

void GameObject::DieBehindCamera()
{
    if (transform.GetPosition().y >= kRemoveBehindY)
        dead = true;
}

// Egg ------------------------------------------------------------------------

void Egg::Draw(IRenderer* renderer)
{
    DrawMeshRaised(renderer, GetGameAssets().eggMesh, 0.4f);
}

void Egg::SteerLeft(float seconds)
{
    // The step is limited rather than the heading, so the transform and the heading turn by the
    // same amount. At heading -40 with 0.25 s the step of -15 would reach -55, so it becomes -45 +
    // 40 = -5.
    float d = -kEggTurnRate * seconds;
    if (heading + d < -kEggSteerLimit)
        d = -kEggSteerLimit - heading;
    transform.Turn(vector3(0, 0, 1), d);
    heading += d;
}

void Egg::SteerRight(float seconds)
{
    // Mirror of SteerLeft: at the limit the step shrinks to 0 and further steering has no effect.
    float d = kEggTurnRate * seconds;
    if (heading + d > kEggSteerLimit)
        d = kEggSteerLimit - heading;
    transform.Turn(vector3(0, 0, 1), d);
    heading += d;
}

void Egg::Update(float seconds, GSGame&)
{
    float theta = heading * kEggRadiansPerDegree;
    float s = speed;
    // Heading 0 moves straight toward lower y, the far end of the road; a negative heading gives a
    // negative sine and so a drift toward lower x.
    vector3 move(s * std::sin(theta) * seconds, -s * std::cos(theta) * seconds, 0);
    transform.Translate(move);
    vector3 a = move.normalized();
    a.z = 0;
    const float q = 1.57079632675f;
    // The travel direction turned a quarter circle in the ground plane, which is the axle the egg
    // rolls about. Moving along (0, -1) gives the axle (1, 0).
    vector3 axis(a.x * std::cos(q) - a.y * std::sin(q), a.y * std::cos(q) + a.x * std::sin(q), 0);
    // The roll follows the distance covered, not the time: at speed 2.6 a step of 0.1 s covers
    // 0.26 units and rolls 20.8 degrees.
    transform.Turn(axis, move.length() * 80);
}

// Coins and obstacles ----------------------------------------------------------

void Coin::Draw(IRenderer* renderer)
{
    DrawMeshRaised(renderer, GetGameAssets().coinMesh, 0.5f);
}

void Coin::Update(float seconds, GSGame&)
{
    transform.TurnZ(80 * seconds);
    DieBehindCamera();
}

void Fence::Draw(IRenderer* renderer)
{
    DrawMeshRaised(renderer, GetGameAssets().fenceMesh, 0.3f);
}

void Fence::Update(float, GSGame&)
{
    DieBehindCamera();
}

void Rock::Draw(IRenderer* renderer)
{
    DrawMeshRaised(renderer, GetGameAssets().rockMesh, 0);
}

void Rock::Update(float, GSGame&)
{
    DieBehindCamera();
}

void XmasTree::Draw(IRenderer* renderer)
{
    DrawMeshRaised(renderer, GetGameAssets().treeMesh, 0.6f);
}

void XmasTree::Update(float, GSGame&)
{
    DieBehindCamera();
}

// Splat ----------------------------------------------------------------------

Splat::Splat() : GameObject(kKindSplat)
{
    // The remainder of a non-negative draw adds 0 to 127, so each side starts between 64 and 191
    // pixels, independently of the other.
    width = static_cast<float>(64 + GameRandom::Next() % 128);
    height = static_cast<float>(64 + GameRandom::Next() % 128);
    if (GameRandom::Next() % 2 == 1)
        flags |= kRegionMirrorX;
    if (GameRandom::Next() % 2 == 1)
        flags |= kRegionMirrorY;
}

void Splat::Update(float seconds, GSGame&)
{
    // The drip speed is drawn afresh on each update, which makes the fall uneven. DieBehindCamera
    // is not called here because y counts pixels, not road rows.
    transform.Translate(vector3(0, static_cast<float>(GameRandom::Next() % 10 + 10) * seconds, 0));
    width -= 8 * seconds;
    height += 20 * seconds;
}

void Splat::Draw(IRenderer* renderer)
{
    TextureRegion region;
    region.texture = GetGameAssets().splatTexture;
    region.width = 64;
    region.height = 64;
    region.flags = flags;
    // Called after the region's size and flags are set, and before the region is drawn.
    region.UpdateCoordinates();
    const vector3& p = transform.GetPosition();
    renderer->DrawSprite(static_cast<int>(p.x), static_cast<int>(p.y), &region, 0xFFFFD000, static_cast<int>(width),
                         static_cast<int>(height), -1, 0);
}

// Moai and their rings ---------------------------------------------------------

void Moai::Draw(IRenderer* renderer)
{
    DrawMeshRaised(renderer, GetGameAssets().moaiMesh, 1.2f);
}

void Moai::Update(float seconds, GSGame& game)
{
    DieBehindCamera();
    fireTime -= seconds;
    // Fires at most one ring per update, however long the step was.
    if (fireTime <= 0) {
        MoaiShot* shot = new MoaiShot;
        shot->transform.SetPosition(transform.GetPosition());
        shot->transform.Translate(vector3(0, 0, 0.4f));
        float h = heading * 0.017453292f;
        // The direction has to be set before MoveForward, which follows it. Heading 0 points along
        // +x and 90 along +y.
        shot->transform.SetDirection(vector3(std::cos(h), std::sin(h), 0));
        // One unit ahead leaves a gap of at least 0.7 on one axis, beyond kContactReach, so the
        // ring does not start in contact with its own moai.
        shot->transform.MoveForward(1);
        // The play state's object list owns the ring from here on.
        game.AddObject(shot);
        // Restarts the full interval; time overshot below zero is not carried over.
        fireTime = kRingInterval;
    }
}

void MoaiShot::Update(float seconds, GSGame&)
{
    DieBehindCamera();
    // Phase is in radians, so one pulse takes 2 pi / 5, about 1.26 seconds.
    phase += 5 * seconds;
    transform.MoveForward(seconds);
}

void MoaiShot::Draw(IRenderer* renderer)
{
    float view[16];
    renderer->GetTransform(view, 2);
    matrix4 world;
    // Copies the view matrix transposed. For a pure rotation the transpose is the inverse, so it
    // cancels the camera's turn and the ring faces the viewer.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            world.m[row * 4 + column] = view[column * 4 + row];
    // Transposing put the view's translation into these three elements; they must be cleared
    // before the ring's own position goes into the last row.
    world.m[3] = world.m[7] = world.m[11] = 0;
    const vector3& p = transform.GetPosition();
    world.m[12] = p.x;
    world.m[13] = p.y;
    world.m[14] = p.z;
    world.m[15] = 1;
    renderer->SetTransform(kTransformWorld, world.m);

    TextureRegion region;
    region.texture = GetGameAssets().fxTexture;
    region.width = 14;
    region.height = 14;
    region.x = 1;
    region.y = 1;
    region.UpdateCoordinates();

    // Both radii swing between 0.1 and 0.3 a quarter pulse apart, so the ring wobbles between wide
    // and tall: 0.3 by 0.2 at phase 0, 0.2 by 0.3 a quarter later.
    float rx = std::cos(phase) * 0.1f + 0.2f;
    float ry = std::sin(phase) * 0.1f + 0.2f;
    for (int i = 0; i < 30; ++i) {
        // One thirtieth of a full circle in radians, so the 30 quads close the ring.
        float a = i * 0.2094395f;
        float cx = rx * std::cos(a);
        float cy = ry * std::sin(a);
        float p0[3] = {cx - 0.2f, cy, 0};
        float p1[3] = {cx + 0.2f, cy, 0};
        float p2[3] = {cx - 0.2f, cy + 0.4f, 0};
        float p3[3] = {cx + 0.2f, cy + 0.4f, 0};
        renderer->DrawQuad(p0, p1, p2, p3, &region, 0xFFFFFFFF, 0, 0, 0, -1);
    }
}
