// The play state: one attempt at a road at a time. GET READY, then play
// until the egg breaks or leaves the road (the same road again) or enough
// coins are collected (WELL DONE, then the next road).
#pragma once

#include "framework/Events.h"
#include "framework/GameState.h"
#include "framework/IListener.h"
#include "game/player/BestResults.h"
#include "game/player/BestResultsFile.h"
#include "game/maths/Camera.h"
#include "game/states/RendererUser.h"
#include "game/play/Road.h"
#include "game/formats/ScoreTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Edit;
class Egg;
class GameObject;

class GSGame : public GameState, public IListener<Event>, public RendererUser {
public:
    GSGame();
    ~GSGame() override;

    GameState* Clone() override;
    void Enter() override;
    void Exit() override;
    void Render(IRenderer* renderer) override;
    void Update(float seconds) override;
    bool OnEvent(const Event*) override { return false; }
    // The name field's Enter names the new best result.
    bool OnNotify(const GuiNotification* notification) override;
    // A demo's attempts enter no best results and ask for no name.
    void SetDemo(bool demo) { m_demo = demo; }
    // The play light.
    void SetUpRenderer(IRenderer* renderer) override;

    // Clears the road and the objects and starts the current road again.
    void StartAttempt();
    // The scroll step: one more row, the road moved one row toward the
    // camera, the new far row generated, every object moved along.
    void ScrollOnce();
    // Creates the objects of the road's newest row and speeds the egg up
    // every hundred rows; returns the index of the first object it created
    // (objects from there on are this row's).
    size_t CreateRowObjects();
    void CollisionPass();
    void HandleContact(GameObject& a, GameObject& b);
    void Fail(const std::string& message);
    // Drops every object but the egg (for generating long stretches of road).
    void KeepOnlyEgg();
    // Takes ownership; the object joins the end of the list.
    void AddObject(GameObject* object);

    int RoadNumber() const { return m_play.roadNumber; }
    void SetRoadNumber(int road) { m_play.roadNumber = road; }
    uint32_t Coins() const { return m_play.coins; }
    int Rows() const { return m_play.road.Rows(); }
    bool Failed() const { return m_play.failed; }
    bool GetReady() const { return m_play.getReady; }
    bool WellDone() const { return m_play.wellDone; }
    float PhaseTime() const { return m_play.phaseTime; }
    float SpeedUpTime() const { return m_play.speedUpTime; }
    const std::string& Message() const { return m_play.message; }
    Egg* GetEgg() const { return m_egg; }
    const Road& GetRoad() const { return m_play.road; }
    const Camera& GetCamera() const { return m_play.camera; }
    const ScoreTable& Scores() const { return m_play.scores; }
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return m_objects; }
    // The road's best results as read at the attempt's start, with this
    // attempt's result once it ended.
    const BestResults& Best() const { return m_best; }
    // Play time of the attempt so far, in milliseconds.
    uint32_t RunMilliseconds() const { return static_cast<uint32_t>(m_playSeconds * 1000 + 0.5); }
    // The place this attempt's result took in the table, or -1.
    int NewPlace() const { return m_newPlace; }
    // The field asking for the new result's name; null when none is asked.
    Edit* NameField() const { return m_nameField; }
    // Why this attempt's result could not be written to the best results on
    // disk; empty when it was (or was not due).
    const std::string& KeepFailure() const { return m_keepFailure; }
    // Coins needed to finish the current road.
    uint32_t Target() const { return static_cast<uint32_t>(m_play.roadNumber + 49); }

private:
    void ClearObjects();
    void PlaceCamera();
    void ObjectPass(float seconds);
    void DrawRoad(IRenderer* renderer) const;
    void DrawText(IRenderer* renderer) const;
    void DrawResult(IRenderer* renderer) const;
    // At the end of an attempt: enters its result in the road's table and
    // asks for a name when it got in.
    void RecordResult();
    // Says on standard error (and, for the table, on screen) what could not
    // be written.
    void NoteKeeping(const BestResultsFile::Outcome& outcome);
    void CloseNameField();

    // The attempt's values: everything a copy of the state takes. The
    // objects stay outside, since each has one owner.
    struct Play {
        Road road;
        ScoreTable scores;
        Camera camera;
        float eggY = 0;
        uint32_t coins = 0;
        int roadNumber = 1;
        bool failed = false;
        bool getReady = false;
        bool wellDone = false;
        float phaseTime = 0;
        float speedUpTime = 0;
        std::string message;
    };

    Play m_play;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    Egg* m_egg = nullptr;

    BestResults m_best;
    double m_playSeconds = 0;
    bool m_resultRecorded = false;
    bool m_demo = false;
    int m_newPlace = -1;
    // The result as it went into the table on disk, for the name typed later.
    BestResult m_entered;
    std::string m_keepFailure;
    // Owned by the GUI root.
    Edit* m_nameField = nullptr;
};
