/*
 * Runs a road from GET READY through play to failure or success, and draws it. StartAttempt
 * rebuilds everything for the current road number; Update then either counts a waiting phase down
 * or, in play, steers the egg, updates the objects, tests contacts and scrolls. Scrolling moves
 * the objects back over a window of rows, so coordinates stay small however long the run is.
 * RecordResult enters a finished run and may open a name field, whose text arrives in OnNotify.
 * m_objects owns the objects, and m_egg is a plain pointer to one of them.
 */
#include "game/states/GSGame.h"

#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/IFont.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/TextureRegion.h"
#include "game/play/Coin.h"
#include "game/play/Egg.h"
#include "game/play/Fence.h"
#include "game/GameAssets.h"
#include "game/GameServices.h"
#include "game/replay/HeldValues.h"
#include "game/player/KeyBindings.h"
#include "game/play/Moai.h"
#include "game/play/PlayRules.h"
#include "game/play/Rock.h"
#include "game/play/Splat.h"
#include "game/TextFormat.h"
#include "game/play/XmasTree.h"
#include "gui/Edit.h"
#include "gui/GuiRoot.h"
#include "imaging/DataPath.h"
#include "imaging/TextToInt64.h"
#include "game/maths/GameRandom.h"

#include <cstdio>
#include <cstdlib>

namespace {

ISound* Sound()
{
    return GetGameServices().sound;
}

// The object the road generated, on its lane in row 0, turned by its angle;
// null for a kind the game does not know.
GameObject* NewRoadObject(const Road::GeneratedObject& generated)
{
    const std::string kind = generated.kind;
    GameObject* object = nullptr;
    if (kind == "coin") {
        object = new Coin;
    } else if (kind == "moai") {
        Moai* moai = new Moai;
        // The moai keeps the angle as its heading too, beside the turn its transform gets below.
        moai->heading = generated.angle;
        object = moai;
    } else if (kind == "tree") {
        object = new XmasTree;
    } else if (kind == "rock") {
        object = new Rock;
    } else if (kind == "fence") {
        object = new Fence;
    } else {
        return nullptr;
    }
    // Lane 4 is the middle at x = 0, so lane 0 lands at x = -4. The height of 0.5 along y puts the
    // object in row 0, the row that has just been generated.
    object->transform.SetPosition(vector3(static_cast<float>(generated.lane) - 4, 0.5f, 0));
    if (kind == "moai" || kind == "tree" || kind == "rock")
        object->transform.TurnZ(generated.angle);
    return object;
}

constexpr int kNameLength = 16;

// The name a new best result is offered under: the one entered last, else
// the login name, else "PLAYER".
std::string OfferedName()
{
    // An empty stored name counts as none and falls through to the login name.
    if (VariableRegistry* variables = GameVariables())
        if (const std::string* name = variables->Get("player_name"); name && !name->empty())
            return name->substr(0, kNameLength);
    const std::string login = RunValues().Read("login", [] {
        // USER and LOGNAME on Linux, USERNAME on Windows.
        const char* name = std::getenv("USER");
        if (name == nullptr || *name == 0)
            name = std::getenv("LOGNAME");
        if (name == nullptr || *name == 0)
            name = std::getenv("USERNAME");
        return std::string(name != nullptr ? name : "");
    });
    if (!login.empty())
        return login.substr(0, kNameLength);
    return "PLAYER";
}

} // namespace

GSGame::GSGame() = default;

GSGame::~GSGame()
{
    ClearObjects();
}

GameState* GSGame::Clone()
{
    // A copy starts with an empty object list so that no object has two owners.
    GSGame* copy = new GSGame;
    copy->name = name;
    copy->parameters = parameters;
    copy->m_play = m_play;
    copy->m_best = m_best;
    copy->m_playSeconds = m_playSeconds;
    copy->m_resultRecorded = m_resultRecorded;
    copy->m_demo = m_demo;
    copy->m_newPlace = m_newPlace;
    copy->m_entered = m_entered;
    copy->m_keepFailure = m_keepFailure;
    // The name field is not copied: each state deletes the field it holds, so two must not share
    // one.
    return copy;
}

void GSGame::Enter()
{
    m_play.roadNumber = 1;
    // The road chooser passes its number this way: "GSGame( Road=42 )" starts road 42. Without the
    // parameter the game starts at road 1.
    if (const std::string* road = GetParameter("Road"))
        m_play.roadNumber = static_cast<int>(TextToInt64(road->c_str(), 10));
    StartAttempt();
    if (IRenderer* renderer = GetGameServices().renderer)
        SetUpRenderer(renderer);
}

void GSGame::SetUpRenderer(IRenderer* renderer)
{
    Light light = {};
    light.kind = 3;
    light.diffuse = 0xFFA0A0A0;
    light.specular = 0xFFFFFFFF;
    light.ambient = 0xFF303030;
    light.direction[0] = 0.8f;
    light.direction[1] = -1;
    light.direction[2] = -3;
    renderer->SetLight(0, &light);
}

void GSGame::Exit()
{
    if (ISound* sound = Sound())
        sound->StopAll();
    ClearObjects();
    CloseNameField();
}

void GSGame::ClearObjects()
{
    m_objects.clear();
    // The egg was destroyed with the list, so the pointer to it must go as well.
    m_egg = nullptr;
}

void GSGame::KeepOnlyEgg()
{
    // The egg is told from the others by its address; with m_egg null nothing would be kept.
    std::erase_if(m_objects, [this](const std::unique_ptr<GameObject>& object) { return object.get() != m_egg; });
}

void GSGame::AddObject(GameObject* object)
{
    // The list takes ownership here, so callers hand over a fresh object and must not delete it.
    m_objects.emplace_back(object);
}

void GSGame::PlaceCamera()
{
    // Needs an egg: StartAttempt adds it before calling this.
    vector3 egg = m_egg->Position();
    m_play.camera.LookAt(egg);
    // The road ahead lies towards smaller y. With the egg at its starting y of 18.5, the camera
    // stands behind it at y 23 and looks at y 15, ahead of it.
    m_play.camera.SetView(egg + vector3(0, 4.5f, 7), egg + vector3(0, -3.5f, 0), vector3(0, -1, 1));
}

void GSGame::StartAttempt()
{
    // The old sounds are stopped first, since the chicken sound started at the end of this method
    // must be heard.
    if (ISound* sound = Sound())
        sound->StopAll();
    ClearObjects();
    CloseNameField();
    m_play.coins = 0;
    m_play.speedUpTime = 0;
    m_play.eggY = 0;
    m_play.wellDone = false;
    m_play.road.Start(m_play.roadNumber);

    m_egg = new Egg;
    m_egg->transform.SetPosition(vector3(0, 18.5f, 0.4f));
    AddObject(m_egg);
    Coin* coin = new Coin;
    coin->transform.SetPosition(vector3(0, 0.5f, 0));
    AddObject(coin);

    PlaceCamera();

    // Score files are optional: without one the table is 10 empty entries.
    if (!m_play.scores.Load(DataPath("score_%d.dat", m_play.roadNumber)))
        m_play.scores.Create(10, 0, 1);

    m_best.Load(m_play.roadNumber);
    m_playSeconds = 0;
    m_resultRecorded = false;
    // Places count from 0, so -1 means that this run has none.
    m_newPlace = -1;
    if (VariableRegistry* variables = GameVariables())
        variables->Set("last_road", std::to_string(m_play.roadNumber));

    // The attempt begins in a waiting phase of 5 seconds, which Update counts down before anything
    // moves.
    m_play.getReady = true;
    m_play.phaseTime = 5;
    m_play.failed = false;
    if (ISound* sound = Sound())
        sound->Play(GetGameAssets().chickenSound, 0);
}

size_t GSGame::CreateRowObjects()
{
    const size_t first = m_objects.size();
    // A generated kind that NewRoadObject does not know gives null and leaves its place empty.
    for (const Road::GeneratedObject& generated : m_play.road.LastRow())
        if (GameObject* object = NewRoadObject(generated))
            AddObject(object);

    const int R = m_play.road.Rows();
    // Each hundredth row makes the egg faster: row 300 does, row 301 does not. The notice it sets
    // off stays for 3 seconds of play.
    if (R % 100 == 0 && m_egg) {
        m_egg->speed += kEggSpeedUp;
        m_play.speedUpTime = 3;
        if (ISound* sound = Sound()) {
            // The pitch of the rolling sound follows the speed up to a limit: a speed of 4 gives
            // 32000, while 6 would give 48000 and is held at 44000.
            int hertz = static_cast<int>(m_egg->speed * 8000);
            sound->SetFrequency(GetGameAssets().rollSound, hertz > 44000 ? 44000 : hertz);
        }
    }
    // The index at which the new row's objects begin; it equals the list's size when the row
    // brought none.
    return first;
}

void GSGame::ScrollOnce()
{
    // The order matters: the road makes its new row first, then that row's objects are created at
    // row 0, and the shift below takes them to row 1 together with all the others. The egg is in
    // the list too and moves back with the road.
    m_play.road.Scroll();
    CreateRowObjects();
    for (auto& object : m_objects)
        object->transform.Translate(vector3(0, 1, 0));
}

void GSGame::ObjectPass(float seconds)
{
    // Objects appended during the pass (moai rings) are visited too.
    for (size_t i = 0; i < m_objects.size();) {
        // Objects are only marked dead when something happens to them and are taken out here, in
        // the next pass. After the erase the following object has index i, so i stays as it is.
        if (m_objects[i]->dead) {
            if (m_objects[i].get() == m_egg)
                m_egg = nullptr;
            m_objects.erase(m_objects.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        // An update may add objects and make the list grow. That moves the owning pointers but not
        // the objects, so the one being updated stays where it is.
        m_objects[i]->Update(seconds, *this);
        ++i;
    }
}

void GSGame::CollisionPass()
{
    // Indices, not iterators: contacts may append splats, which are visited too.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i]->dead)
            continue;
        // The inner loop starts at 0 again, so a pair of living objects comes up from either side.
        // A coin still counts once, because it is dead after the first contact and skipped from
        // then on.
        for (size_t j = 0; j < m_objects.size(); ++j) {
            if (i == j || m_objects[j]->dead)
                continue;
            // These refer to the objects themselves and not to the list's entries, so they hold
            // even when a contact appends splats and the list grows.
            GameObject& a = *m_objects[i];
            GameObject& b = *m_objects[j];
            const vector3& pa = a.Position();
            const vector3& pb = b.Position();
            // Two objects touch when they are closer than kContactReach along both x and y; their
            // heights (z) play no part.
            if (std::fabs(pa.x - pb.x) < kContactReach && std::fabs(pa.y - pb.y) < kContactReach) {
                HandleContact(a, b);
                HandleContact(b, a);
            }
            // An object that died in this contact touches nothing further.
            if (m_objects[i]->dead)
                break;
        }
    }
}

// Looks at the contact from a's side only, which is why CollisionPass calls it with both orders.
// The egg collects coins and breaks on obstacles and shots; a shot ends at an obstacle but passes
// through coins and other shots.
void GSGame::HandleContact(GameObject& a, GameObject& b)
{
    if (a.kind == kKindEgg) {
        switch (b.kind) {
        case kKindCoin:
            b.dead = true;
            if (ISound* sound = Sound())
                sound->Play(GetGameAssets().coinSound, 0);
            ++m_play.coins;
            break;
        case kKindFence:
        case kKindRockOrTree:
        case kKindMoai:
        case kKindMoaiShot:
            Fail("YOU BROKE THE EGG!");
            break;
        default:
            break;
        }
    } else if (a.kind == kKindMoaiShot && (b.kind == kKindFence || b.kind == kKindRockOrTree || b.kind == kKindMoai)) {
        a.dead = true;
    }
}

void GSGame::Fail(const std::string& message)
{
    // The attempt is not restarted here: the flag makes the following updates count the 5 seconds
    // down, and the rest of the current update still runs.
    m_play.failed = true;
    m_play.phaseTime = 5;
    m_play.message = message;
    if (ISound* sound = Sound()) {
        sound->Stop(GetGameAssets().rollSound);
        sound->Play(GetGameAssets().crackSound, 0);
    }
    for (int i = 0; i < 10; ++i) {
        Splat* splat = new Splat;
        // Two numbers are drawn per splat, y before x. They stand in statements of their own
        // because C++ leaves the order of a call's arguments open, and a different order would
        // give other places from the same random sequence.
        int y = GameRandom::Next() % 320;
        int x = GameRandom::Next() % 640;
        splat->transform.SetPosition(vector3(static_cast<float>(x), static_cast<float>(y), 0));
        AddObject(splat);
    }
}

void GSGame::Update(float seconds)
{
    if (GameKeyPressed(kKeyEscape))
        GetGlobalQueue()->Post("App.ChangeState", "GSMenu");

    if ((m_play.failed || m_play.wellDone) && !m_resultRecorded)
        RecordResult();
    // While a name is typed the pause waits, and Space is a letter.
    const bool naming = m_nameField != nullptr;
    const bool space = !naming && GameActionPressed(GameAction::Space);
    // Success is looked at before failure: if the last coin and an obstacle are touched in the
    // same update, both flags are set and the next road follows.
    if (m_play.wellDone) {
        // Space uses up the remaining time, so the phase ends in this same update.
        if (space)
            m_play.phaseTime = 0;
        if (!naming)
            m_play.phaseTime -= seconds;
        if (m_play.phaseTime <= 0) {
            ++m_play.roadNumber;
            StartAttempt();
        }
        return;
    }
    if (m_play.failed) {
        // After a failure the road stands still and only the splats go on moving.
        for (size_t i = 0; i < m_objects.size(); ++i)
            if (m_objects[i]->kind == kKindSplat)
                m_objects[i]->Update(seconds, *this);
        if (space)
            m_play.phaseTime = 0;
        if (!naming)
            m_play.phaseTime -= seconds;
        // The road number is unchanged, so a failed road is started again.
        if (m_play.phaseTime <= 0)
            StartAttempt();
        return;
    }
    if (m_play.getReady) {
        if (space)
            m_play.phaseTime = 0;
        m_play.phaseTime -= seconds;
        if (m_play.phaseTime <= 0) {
            m_play.getReady = false;
            if (ISound* sound = Sound()) {
                sound->PlayLooped(GetGameAssets().rollSound);
                sound->SetFrequency(GetGameAssets().rollSound, static_cast<int>(m_egg->speed * 8000));
            }
        }
        return;
    }

    // Reached only in play, so the time spent in the waiting phases is not counted.
    m_playSeconds += seconds;
    if (GameActionDown(GameAction::Left))
        m_egg->SteerLeft(seconds);
    if (GameActionDown(GameAction::Right))
        m_egg->SteerRight(seconds);
    ObjectPass(seconds);
    CollisionPass();

    m_play.eggY = m_egg->Position().y;
    // One long step can cross several rows, and each scroll moves the egg back by 1. An egg 1.5
    // beyond the line takes two scrolls: it is then 0.5 beyond, then 0.5 short of it. The loop
    // ends only because the egg is among the objects that ScrollOnce moves.
    while (m_play.eggY < kScrollLine) {
        ScrollOnce();
        m_play.eggY = m_egg->Position().y;
    }

    const float x = m_egg->Position().x;
    // The last tile ends at the width less 4.5, and 0.2 is kept as a margin. A road 9 tiles wide
    // gives 4.3, which mirrors the -4.3 of the left side.
    const float rightEdge = static_cast<float>(m_play.road.Tiles().Width()) - 4.5f - 0.2f;
    // Tested after the contacts, so if the egg breaks and leaves the road in one update, this
    // message is the one shown.
    if (x < -4.3f || x >= rightEdge)
        Fail("YOU LEFT THE SAFE ROAD!");

    PlaceCamera();
    if (m_play.speedUpTime > 0) {
        m_play.speedUpTime -= seconds;
        if (m_play.speedUpTime < 0)
            m_play.speedUpTime = 0;
    }
    // One pass can collect more than one coin, so the count may step over the target.
    if (m_play.coins >= Target()) {
        m_play.wellDone = true;
        m_play.phaseTime = 5;
        // DrawText does not hold the speed-up notice back for a finished road, so it has to be
        // ended here or it would be drawn over WELL DONE.
        m_play.speedUpTime = 0;
        if (ISound* sound = Sound()) {
            sound->StopAll();
            sound->Play(GetGameAssets().roosterSound, 0);
        }
    }
    // The same test stands at the start of Update; m_resultRecorded lets a run through just once.
    if ((m_play.failed || m_play.wellDone) && !m_resultRecorded)
        RecordResult();
}

void GSGame::RecordResult()
{
    // Set before the test below, so that a run which is not kept is not looked at again in every
    // update of the pause.
    m_resultRecorded = true;
    // The demo and the autopilot are not the player.
    if (m_demo || !PlayerResultsKept())
        return;
    BestResult result;
    result.name = OfferedName();
    result.coins = m_play.coins;
    result.milliseconds = RunMilliseconds();
    result.date = TodayAsNumber();
    m_newPlace = m_best.Insert(result);
    if (m_newPlace < 0)
        return;
    // Written at once under the offered name, so that leaving now loses
    // nothing; the name typed later replaces it. The replay of the run so
    // far goes with it when it is the road's best.
    m_best.Hold();
    // Remembers the entry as it goes into the file, so that a later rename can say which one is
    // meant.
    m_entered = result;
    if (UserFilesWritable()) {
        const auto& recordedRun = GetGameServices().recordedRun;
        // Without a recorder the replay is empty and the result is entered alone.
        const std::vector<uint8_t> replay = recordedRun ? recordedRun() : std::vector<uint8_t>();
        NoteKeeping(BestResultsFile::Enter(m_play.roadNumber, result, replay));
    }
    m_nameField = new Edit(220, 340, 200, 30, ES_SubmitOnEnter, 0);
    GuiRoot::Instance().AddChild(m_nameField);
    m_nameField->SetCaption(result.name);
    m_nameField->SetMaxLength(kNameLength);
    m_nameField->SetFont(GetGameAssets().smallFont);
    m_nameField->Activate();
    // The offered name is selected as a whole, so the first letter typed replaces it.
    m_nameField->SetSelection({-1, -1}, {-1, -1});
}

// The result and its replay can fail separately. Only a lost result is remembered in
// m_keepFailure, which DrawResult shows and which stops a later rename in the file; a lost replay
// is just reported on stderr.
void GSGame::NoteKeeping(const BestResultsFile::Outcome& outcome)
{
    if (!outcome.kept) {
        m_keepFailure = outcome.why;
        std::fprintf(stderr, "quorrel: the result on road %d could not be kept: %s\n", m_play.roadNumber,
                     outcome.why.c_str());
    }
    if (!outcome.replayWhy.empty())
        std::fprintf(stderr, "quorrel: the replay of the best run on road %d could not be kept: %s\n",
                     m_play.roadNumber, outcome.replayWhy.c_str());
}

void GSGame::CloseNameField()
{
    if (m_nameField == nullptr)
        return;
    GuiRoot::Instance().DeleteChild(m_nameField);
    // Null also tells Update that nobody is typing, which lets the pause run on and gives Space
    // its meaning back.
    m_nameField = nullptr;
}

bool GSGame::OnNotify(const GuiNotification* notification)
{
    if (notification == nullptr || m_nameField == nullptr || notification->sender != m_nameField ||
        notification->code != EN_Submitted)
        return false;
    std::string name = m_nameField->GetCaption();
    // Spaces around the name are dropped, so "  Ann " becomes "Ann". If nothing remains, the
    // result stays under the offered name.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    if (!name.empty()) {
        m_best.Rename(m_newPlace, name);
        m_best.Hold();
        // If the result never reached the file, there is no entry in it to rename.
        if (UserFilesWritable() && m_keepFailure.empty()) {
            // m_entered must still hold the old name during this call, so it takes the new one
            // only afterwards.
            NoteKeeping(BestResultsFile::Rename(m_play.roadNumber, m_entered, name));
            m_entered.name = name;
        }
        // OfferedName reads this variable first, so the next new result is offered under the same
        // name.
        if (VariableRegistry* variables = GameVariables())
            variables->Set("player_name", name);
    }
    CloseNameField();
    return false;
}

void GSGame::DrawRoad(IRenderer* renderer) const
{
    const GameAssets& assets = GetGameAssets();
    TextureRegion grass;
    grass.texture = assets.grassTexture;
    grass.width = 32;
    grass.height = 32;
    grass.UpdateCoordinates();
    for (int x = 0; x < m_play.road.Tiles().Width(); ++x) {
        // Row 0 is left out: a new row's objects are created there and shifted to row 1 before
        // they are drawn.
        for (int y = 1; y <= 21; ++y) {
            // A tile reaches half a unit to each side of its lane's middle: tile 4 covers x from
            // -0.5 to 0.5, around the place NewRoadObject gives to lane 4.
            float x0 = static_cast<float>(x) - 4.5f;
            float x1 = static_cast<float>(x) - 3.5f;
            float y0 = static_cast<float>(y);
            float y1 = static_cast<float>(y + 1);
            float p0[3] = {x0, y0, 0};
            float p1[3] = {x1, y0, 0};
            float p2[3] = {x0, y1, 0};
            float p3[3] = {x1, y1, 0};
            // Tiles 1 and 2 are the same grass in two shades, 3 and 4 are plain colours that need
            // the texture taken off first, and any other value draws nothing and leaves a gap.
            switch (*m_play.road.Tiles().Get(x, y)) {
            case 1:
                renderer->DrawQuad(p0, p1, p2, p3, &grass, 0xFFDDDDDD, 0, 0, 0, -1);
                break;
            case 2:
                renderer->DrawQuad(p0, p1, p2, p3, &grass, 0xFFFFFFFF, 0, 0, 0, -1);
                break;
            case 3:
                renderer->SetTexture(nullptr, 0);
                renderer->DrawColorQuad(p0, p1, p2, p3, 0xFF000080, 0, 0, 0);
                break;
            case 4:
                renderer->SetTexture(nullptr, 0);
                renderer->DrawColorQuad(p0, p1, p2, p3, 0xFFFFFFFF, 0, 0, 0);
                break;
            default:
                break;
            }
        }
    }
}

void GSGame::DrawText(IRenderer* renderer) const
{
    const GameAssets& assets = GetGameAssets();
    const unsigned width = static_cast<unsigned>(renderer->GetWidth());
    const unsigned height = static_cast<unsigned>(renderer->GetHeight());
    auto centred = [&](const std::string& text) {
        if (!assets.bigFont)
            return;
        unsigned w = static_cast<unsigned>(assets.bigFont->TextWidth(text));
        unsigned h = static_cast<unsigned>(assets.bigFont->TextHeight(text));
        renderer->DrawText(assets.bigFont, static_cast<int>((width - w) / 2), static_cast<int>((height - h) / 2), &text,
                           0xFFFFFFFF, 0);
    };

    std::string coins = TextFormat("COINS: %1%", m_play.coins).Str();
    renderer->DrawText(assets.bigFont, 10, 10, &coins, 0xFFFFFFFF, 0);
    if (m_play.failed)
        centred(m_play.message);
    if (m_play.getReady)
        centred("GET READY");
    if (m_play.wellDone)
        centred("WELL DONE");
    if (m_play.speedUpTime > 0 && !m_play.failed && !m_play.getReady)
        centred("SPEED UP!");
    if (m_play.failed || m_play.wellDone)
        DrawResult(renderer);
    if (assets.smallFont) {
        std::string road = TextFormat("Road No. %1%", m_play.roadNumber).Str();
        int w = assets.smallFont->TextWidth(road);
        int h = assets.smallFont->TextHeight(road);
        // The text's own size is taken off, so its right and lower edges stay 5 pixels from the
        // corner whatever the number's length.
        renderer->DrawText(assets.smallFont, static_cast<int>(width) - 5 - w, static_cast<int>(height) - 5 - h, &road,
                           0xFFFFFFFF, 0);
    }
}

void GSGame::DrawResult(IRenderer* renderer) const
{
    const GameAssets& assets = GetGameAssets();
    const int width = renderer->GetWidth();
    auto centredAt = [&](IFont* font, int y, const std::string& text) {
        if (font != nullptr)
            renderer->DrawText(font, (width - font->TextWidth(text)) / 2, y, &text, 0xFFFFFFFF, 0);
    };
    // Place 0 is the top of the list.
    if (m_newPlace == 0)
        centredAt(assets.bigFont, 150, "NEW BEST!");
    if (!m_keepFailure.empty())
        centredAt(assets.smallFont, 200, "NOT SAVED: " + m_keepFailure);
    if (const BestResult* best = m_best.Best())
        centredAt(assets.smallFont, 290,
                  TextFormat("BEST OF ROAD %1%: %2%  %3% COINS  %4%", m_play.roadNumber, best->name, best->coins,
                             FormatRunTime(best->milliseconds))
                      .Str());
    // Places are counted from 0 but shown from 1, so m_newPlace 2 reads "Place 3".
    if (m_nameField != nullptr)
        centredAt(assets.smallFont, 318, TextFormat("Place %1% - type your name, ENTER", m_newPlace + 1).Str());
}

void GSGame::Render(IRenderer* renderer)
{
    if (!renderer)
        return;
    renderer->SetRenderState(kRenderStateLightingOff, 0, 0);
    renderer->SetRenderState(kRenderStateAlphaReference, 0, 0);
    renderer->SetRenderState(kRenderStateCull, kCullNone, 0);

    const float aspect = static_cast<float>(static_cast<unsigned>(renderer->GetWidth())) /
                         static_cast<float>(static_cast<unsigned>(renderer->GetHeight()));
    matrix4 projection = matrix4::Perspective(45, aspect, 1, 100);
    matrix4 identity = matrix4::Identity();
    renderer->SetTransform(kTransformWorld, identity.m);
    renderer->SetTransform(kTransformProjection, projection.m);
    renderer->SetTransform(kTransformView, m_play.camera.GetViewMatrix().m);
    renderer->SetRenderState(kRenderStateDepthOff, 0, 0);
    renderer->SetBlendMode(kBlendOpaque);
    // The road goes first because the shadows, glowing shots, splats and text that follow are
    // blended with what is already in the picture.
    DrawRoad(renderer);

    renderer->SetBlendMode(kBlendAlphaSprite);
    renderer->SetTransform(kTransformWorld, identity.m);
    const GameAssets& assets = GetGameAssets();
    TextureRegion shadow;
    shadow.texture = assets.shadowTexture;
    shadow.width = 32;
    shadow.height = 32;
    shadow.UpdateCoordinates();
    for (const auto& object : m_objects) {
        if (object->kind == kKindMoaiShot)
            continue;
        const vector3& p = object->Position();
        // The shadow lies 0.01 above the object's z. For an object at z 0 that lifts it off the
        // road's plane, where the two would otherwise flicker through each other.
        float p0[3] = {p.x - 0.2f, p.y - 0.2f, p.z + 0.01f};
        float p1[3] = {p.x + 0.2f, p.y - 0.2f, p.z + 0.01f};
        float p2[3] = {p.x - 0.2f, p.y + 0.2f, p.z + 0.01f};
        float p3[3] = {p.x + 0.2f, p.y + 0.2f, p.z + 0.01f};
        renderer->DrawQuad(p0, p1, p2, p3, &shadow, 0x80000000, 0, 0, 0, -1);
    }

    renderer->SetBlendMode(kBlendAlphaTest);
    for (const auto& object : m_objects)
        if (object->kind != kKindSplat && object->kind != kKindMoaiShot)
            object->Draw(renderer);

    renderer->SetBlendMode(kBlendGlow);
    // The shots are drawn after the solid objects with this state switched on, and it is switched
    // off again before the splats.
    renderer->SetRenderState(kRenderStateDepthOff, 1, 0);
    for (const auto& object : m_objects)
        if (object->kind == kKindMoaiShot)
            object->Draw(renderer);
    renderer->SetRenderState(kRenderStateDepthOff, 0, 0);
    for (const auto& object : m_objects)
        if (object->kind == kKindSplat)
            object->Draw(renderer);

    // The text comes last so that nothing covers it.
    renderer->SetBlendMode(kBlendAlpha);
    DrawText(renderer);
}
