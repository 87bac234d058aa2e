// hello: the smallest program on the Varnek framework. A square follows the
// arrow keys at the speed of the console variable "speed" (F11 opens the
// console: "speed=400"); Escape quits. Headless and scripted:
//   hello --frames 40 --input "5:down:Right;15:up:Right"
#include "framework/Varnek.h"

#include <cstdio>

class Hello : public varnek::Application {
public:
    Hello() : Application("Play") {}
    varnek::TypedVariable<int> speed{Variables(), "speed", 200, 0, 1000};
} g_hello;

class Play : public varnek::State<Play, Hello> {
public:
    float m_x = 300, m_y = 220;
    void Update(float seconds) override
    {
        const float step = GetApp()->speed.Get() * seconds;
        m_x += (GetApp()->KeyDown(kKeyRight) - GetApp()->KeyDown(kKeyLeft)) * step;
        m_y += (GetApp()->KeyDown(kKeyDown) - GetApp()->KeyDown(kKeyUp)) * step;
        if (GetApp()->KeyPressed(kKeyEscape))
            GetApp()->RequestQuit(0);
    }
    void Exit() override { std::printf("hello: square at %d,%d\n", int(m_x), int(m_y)); }
    void Render(IRenderer* renderer) override
    {
        varnek::Canvas canvas(renderer);
        canvas.DrawText(GetApp()->Font(), 10, 10, "Hello, Varnek! Arrow keys move the square.");
        canvas.FillRect(int(m_x), int(m_y), 40, 40, 0xFFFFE080);
    }
};
varnek::StateRegistration<Play> s_play("Play");

int main(int argc, char** argv)
{
    return g_hello.Main(argc, argv, "Hello, Varnek");
}
