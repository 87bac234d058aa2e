/*
 * Keeps the view and projection of the scene. LookAt and SetView only mark the view as due, and
 * GetViewMatrix rebuilds both cached matrices on the next request. Until one of them is called the
 * view stays the identity, with just the scale applied.
 */
#include "game/maths/Camera.h"

Camera::Camera()
{
    m_projection = matrix4::Perspective(m_fieldOfView, 1.3333334f, m_near, m_far);
    m_direction = (m_target - m_eye).normalized();
}

void Camera::UpdateView()
{
    m_viewDue = true;
}

const matrix4& Camera::GetViewMatrix() const
{
    if (m_viewDue) {
        m_view = matrix4::LookAtLH(m_eye, m_target, m_up);
        m_viewWithScale = m_scaleMatrix * m_view;
        m_viewDue = false;
    }
    return m_viewWithScale;
}

void Camera::SetScale(float x, float y, float z)
{
    m_scale = vector3(x, y, z);
    m_scaleMatrix = matrix4::Scaling(x, y, z);
    // When a view is due, GetViewMatrix applies the new scale itself; otherwise the cached product
    // must be renewed here.
    if (!m_viewDue)
        m_viewWithScale = m_scaleMatrix * m_view;
}

void Camera::LookAt(const vector3& point)
{
    m_target = point;
    m_direction = (m_target - m_eye).normalized();
    m_up.normalize();
    UpdateView();
}

void Camera::SetView(const vector3& eye, const vector3& target, const vector3& up)
{
    m_eye = eye;
    m_target = target;
    m_up = up.normalized();
    m_direction = (m_target - m_eye).normalized();
    UpdateView();
}
