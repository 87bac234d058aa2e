// 4 x 4 matrix in the renderer's convention: row-major, row vectors
// (p' = p * M), translation in m[12..14], left-handed view space.
#pragma once

#include "game/maths/vector3.h"

struct matrix4 {
    float m[16] = {};

    static matrix4 Identity();
    static matrix4 Scaling(float x, float y, float z);
    // Rotation by angle radians about a unit axis.
    static matrix4 RotationAxis(const vector3& axis, float angle);
    static matrix4 LookAtLH(const vector3& eye, const vector3& at, const vector3& up);
    static matrix4 LookAtRH(const vector3& eye, const vector3& at, const vector3& up);
    // Field of view in degrees.
    static matrix4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane);
    static matrix4 OrthoOffCenter(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    float& operator()(int row, int column) { return m[row * 4 + column]; }
    float operator()(int row, int column) const { return m[row * 4 + column]; }

    // this x other.
    matrix4 multiply(const matrix4& other) const;
    matrix4 operator*(const matrix4& other) const { return multiply(other); }

    // Transforms p as the point (p, 1) with the division by w; the result
    // goes back into p and, when given, into out.
    vector3 transformPoint(vector3& p, vector3* out = nullptr) const;

    // False (with a log line) and out untouched when the determinant is 0.
    bool getInverse(matrix4& out) const;
};

static_assert(sizeof(matrix4) == 64, "the renderer takes matrix4 as 16 packed floats");
