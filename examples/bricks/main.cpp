// bricks: a brick-breaking game on the Varnek framework alone. The title
// screen has a Start button and a slider for the ball's speed (the console
// variable "ball_speed", F11); in play Left and Right move the paddle, every
// brick is worth 10 points a row from the bottom, three balls make a game.
// The ball's picture (ball.tga) and its sound (hit.wav) lie beside the
// program, written by bricks-data.
//   bricks [--frames N] [--input PASS:down|up|tap:KEY;...]   (varnek::Application::Main)
#include "framework/Varnek.h"
#include "gui/Button.h"
#include "gui/GuiApplication.h"
#include "gui/GuiEvent.h"
#include "gui/GuiRoot.h"
#include "gui/Slider.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The wall spans x 20 to 620, since 10 columns of 60 pixels start at 20, which leaves an equal
// margin on both sides of the 640-pixel surface.
constexpr int kColumns = 10, kRows = 5;
constexpr int kBrickWidth = 60, kBrickHeight = 20, kBrickLeft = 20, kBrickTop = 60;
constexpr int kPaddleWidth = 80, kPaddleHeight = 12, kPaddleY = 440, kPaddleSpeed = 420;
constexpr int kBallSize = 16, kBalls = 3;
constexpr uint32_t kRowColours[kRows] = {0xFFE04040, 0xFFE09030, 0xFFE0D040, 0xFF50C050, 0xFF4080E0};

// Holds what outlives a single state: the speed setting, the picture, the sound and the last
// score. Title and Play reach them through GetApp, and Play passes its result to Title in
// lastScore.
class Bricks : public varnek::GuiApplication {
public:
    // The name must match the one given to s_title at the end of the file, just as the names in
    // RequestChangeState must match a registration.
    Bricks() : GuiApplication("Title") {}

    bool Start() override
    {
        SetStepLength(0.02f); // the ball moves in steps of 20 ms
        ball = varnek::MakeRegion(GetRenderer()->LoadTexture("ball.tga", 0, 0));
        hitSound = GetSound()->LoadSound("hit.wav", 0, 1);
        // Set once here because Application::Draw clears every frame to this colour before the
        // states render.
        varnek::Canvas(GetRenderer()).SetBackground(0xFF101828);
        return true; // without its picture the ball is drawn as a square, without its sound it is silent
    }
    void PlayHit() const
    {
        // Both the console variable and a sound number above 0 are needed, so callers need no
        // check of their own.
        if (sound.Get() && hitSound > 0)
            GetSound()->Play(hitSound, 0);
    }

    varnek::TypedVariable<int> ballSpeed{Variables(), "ball_speed", 300, 150, 600};
    varnek::TypedVariable<bool> sound{Variables(), "sound", true};
    TextureRegion ball;
    int hitSound = 0;
    // -1 means no game has ended yet. A score of 0 is a real result, and Title shows it.
    int lastScore = -1;
};
Bricks g_bricks;

class Title : public varnek::State<Title, Bricks> {
public:
    void Enter() override
    {
        auto* start = new Button(270, 300, 100, 30, kStart, 0);
        GuiRoot::Instance().AddChild(start);
        start->SetCaption("Start");
        start->Activate(); // Space and Enter press it
        m_speed = new Slider(220, 250, 200, 16, SS_Horizontal, kSpeed);
        GuiRoot::Instance().AddChild(m_speed);
        m_speed->SetRange(450, 20);
        // The slider counts from 0 to 450 while the speed runs from 150 to 600, so the two differ
        // by 150: a speed of 300 puts the slider at 150. OnNotify adds the 150 back, and both
        // places must change together.
        m_speed->SetValue(GetApp()->ballSpeed.Get() - 150);
    }
    void Exit() override { GuiRoot::Instance().DeleteChildren(false); }
    void Update(float) override
    {
        if (GetApp()->KeyPressed(kKeyEscape))
            GetApp()->RequestQuit(0);
    }
    bool OnNotify(const GuiNotification* notification) override
    {
        if (notification->code == BN_Clicked && notification->id == kStart) {
            varnek::RequestChangeState("Play");
            return true;
        }
        if (notification->code == SN_ValueChanged && notification->id == kSpeed) {
            GetApp()->ballSpeed.Set(150 + static_cast<int>(notification->p1)); // p1: the slider's new value
            return true;
        }
        return false;
    }
    void Render(IRenderer* renderer) override
    {
        varnek::Canvas canvas(renderer);
        IFont* font = GetApp()->Font();
        canvas.DrawText(font, 290, 150, "BRICKS", 0xFFFFE080);
        canvas.DrawText(font, 240, 230, "Ball speed: " + std::to_string(GetApp()->ballSpeed.Get()));
        if (GetApp()->lastScore >= 0)
            canvas.DrawText(font, 250, 360, "Last score: " + std::to_string(GetApp()->lastScore));
    }

private:
    enum {
        kStart = 1,
        kSpeed = 2
    };
    Slider* m_speed = nullptr;
};

// One game. Movement and collisions run in Tick with a fixed step, Update handles only Escape, and
// Render draws from the members without changing them.
class Play : public varnek::State<Play, Bricks> {
public:
    void Enter() override
    {
        for (bool& brick : m_bricks)
            brick = true;
        ServeBall();
    }
    void Exit() override
    {
        // Escape, losing the last ball and clearing the wall all request Title, so the score is
        // handed over here and not at each of those places.
        GetApp()->lastScore = m_score;
        std::printf("bricks: score %d, %d bricks left, %d balls left\n", m_score, BricksLeft(), m_balls);
    }
    void Update(float) override
    {
        if (GetApp()->KeyPressed(kKeyEscape))
            varnek::RequestChangeState("Title");
    }
    void Tick() override
    {
        const float seconds = GetApp()->GetStepLength();
        // The difference is -1, 0 or 1, so holding both keys leaves the paddle still.
        const int steer = GetApp()->KeyDown(kKeyRight) - GetApp()->KeyDown(kKeyLeft);
        // One step of 0.02 s moves the paddle 420 * 0.02 = 8.4 pixels, and its left edge stays
        // within 0 to 560.
        m_paddleX = std::fmin(std::fmax(m_paddleX + steer * kPaddleSpeed * seconds, 0.0f), 640.0f - kPaddleWidth);
        m_x += m_vx * seconds;
        m_y += m_vy * seconds;
        // The direction is tested along with the position. A ball still outside after a bounce
        // would otherwise be turned back again at the next step and stick to the wall.
        if ((m_x < 0 && m_vx < 0) || (m_x > 640 - kBallSize && m_vx > 0))
            m_vx = -m_vx;
        if (m_y < 0 && m_vy < 0)
            m_vy = -m_vy;
        const float middle = m_x + kBallSize / 2.0f;
        // Only a falling ball counts, so one that has just bounced is not caught twice. Its bottom
        // edge must lie between 440 and 452. At speed 600 it falls at most 12 pixels a step, the
        // height of that band, so it cannot jump over; a faster ball, longer step or thinner
        // paddle could break this.
        if (m_vy > 0 && m_y + kBallSize >= kPaddleY && m_y + kBallSize <= kPaddleY + kPaddleHeight &&
            middle >= m_paddleX && middle <= m_paddleX + kPaddleWidth) {
            // Where the ball meets the paddle sets its angle: straight up in the middle, 50 degrees at the ends.
            const float angle = (middle - m_paddleX - kPaddleWidth / 2.0f) / (kPaddleWidth / 2.0f) * 0.87f;
            // Read afresh at each bounce, so a speed changed in the console takes effect at the
            // next paddle hit or serve. At 300, a hit 20 pixels right of the middle gives 0.435
            // radians, about 126 to the right and 272 upwards.
            const float speed = static_cast<float>(GetApp()->ballSpeed.Get());
            m_vx = speed * std::sin(angle);
            m_vy = -speed * std::cos(angle);
            GetApp()->PlayHit();
        }
        // The ball is tested by its centre point alone, so one step removes at most one brick.
        HitBrick(static_cast<int>(middle), static_cast<int>(m_y + kBallSize / 2.0f));
        // m_y is the ball's top edge, so the ball is lost once it has wholly left the 480-pixel
        // surface.
        if (m_y > 480) {
            if (--m_balls == 0)
                varnek::RequestChangeState("Title");
            else
                ServeBall();
        }
        if (BricksLeft() == 0)
            varnek::RequestChangeState("Title");
    }
    void Render(IRenderer* renderer) override
    {
        varnek::Canvas canvas(renderer);
        // Each brick is drawn one pixel smaller on every side than its cell, which leaves a
        // 2-pixel gap between neighbours. HitBrick uses the full cells.
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (m_bricks[row * kColumns + column])
                    canvas.FillRect(kBrickLeft + column * kBrickWidth + 1, kBrickTop + row * kBrickHeight + 1,
                                    kBrickWidth - 2, kBrickHeight - 2, kRowColours[row]);
        canvas.FillRect(static_cast<int>(m_paddleX), kPaddleY, kPaddleWidth, kPaddleHeight, 0xFFD0D0E0);
        if (GetApp()->ball.texture != nullptr)
            canvas.DrawSprite(static_cast<int>(m_x), static_cast<int>(m_y), GetApp()->ball);
        else
            canvas.FillRect(static_cast<int>(m_x), static_cast<int>(m_y), kBallSize, kBallSize, 0xFFFFFFFF);
        canvas.DrawText(GetApp()->Font(), 10, 10, "Score " + std::to_string(m_score));
        canvas.DrawText(GetApp()->Font(), 560, 10, "Balls " + std::to_string(m_balls));
    }

private:
    void ServeBall()
    {
        const float speed = static_cast<float>(GetApp()->ballSpeed.Get());
        m_x = m_paddleX + (kPaddleWidth - kBallSize) / 2.0f;
        // The ball's bottom edge starts at 439, one pixel above the paddle's band.
        m_y = kPaddleY - kBallSize - 1.0f;
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the ball leaves at
        // exactly the set speed: 300 gives 180 to the right and 240 upwards.
        m_vx = speed * 0.6f;
        m_vy = -speed * 0.8f;
    }
    void HitBrick(int x, int y)
    {
        const int column = (x - kBrickLeft) / kBrickWidth, row = (y - kBrickTop) / kBrickHeight;
        // The comparisons with the left and top edges are needed because integer division rounds
        // towards zero: x = 10 would give column 0. The array is read last, after the indices are
        // known to be in range.
        if (x < kBrickLeft || y < kBrickTop || column >= kColumns || row >= kRows || !m_bricks[row * kColumns + column])
            return;
        m_bricks[row * kColumns + column] = false;
        // The top row pays 50 and the bottom row 10. The point 150, 105 lies in column 2, row 2,
        // and earns 30.
        m_score += 10 * (kRows - row);
        m_vy = -m_vy;
        GetApp()->PlayHit();
    }
    int BricksLeft() const
    {
        int left = 0;
        for (bool brick : m_bricks)
            left += brick;
        return left;
    }

    bool m_bricks[kRows * kColumns] = {};
    float m_paddleX = (640 - kPaddleWidth) / 2.0f;
    // Position is the ball's top-left corner in pixels; velocity is in pixels per second, with
    // positive m_vy downwards.
    float m_x = 0, m_y = 0, m_vx = 0, m_vy = 0;
    int m_score = 0, m_balls = kBalls;
};

varnek::StateRegistration<Title> s_title("Title");
varnek::StateRegistration<Play> s_play("Play");

} // namespace

int main(int argc, char** argv)
{
    return g_bricks.Main(argc, argv, "Bricks");
}
