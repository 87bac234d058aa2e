// 4 x 4 matrices as the renderer takes them: sixteen floats, row by row, for
// row vectors (a point is multiplied on the left), left-handed, depth 0 to 1.
// The renderer combines its transforms with them; its tests and benchmark
// build their cameras with them.
#pragma once

#include <cmath>
#include <cstring>

namespace rowmatrix {

inline void Identity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a * b (a applied first); out may be a or b.
inline void Multiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
                           a[i * 4 + 3] * b[3 * 4 + j];
    std::memcpy(out, r, sizeof(r));
}

// Orthographic projection of width x height units from the bottom left
// corner (0, 0), y up.
inline void Ortho(float* m, float width, float height, float n = 0.1f, float f = 100.0f)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    m[10] = 1.0f / (f - n);
    m[12] = -1.0f;
    m[13] = -1.0f;
    m[14] = n / (n - f);
    m[15] = 1.0f;
}

// Perspective projection: vertical field of view in radians, width / height.
inline void Perspective(float* m, float fovY, float aspect, float n, float f)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    m[0] = xs;
    m[5] = ys;
    m[10] = f / (f - n);
    m[11] = 1.0f;
    m[14] = -n * f / (f - n);
}

// A camera at eye looking at `at`, `up` pointing up.
inline void LookAt(float* m, const float eye[3], const float at[3], const float up[3])
{
    auto normalize = [](float* v) {
        float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
    };
    auto cross = [](const float* a, const float* b, float* o) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]}, x[3], y[3];
    normalize(z);
    cross(up, z, x);
    normalize(x);
    cross(z, x, y);
    const float* axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            m[r * 4 + c] = axes[c][r];
        m[12 + c] = -(axes[c][0] * eye[0] + axes[c][1] * eye[1] + axes[c][2] * eye[2]);
    }
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
}

} // namespace rowmatrix
