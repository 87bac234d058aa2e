#include "game/states/GSChooseNumber.h"

#include "framework/CEventQueue.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "game/GameAssets.h"
#include "game/GameServices.h"
#include "gui/Edit.h"
#include "gui/GuiRoot.h"
#include "imaging/FormatText.h"
#include "imaging/TextToInt64.h"

#include <string>

namespace {

// Integer input without a minus sign; Enter reports the entry.
constexpr uint32_t kRoadFieldStyle = ES_Integer | ES_NoMinus | ES_SubmitOnEnter;
constexpr size_t kRoadDigits = 4;

// What a player can type into the field: at most four digits (none starts
// road 0). Text that reached the field some other way starts no road.
bool IsTypedRoad(const std::string& text)
{
    if (text.size() > kRoadDigits)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

GameState* GSChooseNumber::Clone()
{
    GSChooseNumber* copy = new GSChooseNumber;
    copy->parameters = parameters;
    copy->m_road = m_road;
    return copy;
}

void GSChooseNumber::Enter()
{
    m_field = new Edit(140, 200, 140, 30, kRoadFieldStyle, 0);
    GuiRoot::Instance().AddChild(m_field);
    m_field->SetCaption("1");
    m_field->SetMaxLength(static_cast<int>(kRoadDigits));
    m_field->SetFont(GetGameAssets().smallFont);
    m_field->Activate();
    // The preset is selected, so that the first digit typed replaces it.
    m_field->SetSelection({-1, -1}, {-1, -1});
}

void GSChooseNumber::Exit()
{
    GuiRoot::Instance().DeleteChildren(false);
    m_field = nullptr;
}

void GSChooseNumber::Update(float)
{
    if (GameKeyPressed(kKeyEscape))
        GetGlobalQueue()->Post("App.ChangeState", "GSMenu");
}

void GSChooseNumber::Render(IRenderer* renderer)
{
    if (!renderer)
        return;
    const GameAssets& assets = GetGameAssets();
    renderer->SetBlendMode(kBlendAlpha);
    auto text = [renderer](IFont* font, int x, int y, const std::string& line) {
        renderer->DrawText(font, x, y, &line, 0xFFFFFFFF, 0);
    };
    text(assets.bigFont, 60, 40, "CHOOSE A ROAD NUMBER");
    text(assets.smallFont, 30, 90, "This will be the road you'll start at.");
    text(assets.smallFont, 30, 205, "Road Number:");
}

bool GSChooseNumber::OnNotify(const GuiNotification* notification)
{
    if (notification && notification->code == EN_Submitted && notification->sender) {
        std::string caption = notification->sender->GetCaption();
        if (!IsTypedRoad(caption))
            return false;
        m_road = static_cast<int32_t>(TextToInt64(caption.c_str(), 10));
        GetGlobalQueue()->Post("App.ChangeState", FormatText("GSGame( Road=%d )", m_road));
    }
    return false;
}
