/*
 * Builds scaling, rotation, view and projection matrices and does the arithmetic on them. A new
 * matrix4 is all zeros, so the builders can leave out elements that are 0, but must set m[15]
 * where w is to stay 1. With row vectors the left factor of a product acts on a point first, which
 * is why callers write scale * view.
 */
#include "game/maths/matrix4.h"

#include "framework/Log.h"

#include <cmath>

matrix4 matrix4::Identity()
{
    return Scaling(1.0f, 1.0f, 1.0f);
}

matrix4 matrix4::Scaling(float x, float y, float z)
{
    matrix4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    r.m[15] = 1.0f;
    return r;
}

matrix4 matrix4::RotationAxis(const vector3& a, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float k = 1.0f - c;
    matrix4 r;
    // Laid out for row vectors, with the sine terms transposed from the column-vector form. A
    // quarter turn about z has c = 0 and s = 1, so m[1] = 1 and (1, 0, 0) goes to (0, 1, 0).
    r.m[0] = c + k * a.x * a.x;
    r.m[1] = k * a.x * a.y + s * a.z;
    r.m[2] = k * a.x * a.z - s * a.y;
    r.m[4] = k * a.x * a.y - s * a.z;
    r.m[5] = c + k * a.y * a.y;
    r.m[6] = k * a.y * a.z + s * a.x;
    r.m[8] = k * a.x * a.z + s * a.y;
    r.m[9] = k * a.y * a.z - s * a.x;
    r.m[10] = c + k * a.z * a.z;
    r.m[15] = 1.0f;
    return r;
}

namespace {

matrix4 LookAlong(const vector3& eye, const vector3& forward, const vector3& up)
{
    vector3 z = forward.normalized();
    // up only has to be off the line of sight, not at right angles to it: x is taken square to
    // both, and y is then rebuilt from z and x. An up parallel to forward gives a zero cross
    // product and no usable x.
    vector3 x = up.cross(z).normalized();
    vector3 y = z.cross(x);
    matrix4 r;
    r.m[0] = x.x;
    r.m[1] = y.x;
    r.m[2] = z.x;
    r.m[3] = 0.0f;
    r.m[4] = x.y;
    r.m[5] = y.y;
    r.m[6] = z.y;
    r.m[7] = 0.0f;
    r.m[8] = x.z;
    r.m[9] = y.z;
    r.m[10] = z.z;
    r.m[11] = 0.0f;
    // The axes stand in the columns, so a point's view coordinates are its dot products with them.
    // Subtracting the eye's own dot products puts the eye at the origin.
    r.m[12] = -x.dot(eye);
    r.m[13] = -y.dot(eye);
    r.m[14] = -z.dot(eye);
    r.m[15] = 1.0f;
    return r;
}

} // namespace

matrix4 matrix4::LookAtLH(const vector3& eye, const vector3& at, const vector3& up)
{
    return LookAlong(eye, at - eye, up);
}

matrix4 matrix4::LookAtRH(const vector3& eye, const vector3& at, const vector3& up)
{
    // The reversed difference points z back at the eye, so what lies ahead has negative z.
    return LookAlong(eye, eye - at, up);
}

matrix4 matrix4::Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane)
{
    // The factor is pi / 360: degrees to radians and half the angle in one step. 45 degrees give h
    // = 1 / tan(22.5 degrees), about 2.414.
    float h = 1.0f / std::tan(fovDegrees * 0.008726646f);
    matrix4 r;
    r.m[0] = h / aspect;
    r.m[5] = h;
    // Together with m[14] this maps depth to 0..1 after the division by w, which m[11] makes the
    // view z. For planes 1 and 100, z = 1 gives 1.0101 - 1.0101 = 0, and z = 100 gives (101.01 -
    // 1.01) / 100 = 1.
    r.m[10] = farPlane / (farPlane - nearPlane);
    r.m[11] = 1.0f;
    r.m[14] = nearPlane * farPlane / (nearPlane - farPlane);
    return r;
}

matrix4 matrix4::OrthoOffCenter(float l, float r, float b, float t, float n, float f)
{
    matrix4 o;
    // Maps l..r and b..t to -1..1 and n..f to 0..1. With l = 0 and r = 640, x = 640 gives 1280 /
    // 640 - 1 = 1.
    o.m[0] = 2.0f / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[10] = 1.0f / (f - n);
    o.m[12] = (l + r) / (l - r);
    o.m[13] = (t + b) / (b - t);
    o.m[14] = n / (n - f);
    o.m[15] = 1.0f;
    return o;
}

matrix4 matrix4::multiply(const matrix4& other) const
{
    matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += (*this)(i, k) * other(k, j);
            r(i, j) = sum;
        }
    return r;
}

vector3 matrix4::transformPoint(vector3& p, vector3* out) const
{
    float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    vector3 r((p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) / w, (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) / w,
              (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) / w);
    // p is overwritten only now, since all three coordinates and w need its old values.
    p = r;
    if (out != nullptr)
        *out = r;
    return r;
}

bool matrix4::getInverse(matrix4& out) const
{
    const matrix4& a = *this;
    // 2 x 2 minors of the upper two rows (s) and of the lower two rows (c).
    float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);

    // Each minor of the upper rows is paired with the one from the other two columns below, so the
    // indices add up to 5. The same twelve minors serve the cofactors below.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f) {
        Log("matrix4::getInverse failed");
        return false;
    }
    float k = 1.0f / det;
    matrix4 b;
    b(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
    b(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
    b(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
    b(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
    b(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
    b(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
    b(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
    b(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
    b(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
    b(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
    b(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
    b(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
    b(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
    b(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
    b(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
    b(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
    // The result is built in b because a refers to this matrix; out may therefore be the matrix
    // being inverted.
    out = b;
    return true;
}
