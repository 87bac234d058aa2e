// The view of the scene: eye, target and up give the view matrix, which is
// handed to the renderer together with a scale. The matrix is made when it
// is asked for: a run that draws nothing never needs it.
#pragma once

#include "game/maths/matrix4.h"
#include "game/maths/vector3.h"

#include <cstdint>

struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

class Camera {
public:
    Camera();

    void SetScale(float x, float y, float z);
    void LookAt(const vector3& point);
    void SetView(const vector3& eye, const vector3& target, const vector3& up);

    // View with the scale applied: what the renderer receives.
    const matrix4& GetViewMatrix() const;
    const matrix4& GetProjection() const { return m_projection; }
    const vector3& GetEye() const { return m_eye; }
    const vector3& GetTarget() const { return m_target; }
    const vector3& GetUp() const { return m_up; }
    const vector3& GetDirection() const { return m_direction; }
    const Viewport& GetViewport() const { return m_viewport; }

private:
    void UpdateView();

    Viewport m_viewport;
    vector3 m_eye{0.0f, 0.0f, 0.0f};
    vector3 m_target{0.0f, 1.0f, 0.0f};
    vector3 m_up{0.0f, 1.0f, 0.0f};
    vector3 m_direction{0.0f, 1.0f, 0.0f};
    mutable matrix4 m_view = matrix4::Identity();
    mutable matrix4 m_viewWithScale = matrix4::Identity();
    // The eye, target or up moved since the matrices were made.
    mutable bool m_viewDue = false;
    matrix4 m_projection;
    matrix4 m_scaleMatrix = matrix4::Identity();
    vector3 m_scale{1.0f, 1.0f, 1.0f};
    float m_fieldOfView = 45.0f;
    float m_near = 1.0f;
    float m_far = 100.0f;
};
