// Position and orientation of one object. Its look-at matrix is made from
// them when it is asked for, not after every change: a run that draws
// nothing never needs it.
#pragma once

#include "game/maths/matrix4.h"
#include "game/maths/vector3.h"

class Transform3D {
public:
    Transform3D();
    virtual ~Transform3D();

    // Places local +z along the direction and local +y along up, at the
    // position, after scaling.
    virtual matrix4 GetWorldMatrix() const;
    virtual matrix4 GetWorldMatrixRH() const;
    virtual matrix4 GetScaledLookAt() const;
    virtual matrix4 GetScaledLookAtRH() const;

    const vector3& GetPosition() const { return m_position; }
    const vector3& GetTarget() const { return m_target; }
    const vector3& GetUp() const { return m_up; }
    const vector3& GetDirection() const { return m_direction; }
    const vector3& GetScale() const { return m_scale; }
    const matrix4& GetLookAt() const;

    void SetPosition(const vector3& position);
    void Translate(const vector3& offset);
    void SetDirection(const vector3& direction);
    void SetScale(const vector3& scale);
    void MoveForward(float distance);
    void Turn(const vector3& axis, float degrees);
    void TurnZ(float degrees);

private:
    void Update();
    matrix4 ScaleMatrix() const;

    vector3 m_position{0.0f, 0.0f, 0.0f};
    vector3 m_target{0.0f, 0.0f, 1.0f};
    vector3 m_up{0.0f, 1.0f, 0.0f};
    vector3 m_direction{0.0f, 0.0f, 1.0f};
    vector3 m_scale{1.0f, 1.0f, 1.0f};
    mutable matrix4 m_lookAt;
    mutable bool m_lookAtDue = true;
};
