// A value that eases out from a start to an end over a duration (sine ease-out).
#pragma once

#include <cmath>

class EaseTween {
public:
    virtual ~EaseTween() = default;

    virtual float Value() const
    {
        if (elapsed >= duration)
            return end;
        if (elapsed <= 0)
            return start;
        return start + std::sin(elapsed / duration * 1.5707963f) * (end - start);
    }
    virtual float Advance(float seconds)
    {
        elapsed += seconds;
        return Value();
    }
    virtual float Reset()
    {
        elapsed = 0;
        return Value();
    }
    virtual bool Done() const { return elapsed >= duration; }

    unsigned char flag = 0;
    float duration = 1;
    float start = 0;
    float end = 1;
    float elapsed = 0;
};
