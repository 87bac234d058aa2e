// The play state: one attempt at a road at a time. GET READY, then play
// until the egg breaks or leaves the road (the same road again) or enough
// coins are collected (WELL DONE, then the next road).
#pragma once

#include "framework/GameState.h"
#include "framework/IListener.h"
#include "framework/Events.h"
#include "game/Camera.h"
#include "game/RendererUser.h"
#include "game/RoadRandom.h"
#include "game/ScoreTable.h"
#include "game/TileGrid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Egg;
class GameObject;

class GSGame : public GameState, public IListener<Event>, public RendererUser {
public:
    // What the generator placed in the newest row, in creation order.
    struct GeneratedObject {
        const char* kind; // "coin", "moai", "tree", "rock", "fence"
        int lane;
        float angle;      // degrees; moai, tree and rock only
    };

    static constexpr int kRoadWidth = 9;
    static constexpr int kRoadRows = 22;

    GSGame();
    ~GSGame() override;

    GameState* Clone() override;
    void Enter() override;
    void Exit() override;
    void Render(IRenderer* renderer) override;
    void Update(float seconds) override;
    bool OnEvent(const Event*) override { return false; }
    // The play light.
    void SetUpRenderer(IRenderer* renderer) override;

    // Clears the road and the objects and starts the current road again.
    void StartAttempt();
    // The scroll step: one more row, the road moved one row toward the
    // camera, the new far row generated, every object moved along.
    void ScrollOnce();
    // Writes row 0 and creates its objects; returns the index of the first
    // object it created (objects from there on are this row's).
    size_t GenerateRow();
    void CollisionPass();
    void HandleContact(GameObject& a, GameObject& b);
    void Fail(const std::string& message);
    // Drops every object but the egg (for generating long stretches of road).
    void KeepOnlyEgg();
    // Takes ownership; the object joins the end of the list.
    void AddObject(GameObject* object);

    int RoadNumber() const { return m_roadNumber; }
    void SetRoadNumber(int road) { m_roadNumber = road; }
    uint32_t Coins() const { return m_coins; }
    int Rows() const { return m_rows; }
    bool Failed() const { return m_failed; }
    bool GetReady() const { return m_getReady; }
    bool WellDone() const { return m_wellDone; }
    float PhaseTime() const { return m_phaseTime; }
    float SpeedUpTime() const { return m_speedUpTime; }
    const std::string& Message() const { return m_message; }
    Egg* GetEgg() const { return m_egg; }
    const TileGrid& Road() const { return m_road; }
    const Camera& GetCamera() const { return m_camera; }
    const ScoreTable& Scores() const { return m_scores; }
    const std::vector<GeneratedObject>& LastRow() const { return m_lastRow; }
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return m_objects; }
    // Coins needed to finish the current road.
    uint32_t Target() const { return static_cast<uint32_t>(m_roadNumber + 49); }

private:
    void ClearObjects();
    void PlaceCamera();
    void ObjectPass(float seconds);
    void DrawRoad(IRenderer* renderer) const;
    void DrawText(IRenderer* renderer) const;

    RoadRandom m_random;
    ScoreTable m_scores;
    TileGrid m_road;
    float m_rowHeights[23] = {};
    float m_eggY = 0;
    uint32_t m_coins = 0;
    Camera m_camera;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    Egg* m_egg = nullptr;
    int m_rows = 0;
    int m_roadNumber = 1;
    bool m_failed = false;
    bool m_getReady = false;
    bool m_wellDone = false;
    float m_phaseTime = 0;
    int m_fencePause = 0;
    float m_speedUpTime = 0;
    std::string m_message;
    std::vector<GeneratedObject> m_lastRow;
};
