/*
 * Keeps an object's position, direction and up, and derives its matrices from them. The setters
 * and movers end in Update, which restores unit vectors, moves the target one unit ahead of the
 * position and marks the cached look-at as stale. Only GetLookAt uses that cache; the world
 * matrices are worked out anew on each call.
 */
#include "game/maths/Transform3D.h"

Transform3D::Transform3D()
{
    Update();
}

Transform3D::~Transform3D() = default;

void Transform3D::Update()
{
    m_direction.normalize();
    m_up.normalize();
    m_target = m_position + m_direction;
    m_lookAtDue = true;
}

const matrix4& Transform3D::GetLookAt() const
{
    if (m_lookAtDue) {
        m_lookAt = matrix4::LookAtLH(m_position, m_target, m_up);
        m_lookAtDue = false;
    }
    return m_lookAt;
}

matrix4 Transform3D::ScaleMatrix() const
{
    return matrix4::Scaling(m_scale.x, m_scale.y, m_scale.z);
}

matrix4 Transform3D::GetWorldMatrix() const
{
    // A look-at matrix takes world space to the object's space, so its inverse places the object
    // in the world. The scale is the left factor and therefore acts first, along the object's own
    // axes.
    matrix4 view = matrix4::LookAtLH(m_position, m_position + m_direction, m_up);
    matrix4 world;
    if (!view.getInverse(world))
        world = view;
    return ScaleMatrix() * world;
}

matrix4 Transform3D::GetWorldMatrixRH() const
{
    // LookAtRH looks backwards along z, so here local +z ends up opposite to the direction.
    matrix4 view = matrix4::LookAtRH(m_position, m_position + m_direction, m_up);
    matrix4 world;
    if (!view.getInverse(world))
        world = view;
    return ScaleMatrix() * world;
}

matrix4 Transform3D::GetScaledLookAt() const
{
    return ScaleMatrix() * GetLookAt();
}

matrix4 Transform3D::GetScaledLookAtRH() const
{
    return matrix4::LookAtRH(m_position, m_target, m_up) * ScaleMatrix();
}

void Transform3D::SetPosition(const vector3& position)
{
    m_position = position;
    Update();
}

void Transform3D::Translate(const vector3& offset)
{
    m_position += offset;
    Update();
}

void Transform3D::SetDirection(const vector3& direction)
{
    m_direction = direction.normalized();
    Update();
}

void Transform3D::SetScale(const vector3& scale)
{
    m_scale = scale;
    Update();
}

void Transform3D::MoveForward(float distance)
{
    // Update keeps the direction at unit length, so distance is in world units; a negative one
    // moves back.
    m_position += m_direction * distance;
    Update();
}

void Transform3D::Turn(const vector3& axis, float degrees)
{
    // Degrees become radians here. The axis is used as given and must have unit length.
    matrix4 rotation = matrix4::RotationAxis(axis, degrees * 0.017453292f);
    m_up.normalize();
    m_direction.normalize();
    rotation.transformPoint(m_up);
    rotation.transformPoint(m_direction);
    Update();
}

void Transform3D::TurnZ(float degrees)
{
    Turn(vector3(0.0f, 0.0f, 1.0f), degrees);
}
