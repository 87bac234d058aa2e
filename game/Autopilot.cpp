#include "game/Autopilot.h"

#include "game/Egg.h"
#include "game/GSGame.h"
#include "game/GSMenu.h"
#include "game/GameApp.h"
#include "game/GameObject.h"
#include "game/Moai.h"
#include "platform/InputInjection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr float kStep = 0.05f;          // one simulated step
constexpr float kPass = 1.0f / 60;      // one pass of the program
constexpr int kStepsPerLevel = 2;       // a plan changes its keys every 0.1 s
constexpr int kMinLevels = 24;          // and looks 2.4 s ahead at least,
constexpr int kMaxLevels = 30;          // as far as the rows in sight at most
constexpr size_t kBeam = 256;           // plans kept at every level
constexpr float kObstacleReach = 0.58f; // the game's 0.5, with room for error
constexpr float kCoinReach = 0.46f;
constexpr float kRoadEdge = 4.1f; // the game fails below -4.3 and from 4.3
constexpr float kCentre = 0.5f;   // the pull toward the middle of the road
constexpr float kDegrees = 0.017453292519444445f;

struct Plan {
    float x, y, heading;
    uint64_t coins = 0; // things collected, by index (the first 64)
    float score = 0;
    Steer first = Steer::kNone;
};

// The view prepared for the search: the things that stand still sorted by
// row, the rings apart; coins carry their bit.
struct Scene {
    struct Item {
        float x, y;
        bool coin;
        int bit; // coins: 0..63, or -1 past the first 64
    };
    std::vector<Item> still; // by y
    std::vector<PilotView::Thing> moving;
    std::vector<float> ys;
    // value[r][lane]: the most coins a way from lane in row r can collect
    // through every row in sight beyond it, a lane at most per row; -1 when
    // every way from there runs into something. Rows are counted from the
    // farthest in sight, row base.
    int base = 0;
    std::vector<std::array<int, 9>> value;

    // The coins still to be had beyond the row at y from lane x; -1 for a trap.
    int ToGo(float x, float y) const
    {
        const int r = static_cast<int>(std::floor(y)) - base - 1;
        if (r < 0)
            return 0;
        if (r >= static_cast<int>(value.size()))
            return value.empty() ? 0 : -2;
        const int lane = std::clamp(static_cast<int>(std::lround(x)) + 4, 0, 8);
        int best = -1;
        for (int to = std::max(0, lane - 1); to <= std::min(8, lane + 1); ++to)
            best = std::max(best, value[static_cast<size_t>(r)][static_cast<size_t>(to)]);
        return best;
    }
};

Scene Prepare(const PilotView& view)
{
    Scene scene;
    int bit = 0;
    for (const PilotView::Thing& thing : view.things) {
        if (thing.kind == PilotView::Thing::kShot) {
            scene.moving.push_back(thing);
            continue;
        }
        const bool coin = thing.kind == PilotView::Thing::kCoin;
        scene.still.push_back({thing.x, thing.y, coin, coin && bit < 64 ? bit++ : -1});
    }
    std::stable_sort(scene.still.begin(), scene.still.end(),
                     [](const Scene::Item& a, const Scene::Item& b) { return a.y < b.y; });
    for (const Scene::Item& item : scene.still)
        scene.ys.push_back(item.y);

    // The best ways through the rows in sight, a lane at most per row.
    scene.base = static_cast<int>(std::floor(view.eggY - kPilotSightRows));
    const int rows = static_cast<int>(std::floor(view.eggY + 1)) - scene.base + 1;
    std::vector<std::array<int, 9>> cell(static_cast<size_t>(rows)); // 0 free, 1 coin, -1 blocked
    for (auto& row : cell)
        row.fill(0);
    for (const PilotView::Thing& thing : view.things) {
        if (thing.kind == PilotView::Thing::kShot || thing.guess)
            continue;
        const int r = static_cast<int>(std::floor(thing.y)) - scene.base;
        const int lane = static_cast<int>(std::lround(thing.x)) + 4;
        if (r < 0 || r >= rows || lane < 0 || lane >= 9)
            continue;
        int& c = cell[static_cast<size_t>(r)][static_cast<size_t>(lane)];
        if (thing.kind == PilotView::Thing::kObstacle)
            c = -1;
        else if (c == 0)
            c = 1;
    }
    scene.value.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int lane = 0; lane < 9; ++lane) {
            const int c = cell[static_cast<size_t>(r)][static_cast<size_t>(lane)];
            int v = -1;
            if (c >= 0) {
                if (r == 0) {
                    v = c;
                } else {
                    int beyond = -1;
                    for (int to = std::max(0, lane - 1); to <= std::min(8, lane + 1); ++to)
                        beyond = std::max(beyond, scene.value[static_cast<size_t>(r - 1)][static_cast<size_t>(to)]);
                    v = beyond < 0 ? -1 : beyond + c;
                }
            }
            scene.value[static_cast<size_t>(r)][static_cast<size_t>(lane)] = v;
        }
    return scene;
}

// Moves the plan one step with the keys held; false when the egg breaks.
bool Advance(Plan& plan, Steer steer, float speed, float time, const Scene& scene)
{
    if (steer == Steer::kLeft)
        plan.heading = std::max(-45.0f, plan.heading - 60 * kStep);
    else if (steer == Steer::kRight)
        plan.heading = std::min(45.0f, plan.heading + 60 * kStep);
    plan.x += speed * std::sin(plan.heading * kDegrees) * kStep;
    plan.y -= speed * std::cos(plan.heading * kDegrees) * kStep;
    if (plan.x < -kRoadEdge || plan.x > kRoadEdge)
        return false;
    const auto from = std::lower_bound(scene.ys.begin(), scene.ys.end(), plan.y - 1.0f) - scene.ys.begin();
    for (size_t i = static_cast<size_t>(from); i < scene.still.size() && scene.still[i].y < plan.y + 1.0f; ++i) {
        const Scene::Item& item = scene.still[i];
        const float dx = std::fabs(item.x - plan.x);
        const float dy = std::fabs(item.y - plan.y);
        if (item.coin) {
            if (dx < kCoinReach && dy < kCoinReach && item.bit >= 0 && !(plan.coins & (1ull << item.bit))) {
                plan.coins |= 1ull << item.bit;
                plan.score += 100;
            }
        } else if (dx < kObstacleReach && dy < kObstacleReach) {
            return false;
        } else if (dx < 1.0f && dy < 1.0f) {
            // A near miss: a plan with room to spare is worth more.
            plan.score -= 3;
        }
    }
    for (const PilotView::Thing& ring : scene.moving) {
        const float dx = std::fabs(ring.x + ring.dx * time - plan.x);
        const float dy = std::fabs(ring.y + ring.dy * time - plan.y);
        if (dx < kObstacleReach && dy < kObstacleReach)
            return false;
    }
    return true;
}

// What a plan that survived is worth beyond its coins: lined up with the
// next coin it has not taken, away from the edges.
// What a plan that survived is worth beyond its coins: the coins still to
// be had from where it ends, nothing for a trap; away from the edges.
float Outlook(const Plan& plan, const Scene& scene)
{
    const int toGo = scene.ToGo(plan.x, plan.y);
    float score = -kCentre * std::fabs(plan.x);
    if (toGo < 0)
        return score - 1000;
    // Between lanes a plan is worth a little less than in one.
    const float offLane = std::fabs(plan.x - std::round(plan.x));
    return score + 90 * static_cast<float>(toGo) - 2 * offLane;
}

} // namespace

PilotView LookAtRoad(const GSGame& game)
{
    PilotView view;
    const Egg* egg = game.GetEgg();
    if (egg == nullptr)
        return view;
    view.eggX = egg->Position().x;
    view.eggY = egg->Position().y;
    view.heading = egg->heading;
    view.speed = egg->speed;
    for (const auto& object : game.Objects()) {
        if (object->dead || object.get() == egg)
            continue;
        const vector3& p = object->Position();
        if (p.y < view.eggY - kPilotSightRows || p.y > view.eggY + 1.5f)
            continue;
        PilotView::Thing thing{PilotView::Thing::kObstacle, p.x, p.y};
        switch (object->kind) {
        case kKindCoin:
            thing.kind = PilotView::Thing::kCoin;
            break;
        case kKindFence:
        case kKindRockOrTree:
            break;
        case kKindMoai: {
            // A ring leaves a stone head one unit along its heading every
            // few seconds: the places in front of it are no place to be.
            const float h = static_cast<const Moai&>(*object).heading * kDegrees;
            for (float reach : {1.0f, 1.5f})
                view.things.push_back(
                    {PilotView::Thing::kObstacle, p.x + reach * std::cos(h), p.y + reach * std::sin(h), 0, 0, true});
            break;
        }
        case kKindMoaiShot: {
            thing.kind = PilotView::Thing::kShot;
            const vector3& d = object->transform.GetDirection();
            thing.dx = d.x;
            thing.dy = d.y;
            break;
        }
        default:
            continue;
        }
        view.things.push_back(thing);
    }
    return view;
}

Steer ChooseSteer(const PilotView& view)
{
    const Scene scene = Prepare(view);
    // The keys held now still steer for the lag: the plans start from there.
    Plan start{view.eggX, view.eggY, view.heading};
    if (view.lag > 0) {
        start.heading = std::clamp(start.heading + 60 * view.lag * static_cast<float>(view.held), -45.0f, 45.0f);
        start.x += view.speed * std::sin(start.heading * kDegrees) * view.lag;
        start.y -= view.speed * std::cos(start.heading * kDegrees) * view.lag;
    }
    std::vector<Plan> plans{start};
    std::vector<Plan> next;
    // The best plan that broke the egg, for when every plan does: the one
    // that lasted longest.
    Plan fallback{view.eggX, view.eggY, view.heading};
    fallback.score = -1e9f;
    const Steer steers[3] = {Steer::kNone, Steer::kLeft, Steer::kRight};
    // As far ahead as the rows in sight reach.
    const float reach = (kPilotSightRows - 1) / std::max(view.speed * kStep * kStepsPerLevel, 0.01f);
    const int levels = std::clamp(static_cast<int>(std::ceil(reach)), kMinLevels, kMaxLevels);
    for (int level = 0; level < levels; ++level) {
        next.clear();
        for (const Plan& plan : plans) {
            for (Steer steer : steers) {
                Plan moved = plan;
                if (level == 0)
                    moved.first = steer;
                bool alive = true;
                for (int s = 0; s < kStepsPerLevel && alive; ++s) {
                    const float time = static_cast<float>(level * kStepsPerLevel + s + 1) * kStep;
                    alive = Advance(moved, steer, view.speed, time, scene);
                }
                if (!alive) {
                    const float lasted = static_cast<float>(level) * 1000 + moved.score;
                    if (lasted - 1e6f > fallback.score) {
                        fallback = moved;
                        fallback.score = lasted - 1e6f;
                    }
                    continue;
                }
                next.push_back(moved);
            }
        }
        if (next.empty())
            return fallback.first;
        // One plan per place and heading: the best-scoring.
        std::unordered_map<int64_t, size_t> seen;
        plans.clear();
        std::stable_sort(next.begin(), next.end(), [](const Plan& a, const Plan& b) { return a.score > b.score; });
        for (const Plan& plan : next) {
            const int64_t key = (static_cast<int64_t>(std::lround(plan.x * 8) + 64) << 24) |
                                (static_cast<int64_t>(std::lround(plan.heading / 6) + 16) << 16) |
                                (static_cast<int64_t>(plan.first) << 8) | static_cast<int64_t>(plan.coins & 0xFF);
            if (!seen.emplace(key, plans.size()).second)
                continue;
            plans.push_back(plan);
            if (plans.size() == kBeam * 3)
                break;
        }
        // The beam keeps the plans most worth following.
        if (plans.size() > kBeam) {
            std::stable_sort(plans.begin(), plans.end(), [&](const Plan& a, const Plan& b) {
                return a.score + Outlook(a, scene) > b.score + Outlook(b, scene);
            });
            plans.resize(kBeam);
        }
    }
    const Plan* best = &plans.front();
    float bestValue = -1e18f;
    for (const Plan& plan : plans) {
        const float value = plan.score + Outlook(plan, scene);
        if (value > bestValue) {
            bestValue = value;
            best = &plan;
        }
    }
    return best->first;
}

void Autopilot::Decide(const GameApp& app)
{
    m_wantLeft = m_wantRight = false;
    if (app.States().empty())
        return;
    GameState* top = app.States().back();
    if (dynamic_cast<GSMenu*>(top) != nullptr) {
        m_tap = "P";
        return;
    }
    const GSGame* game = dynamic_cast<const GSGame*>(top);
    if (game == nullptr)
        return;
    if (game->Failed() && !m_wasFailed) {
        ++m_failures;
        if (m_report)
            std::printf("autopilot: road %d broke at row %d with %u of %u coins\n", game->RoadNumber(), game->Rows(),
                        game->Coins(), game->Target());
    }
    if (game->WellDone() && !m_wasWellDone) {
        ++m_roadsFinished;
        if (m_report)
            std::printf("autopilot: road %d finished at row %d\n", game->RoadNumber(), game->Rows());
    }
    if (m_report)
        std::fflush(stdout);
    m_road = game->RoadNumber();
    m_row = game->Rows();
    m_coins = game->Coins();
    m_wasFailed = game->Failed();
    m_wasWellDone = game->WellDone();
    if (game->Failed() || game->WellDone() || game->GetReady()) {
        m_tap = "Space";
        return;
    }
    PilotView view = LookAtRoad(*game);
    // The keys typed now count from the next pass on.
    view.held = m_holdLeft ? -1 : m_holdRight ? 1 : 0;
    view.lag = kPass;
    const Steer steer = ChooseSteer(view);
    m_wantLeft = steer == Steer::kLeft;
    m_wantRight = steer == Steer::kRight;
}

void Autopilot::Summarize() const
{
    if (!m_report)
        return;
    std::printf("autopilot: stopped on road %d at row %d with %u coins; %d roads finished, %d attempts broke\n", m_road,
                m_row, m_coins, m_roadsFinished, m_failures);
    std::fflush(stdout);
}

void Autopilot::Type(HWND window)
{
    for (const std::string& key : m_release)
        InjectKey(window, key.c_str(), false);
    m_release.clear();
    if (!m_tap.empty()) {
        InjectKey(window, m_tap.c_str(), true);
        m_release.push_back(m_tap);
        m_tap.clear();
    }
    if (m_wantLeft != m_holdLeft) {
        InjectKey(window, "Left", m_wantLeft);
        m_holdLeft = m_wantLeft;
    }
    if (m_wantRight != m_holdRight) {
        InjectKey(window, "Right", m_wantRight);
        m_holdRight = m_wantRight;
    }
}
