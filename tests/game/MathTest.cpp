/*
 * Checks the vector, matrix, transform and camera maths against results that can be derived by
 * hand. Points are row vectors, so in a product the left matrix applies first and the translation
 * sits in elements 12 to 14. The transform and camera tests build on these conventions and change
 * one object step by step, so each expectation depends on the calls before it.
 */
#include "framework/Log.h"
#include "game/maths/Camera.h"
#include "game/maths/Transform3D.h"
#include "game/maths/matrix4.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Compares component by component with an absolute tolerance, so larger values, such as a distance
// of 11, may need a wider one than the default.
void ExpectNear(const vector3& actual, const vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Vector3, NormalizeScalesToUnitLengthAndLeavesZeroAlone)
{
    vector3 v(3.0f, 0.0f, 4.0f);
    v.normalize();
    ExpectNear(v, vector3(0.6f, 0.0f, 0.8f));
    // A zero vector has no direction. It must come back as exact zeros, not as the result of a
    // division by zero.
    EXPECT_EQ(vector3().normalized(), vector3());
    ExpectNear(vector3(1, 0, 0).cross(vector3(0, 1, 0)), vector3(0, 0, 1));
}

TEST(Matrix4, PerspectiveFor45DegreesFourThirds)
{
    matrix4 p = matrix4::Perspective(45.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    // Element 5 is 1 / tan(22.5 degrees), and element 0 is that divided by 4/3. Elements 10 and 14
    // are 100/99 and its negative, so depth 1 maps to 0 and depth 100 to 1 after the division by
    // w, which element 11 sets to z.
    EXPECT_FLOAT_EQ(p.m[5], 2.4142137f);
    EXPECT_FLOAT_EQ(p.m[0], 1.8106601f);
    EXPECT_FLOAT_EQ(p.m[10], 1.010101f);
    EXPECT_FLOAT_EQ(p.m[14], -1.010101f);
    EXPECT_EQ(p.m[11], 1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
}

TEST(Matrix4, OrthoOffCenterMapsTheBoxOntoTheUnitCube)
{
    matrix4 o = matrix4::OrthoOffCenter(0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
    vector3 topLeft(0.0f, 0.0f, 0.0f);
    // The top is 0 and the bottom 480, as on a screen where y grows downward, so the upper left
    // corner lands at y = +1. Depth runs from 0 to 1, not from -1.
    ExpectNear(o.transformPoint(topLeft), vector3(-1.0f, 1.0f, 0.0f));
    vector3 bottomRight(640.0f, 480.0f, 1.0f);
    ExpectNear(o.transformPoint(bottomRight), vector3(1.0f, -1.0f, 1.0f));
}

TEST(Matrix4, MultiplyIsRowMajorAndTransformPointDividesByW)
{
    matrix4 translate = matrix4::Identity();
    translate.m[12] = 5.0f;
    matrix4 scale = matrix4::Scaling(2.0f, 2.0f, 2.0f);
    // Row vectors: scale first, then translate.
    vector3 p(1.0f, 1.0f, 1.0f);
    vector3 out;
    (scale * translate).transformPoint(p, &out);
    // x is 1 * 2 + 5 = 7. The opposite order would give (1 + 5) * 2 = 12.
    ExpectNear(out, vector3(7.0f, 2.0f, 2.0f));
    // transformPoint also writes the result into the point it is given. A point must therefore be
    // set again before it is transformed a second time, as the look-at and camera tests do.
    ExpectNear(p, out);

    matrix4 projective = matrix4::Identity();
    // With w = 2 the result is halved, which shows that the division really takes place.
    projective.m[15] = 2.0f;
    vector3 q(4.0f, 6.0f, 8.0f);
    ExpectNear(projective.transformPoint(q), vector3(2.0f, 3.0f, 4.0f));
}

TEST(Matrix4, InverseUndoesAGeneralMatrix)
{
    matrix4 a = matrix4::RotationAxis(vector3(0.0f, 0.6f, 0.8f), 0.7f) * matrix4::Scaling(2.0f, 3.0f, 0.5f);
    a.m[12] = 4.0f;
    a.m[13] = -1.0f;
    a.m[14] = 2.5f;
    // An entry in the last column makes the matrix more than a rotation, scale and translation, so
    // an inverse that assumes a fixed last column would fail here.
    a.m[3] = 0.1f;
    matrix4 inverse;
    ASSERT_TRUE(a.getInverse(inverse));
    matrix4 product = a * inverse;
    matrix4 identity = matrix4::Identity();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], identity.m[i], 1e-5f) << i;
}

TEST(Matrix4, ZeroMatrixHasNoInverseAndLeavesOutAlone)
{
    std::vector<std::string> lines;
    // The capture takes a plain function pointer, which a lambda can become only without captures,
    // so the list travels through the void pointer.
    SetLogCapture([](const char* line, void* to) { static_cast<std::vector<std::string>*>(to)->push_back(line); },
                  &lines);
    matrix4 zero;
    matrix4 out = matrix4::Scaling(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(zero.getInverse(out));
    // Ends the capture before the list it points to goes out of scope.
    SetLogCapture(nullptr, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"matrix4::getInverse failed\n"});
    EXPECT_EQ(out.m[0], 7.0f);
    EXPECT_EQ(out.m[15], 1.0f);
}

TEST(Matrix4, LookAtPutsTheTargetOnThePositiveOrNegativeZAxis)
{
    vector3 eye(1.0f, 2.0f, 3.0f);
    vector3 at(1.0f, 7.0f, 3.0f);
    vector3 up(0.0f, 0.0f, 1.0f);
    vector3 target = at;
    // The target lies 5 units from the eye along world y. Left-handed view space puts it at +5 on
    // z, right-handed at -5.
    ExpectNear(matrix4::LookAtLH(eye, at, up).transformPoint(target), vector3(0.0f, 0.0f, 5.0f));
    target = at;
    ExpectNear(matrix4::LookAtRH(eye, at, up).transformPoint(target), vector3(0.0f, 0.0f, -5.0f));
    // One unit from the eye along the up vector, which must become +y in view space.
    vector3 above(1.0f, 2.0f, 4.0f);
    ExpectNear(matrix4::LookAtLH(eye, at, up).transformPoint(above), vector3(0.0f, 1.0f, 0.0f));
}

TEST(Transform3D, TurningAboutZTurnsUpAndKeepsDirection)
{
    Transform3D t;
    // The direction is the axis of this turn and cannot change, while up goes from +y to -x.
    t.TurnZ(90.0f);
    ExpectNear(t.GetDirection(), vector3(0.0f, 0.0f, 1.0f));
    ExpectNear(t.GetUp(), vector3(-1.0f, 0.0f, 0.0f));
    ExpectNear(t.GetTarget(), vector3(0.0f, 0.0f, 1.0f));
}

TEST(Transform3D, WorldMatrixPlacesTheObject)
{
    Transform3D t;
    t.SetPosition(vector3(1.0f, 2.0f, 3.0f));
    vector3 origin;
    ExpectNear(t.GetWorldMatrix().transformPoint(origin), vector3(1.0f, 2.0f, 3.0f));

    // Local +z follows the direction, local +y the up vector, after scaling.
    t.Turn(vector3(1.0f, 0.0f, 0.0f), 90.0f);
    // A quarter turn about x takes +z to -y and +y to +z. With scale 2, the local point (0, 0, 1)
    // then lies 2 below the position in y: 2 - 2 = 0.
    ExpectNear(t.GetDirection(), vector3(0.0f, -1.0f, 0.0f));
    t.SetScale(vector3(2.0f, 2.0f, 2.0f));
    vector3 forward(0.0f, 0.0f, 1.0f);
    ExpectNear(t.GetWorldMatrix().transformPoint(forward), vector3(1.0f, 0.0f, 3.0f));
    vector3 up(0.0f, 1.0f, 0.0f);
    ExpectNear(t.GetWorldMatrix().transformPoint(up), vector3(1.0f, 2.0f, 5.0f));
    // The length of 5 must be normalized away: moving forward by 1.5 takes y from 2 to 3.5, and
    // the target lies one unit further.
    t.SetDirection(vector3(0.0f, 5.0f, 0.0f));
    t.MoveForward(1.5f);
    ExpectNear(t.GetPosition(), vector3(1.0f, 3.5f, 3.0f));
    ExpectNear(t.GetTarget(), vector3(1.0f, 4.5f, 3.0f));
}

TEST(Camera, ViewMatrixCarriesTheScale)
{
    Camera camera;
    camera.SetView(vector3(0.0f, -10.0f, 5.0f), vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 2.0f));
    ExpectNear(camera.GetUp(), vector3(0.0f, 0.0f, 1.0f));
    vector3 target;
    // The distance from the eye to the origin: 10 * 10 + 5 * 5 = 125.
    float distance = std::sqrt(125.0f);
    ExpectNear(camera.GetViewMatrix().transformPoint(target), vector3(0.0f, 0.0f, distance), 1e-4f);
    vector3 right(1.0f, 0.0f, 0.0f);
    float unscaledX = camera.GetViewMatrix().transformPoint(right).x;
    EXPECT_NEAR(std::fabs(unscaledX), 1.0f, 1e-5f);
    // The scale applies in front of the view: the world point is mirrored first.
    camera.SetScale(-1.0f, 1.0f, 1.0f);
    right = vector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(camera.GetViewMatrix().transformPoint(right).x, -unscaledX, 1e-5f);
    camera.LookAt(vector3(0.0f, 0.0f, 5.0f));
    // From (0, -10, 5) to (0, 0, 5) is straight along +y. The mirroring scale set before has no
    // effect on the direction.
    ExpectNear(camera.GetDirection(), vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera.GetProjection().m[5], 2.4142137f);
}

} // namespace
