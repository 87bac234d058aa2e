// Three-float vector of the game's world space (x across the road, y along
// it, z up).
#pragma once

#include <cmath>

struct vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr vector3() = default;
    constexpr vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // A zero vector stays as it is instead of dividing by zero.
    vector3& normalize()
    {
        // Taken before any component changes, because all three must be scaled by the same length.
        // For (3, 4, 0) it is 5, the inverse 0.2 and the result (0.6, 0.8, 0).
        float len = length();
        if (len > 0.0f) {
            float inverse = 1.0f / len;
            x *= inverse;
            y *= inverse;
            z *= inverse;
        }
        return *this;
    }

    vector3 normalized() const
    {
        vector3 copy = *this;
        return copy.normalize();
    }

    float dot(const vector3& o) const { return x * o.x + y * o.y + z * o.z; }

    // Right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1). Swapping the operands flips the
    // sign of the result.
    vector3 cross(const vector3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }

    vector3 operator+(const vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vector3 operator-(const vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vector3 operator-() const { return {-x, -y, -z}; }
    vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    vector3& operator+=(const vector3& o) { return *this = *this + o; }
    vector3& operator-=(const vector3& o) { return *this = *this - o; }
    vector3& operator*=(float s) { return *this = *this * s; }
    // Compares exactly, without a tolerance, so two results that differ only by rounding are
    // unequal.
    bool operator==(const vector3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Adding a fourth member or a virtual function would change the size and stop the build here.
static_assert(sizeof(vector3) == 12, "the renderer takes vector3 as three packed floats");
