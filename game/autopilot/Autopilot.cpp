#include "game/autopilot/Autopilot.h"

#include "game/play/Egg.h"
#include "game/states/GSGame.h"
#include "game/states/GSMenu.h"
#include "game/GameApp.h"
#include "game/play/GameObject.h"
#include "game/play/Moai.h"
#include "game/play/PlayRules.h"
#include "platform/InputInjection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kMargin = 0.04f; // room kept from obstacles and rings
constexpr float kNear = 0.3f;    // closer than reach + this is a near miss
constexpr float kCoinReach = 0.48f;
constexpr float kRoadEdge = 4.25f; // the game fails below -4.3 and from 4.3
constexpr int kMaxPasses = 180;    // the plans look 3 s ahead at most
constexpr int kFineLevels = 4;     // the first levels change keys every step,
constexpr int kCoarsePasses = 6;   // the later ones every two steps
constexpr size_t kBeam = 128;      // plans kept at every level
constexpr int kXCellsPerLane = 8;  // plans an eighth of a lane or a degree apart
constexpr int kXCells = kXCellsPerLane * 9 + 1;
constexpr int kWideXCellsPerLane = 2;
constexpr int kWideXCells = kWideXCellsPerLane * 9 + 1;
constexpr int kWideHeadingCell = 10;
constexpr float kCoinValue = 100;
constexpr float kToGoValue = 90; // a coin still to be had beyond the plan
constexpr float kCentre = 0.5f;  // the pull toward the middle of the road
constexpr float kNearCost = 2;
constexpr float kWaysValue = 10; // times the log of the ways a first move leaves open

// Floor and nearest whole number of a coordinate on or near the road.
int FloorInt(float v)
{
    return static_cast<int>(v + 1024.0f) - 1024;
}

int RoundInt(float v)
{
    return FloorInt(v + 0.5f);
}

// The rows in sight as cells, lane by row: the road's objects stand on lane
// centres, on rows a whole unit apart (the road scrolls a row at a time), at
// y = row + shift.
struct Grid {
    static constexpr int8_t kFree = 0, kBlocked = -1; // coins: their number + 1
    float shift = 0.5f;
    int base = 0; // the row of cells[0]
    int rows = 0;
    std::vector<std::array<int8_t, 9>> cells;

    // Lanes blocked, by row: bit lane + 6; rows outside cells read as free.
    std::vector<uint16_t> blocked;
    std::vector<uint8_t> coins; // whether a row holds a coin

    int8_t At(int lane, int row) const
    {
        const int r = row - base;
        if (lane < -4 || lane > 4 || r < 0 || r >= rows)
            return kFree;
        return cells[static_cast<size_t>(r)][static_cast<size_t>(lane + 4)];
    }
    void MakeMasks()
    {
        blocked.assign(static_cast<size_t>(rows), 0);
        coins.assign(static_cast<size_t>(rows), 0);
        for (int r = 0; r < rows; ++r)
            for (int lane = 0; lane < 9; ++lane) {
                const int8_t cell = cells[static_cast<size_t>(r)][static_cast<size_t>(lane)];
                if (cell == kBlocked)
                    blocked[static_cast<size_t>(r)] |= static_cast<uint16_t>(1u << (lane + 2));
                else if (cell > 0)
                    coins[static_cast<size_t>(r)] = 1;
            }
    }
    bool HasCoins(int row) const
    {
        const int r = row - base;
        return r >= 0 && r < rows && coins[static_cast<size_t>(r)];
    }
    uint16_t Row(int row) const
    {
        const int r = row - base;
        return r < 0 || r >= rows ? 0 : blocked[static_cast<size_t>(r)];
    }
    // Whether anything blocked lies closer than reach (below 1) to (x, y)
    // on both axes.
    bool Blocked(float x, float y, float reach) const
    {
        const float yy = y - shift;
        const int lane = FloorInt(x + 0.5f), row = FloorInt(yy + 0.5f);
        return BlockedNear(lane, row, x - static_cast<float>(lane), yy - static_cast<float>(row), reach);
    }
    // The same for the point fx, fy off the middle of lane and row.
    bool BlockedNear(int lane, int row, float fx, float fy, float reach) const
    {
        if (lane < -5 || lane > 5)
            return false;
        unsigned lanes = 1u << (lane + 6);
        if (fx > 1 - reach)
            lanes |= lanes << 1;
        else if (fx < reach - 1)
            lanes |= lanes >> 1;
        if (Row(row) & lanes)
            return true;
        if (fy > 1 - reach)
            return (Row(row + 1) & lanes) != 0;
        if (fy < reach - 1)
            return (Row(row - 1) & lanes) != 0;
        return false;
    }
};

// A ring from pass `from` to pass `to` (counted from the view): at pass p it
// is at (x0 + dx p t, y0 + dy p t) with t one pass.
struct Ring {
    float x0, y0, dx, dy;
    int from, to;
};

// The egg's headings a plan can reach: the one it has, whole degrees from it
// (a pass of steering turns one degree) and the two limits, in order.
struct Headings {
    std::vector<float> dx, dy; // a pass's move at speed 1
    std::vector<float> degrees;
    int start = 0;

    explicit Headings(float heading)
    {
        degrees.push_back(-kEggSteerLimit);
        for (int k = -91; k <= 91; ++k) {
            const float h = heading + static_cast<float>(k);
            if (h > -kEggSteerLimit && h < kEggSteerLimit)
                degrees.push_back(h);
        }
        degrees.push_back(kEggSteerLimit);
        for (size_t i = 0; i < degrees.size(); ++i) {
            if (std::fabs(degrees[i] - heading) < 1e-4f)
                start = static_cast<int>(i);
            const float theta = degrees[i] * kEggRadiansPerDegree;
            dx.push_back(std::sin(theta) * kPilotPass);
            dy.push_back(-std::cos(theta) * kPilotPass);
        }
    }
    int Turn(int index, int steer) const { return std::clamp(index + steer, 0, static_cast<int>(degrees.size()) - 1); }
};

struct Plan {
    float x, y, speed;
    int heading; // index into Headings
    bool spedUp = false;
    uint64_t coins = 0; // coins collected, by number (the first 64 in sight)
    float score = 0;
    float value = 0; // the score with what lies beyond the plan (Value)
    int first = 0;   // the steering of the first step: -1, 0, 1
};

class Planner {
public:
    explicit Planner(const PilotView& view);
    Steer Choose();

private:
    // Moves the plan a pass with the steering; false when the egg breaks.
    bool Pass(Plan& plan, int steer, int pass) const;
    // The coins still to be had in the rows in sight beyond (x, y), a lane
    // at most per row; -1 when every way from there runs into something.
    int ToGo(float x, float y) const;
    float Value(const Plan& plan) const;

    const PilotView& m_view;
    Headings m_headings;
    Grid m_grid;
    std::vector<Ring> m_rings;
    float m_speedUpY; // the egg speeds up once it rolls past this y
    int m_passes = 0;
    // m_toGo[r][lane]: see ToGo; rows counted like the grid's.
    std::vector<std::array<int, 9>> m_toGo;
};

Planner::Planner(const PilotView& view) : m_view(view), m_headings(view.heading)
{
    m_speedUpY = kScrollLine - static_cast<float>(std::max(view.rowsToSpeedUp, 1) - 1);
    const float reachRows = (kPilotSightRows - 1) / std::max(view.speed, 0.1f);
    m_passes = std::clamp(static_cast<int>(reachRows / kPilotPass), kCoarsePasses * 8, kMaxPasses);

    for (const PilotView::Thing& thing : view.things)
        if (thing.kind != PilotView::Thing::kShot) {
            m_grid.shift = thing.y - std::floor(thing.y);
            break;
        }
    m_grid.base = FloorInt(view.eggY - kPilotSightRows) - 1;
    m_grid.rows = FloorInt(view.eggY + 2) - m_grid.base + 1;
    m_grid.cells.resize(static_cast<size_t>(m_grid.rows));
    for (auto& row : m_grid.cells)
        row.fill(Grid::kFree);
    int coin = 0;
    for (const PilotView::Thing& thing : view.things) {
        if (thing.kind == PilotView::Thing::kShot)
            continue;
        const int lane = RoundInt(thing.x), r = RoundInt(thing.y - m_grid.shift) - m_grid.base;
        if (lane < -4 || lane > 4 || r < 0 || r >= m_grid.rows)
            continue;
        int8_t& cell = m_grid.cells[static_cast<size_t>(r)][static_cast<size_t>(lane + 4)];
        if (thing.kind != PilotView::Thing::kCoin)
            cell = Grid::kBlocked;
        else if (cell == Grid::kFree && coin < 64)
            cell = static_cast<int8_t>(++coin);
    }
    m_grid.MakeMasks();

    // The rings in sight and those the heads will fire, each until it meets
    // an obstacle (it breaks the egg in that pass still).
    const int passes = m_passes + view.lagPasses;
    for (const PilotView::Thing& thing : view.things) {
        Ring ring{thing.x, thing.y, thing.dx, thing.dy, 1, passes};
        if (thing.kind == PilotView::Thing::kHead) {
            // Fired where the head's time runs out, a unit ahead of it, and
            // moved along in the same pass.
            const int fire = std::max(1, static_cast<int>(std::ceil(thing.fireIn / kPilotPass - 1e-3f)));
            const int every = static_cast<int>(std::lround(kRingInterval / kPilotPass));
            for (int at = fire; at <= passes; at += every) {
                const float along = 1 - static_cast<float>(at - 1) * kPilotPass;
                m_rings.push_back(
                    {thing.x + thing.dx * along, thing.y + thing.dy * along, thing.dx, thing.dy, at, passes});
            }
            continue;
        }
        if (thing.kind == PilotView::Thing::kShot)
            m_rings.push_back(ring);
    }
    for (Ring& ring : m_rings)
        for (int p = ring.from; p <= ring.to; ++p) {
            const float t = static_cast<float>(p) * kPilotPass;
            if (m_grid.Blocked(ring.x0 + ring.dx * t, ring.y0 + ring.dy * t, kContactReach)) {
                ring.to = p;
                break;
            }
        }

    // The best ways through the rows in sight, from the farthest row on.
    m_toGo.resize(static_cast<size_t>(m_grid.rows));
    for (int r = 0; r < m_grid.rows; ++r)
        for (int lane = 0; lane < 9; ++lane) {
            const int8_t cell = m_grid.cells[static_cast<size_t>(r)][static_cast<size_t>(lane)];
            int value = -1;
            if (cell != Grid::kBlocked) {
                const int here = cell > 0 ? 1 : 0;
                if (r == 0) {
                    value = here;
                } else {
                    int beyond = -1;
                    for (int to = std::max(0, lane - 1); to <= std::min(8, lane + 1); ++to)
                        beyond = std::max(beyond, m_toGo[static_cast<size_t>(r - 1)][static_cast<size_t>(to)]);
                    value = beyond < 0 ? -1 : beyond + here;
                }
            }
            m_toGo[static_cast<size_t>(r)][static_cast<size_t>(lane)] = value;
        }
}

int Planner::ToGo(float x, float y) const
{
    // The rows beyond the one the egg is in.
    const int r = RoundInt(y - m_grid.shift) - 1 - m_grid.base;
    if (r < 0)
        return 0;
    if (r >= m_grid.rows)
        return -1;
    const int lane = std::clamp(RoundInt(x) + 4, 0, 8);
    int best = -1;
    for (int to = std::max(0, lane - 1); to <= std::min(8, lane + 1); ++to)
        best = std::max(best, m_toGo[static_cast<size_t>(r)][static_cast<size_t>(to)]);
    return best;
}

float Planner::Value(const Plan& plan) const
{
    const int toGo = ToGo(plan.x, plan.y);
    float value = plan.score - kCentre * std::fabs(plan.x);
    if (toGo < 0)
        return value - 1000;
    // Between lanes a plan is worth a little less than in one.
    const float offLane = std::fabs(plan.x - static_cast<float>(RoundInt(plan.x)));
    return value + kToGoValue * static_cast<float>(toGo) - 2 * offLane;
}

bool Planner::Pass(Plan& plan, int steer, int pass) const
{
    // As the play state does it: the keys turn the egg, the egg moves, then
    // contacts, then the scroll that may speed it up, then the road's edges.
    plan.heading = m_headings.Turn(plan.heading, steer);
    plan.x += plan.speed * m_headings.dx[static_cast<size_t>(plan.heading)];
    plan.y += plan.speed * m_headings.dy[static_cast<size_t>(plan.heading)];
    const float x = plan.x, y = plan.y;
    // The lane and row nearest the egg, and how far off their middle it is.
    const float yy = y - m_grid.shift;
    const int lane = FloorInt(x + 0.5f), row = FloorInt(yy + 0.5f);
    const float fx = x - static_cast<float>(lane), fy = yy - static_cast<float>(row);
    if (m_grid.BlockedNear(lane, row, fx, fy, kContactReach + kMargin))
        return false;
    if (m_grid.HasCoins(row) && std::fabs(fx) < kCoinReach && std::fabs(fy) < kCoinReach) {
        const int8_t cell = m_grid.At(lane, row);
        if (cell > 0) {
            const uint64_t bit = 1ull << (cell - 1);
            if (!(plan.coins & bit)) {
                plan.coins |= bit;
                plan.score += kCoinValue;
            }
        }
    }
    const float t = static_cast<float>(pass) * kPilotPass;
    for (const Ring& ring : m_rings) {
        if (pass < ring.from || pass > ring.to)
            continue;
        if (std::fabs(ring.y0 + ring.dy * t - y) < kContactReach + kMargin &&
            std::fabs(ring.x0 + ring.dx * t - x) < kContactReach + kMargin)
            return false;
    }
    if (!plan.spedUp && y < m_speedUpY) {
        plan.spedUp = true;
        plan.speed += kEggSpeedUp;
    }
    return x >= -kRoadEdge && x < kRoadEdge;
}

Steer Planner::Choose()
{
    Plan start{m_view.eggX, m_view.eggY, m_view.speed, m_headings.start};
    int pass = 0;
    // The keys held now steer for the lag: every plan starts from there
    // (nothing typed now saves an egg that breaks before).
    for (int p = 0; p < m_view.lagPasses; ++p)
        if (!Pass(start, m_view.held, ++pass))
            return Steer::kNone;

    std::vector<Plan> plans{start}, next;
    Plan fallback = start;
    int fallbackLasted = -1;
    float fallbackScore = -1e30f;
    // One plan per stretch of road and range of headings, the best: the
    // plans kept spread over every way the egg can go.
    const int hCells = static_cast<int>(m_headings.degrees.size());
    std::vector<int> slot(static_cast<size_t>(kXCells * hCells), -1);
    const int hWide = static_cast<int>(m_headings.degrees.size()) / kWideHeadingCell + 1;
    std::vector<int> wide(static_cast<size_t>(kWideXCells * hWide), -1);
    std::vector<int> used;
    for (int level = 0; pass < m_passes + m_view.lagPasses; ++level) {
        const int length = level < kFineLevels ? kPilotPassesPerDecision : kCoarsePasses;
        next.clear();
        for (const Plan& plan : plans)
            for (int steer = -1; steer <= 1; ++steer) {
                Plan moved = plan;
                if (level == 0)
                    moved.first = steer;
                int p = 0;
                bool alive = true;
                for (; p < length && alive; ++p)
                    alive = Pass(moved, steer, pass + p + 1);
                if (!alive) {
                    const int lasted = pass + p;
                    if (lasted > fallbackLasted || (lasted == fallbackLasted && moved.score > fallbackScore)) {
                        fallback = moved;
                        fallbackLasted = lasted;
                        fallbackScore = moved.score;
                    }
                    continue;
                }
                if (m_grid.Blocked(moved.x, moved.y, kContactReach + kNear))
                    moved.score -= kNearCost;
                moved.value = Value(moved);
                const int cell =
                    std::clamp(RoundInt((moved.x + 4.5f) * kXCellsPerLane), 0, kXCells - 1) * hCells + moved.heading;
                int& at = slot[static_cast<size_t>(cell)];
                if (at < 0) {
                    at = static_cast<int>(next.size());
                    used.push_back(cell);
                    next.push_back(moved);
                } else if (moved.value > next[static_cast<size_t>(at)].value) {
                    next[static_cast<size_t>(at)] = moved;
                }
            }
        for (int cell : used)
            slot[static_cast<size_t>(cell)] = -1;
        used.clear();
        pass += length;
        if (next.empty())
            break;
        if (next.size() > kBeam) {
            // The best plan of every wider stretch and range of headings
            // first, so that the ways the egg can go stay spread, then the
            // best of the others.
            used.clear();
            for (size_t i = 0; i < next.size(); ++i) {
                const Plan& plan = next[i];
                const int cell =
                    std::clamp(RoundInt((plan.x + 4.5f) * kWideXCellsPerLane), 0, kWideXCells - 1) * hWide +
                    plan.heading / kWideHeadingCell;
                int& at = wide[static_cast<size_t>(cell)];
                if (at < 0) {
                    at = static_cast<int>(i);
                    used.push_back(cell);
                } else if (plan.value > next[static_cast<size_t>(at)].value) {
                    at = static_cast<int>(i);
                }
            }
            plans.clear();
            for (int cell : used) {
                int& at = wide[static_cast<size_t>(cell)];
                plans.push_back(next[static_cast<size_t>(at)]);
                next[static_cast<size_t>(at)].value = -1e30f; // taken
                at = -1;
            }
            used.clear();
            if (plans.size() < kBeam) {
                const auto more = static_cast<ptrdiff_t>(kBeam - plans.size());
                std::nth_element(next.begin(), next.begin() + more, next.end(),
                                 [](const Plan& p, const Plan& q) { return p.value > q.value; });
                plans.insert(plans.end(), next.begin(), next.begin() + more);
            }
        } else {
            plans.swap(next);
        }
    }
    if (next.empty())
        return fallback.first < 0 ? Steer::kLeft : fallback.first > 0 ? Steer::kRight : Steer::kNone;
    // The first move whose best plan is worth most, where a move that
    // leaves more ways open is worth more: a plan that squeezes through is
    // put off to the next decision and may be gone by then.
    float best[3] = {-1e30f, -1e30f, -1e30f};
    int ways[3] = {};
    for (const Plan& plan : plans) {
        const size_t move = static_cast<size_t>(plan.first + 1);
        best[move] = std::max(best[move], plan.value);
        ++ways[move];
    }
    int first = 0;
    float bestWorth = -1e30f;
    for (int move = 0; move < 3; ++move) {
        if (ways[move] == 0)
            continue;
        const float worth = best[move] + kWaysValue * std::log(1.0f + static_cast<float>(ways[move]));
        if (worth > bestWorth) {
            bestWorth = worth;
            first = move - 1;
        }
    }
    return first < 0 ? Steer::kLeft : first > 0 ? Steer::kRight : Steer::kNone;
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
    const int rows = game.Rows();
    view.rowsToSpeedUp = 100 - rows % 100;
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
            // A head fires a ring a unit ahead of it as it comes up over the
            // horizon and every five seconds after: what a player has seen
            // of it tells when the next one comes.
            const Moai& head = static_cast<const Moai&>(*object);
            const float h = head.heading * 0.017453292f;
            thing.kind = PilotView::Thing::kHead;
            thing.dx = std::cos(h);
            thing.dy = std::sin(h);
            thing.fireIn = head.fireTime;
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
    Planner planner(view);
    return planner.Choose();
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
    view.lagPasses = 1;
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
