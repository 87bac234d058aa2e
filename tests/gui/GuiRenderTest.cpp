/*
 * Draws one panel with buttons, a slider, scroll bars and edit fields through a real GfxDriver and
 * compares the back buffer with the reference image gui/widget-panel. The driver becomes the
 * renderer of the shared GuiRoot instance, the widgets are put into fixed states by direct calls
 * instead of input, and two frames are drawn before the comparison. At the end the tree is emptied
 * before the renderer is detached and the driver shut down.
 */
#include "GuiFixture.h"
#include "drivers/gfxdrv/GfxDriver.h"
#include "gui/Button.h"
#include "gui/Edit.h"
#include "gui/Scrollbar.h"
#include "gui/Slider.h"
#include "support/ReferenceImage.h"

namespace {

const int kWidth = 320;
const int kHeight = 240;

class Panel : public Widget {
public:
    Panel(int x, int y, int w, int h) : Widget(x, y, w, h, 1) {}
    void Paint(IRenderer*, int, int) override {}
};

TEST(GuiRender, PanelOfEveryWidgetMatchesTheReference)
{
    GfxDriver driver;
    ASSERT_TRUE(driver.Init(kWidth, kHeight, 16, nullptr, 0, GetEnvironment()));
    GuiRoot& root = GuiRoot::Instance();
    root.SetRenderer(&driver);
    root.SetScreenSize(kWidth, kHeight);
    IFont* font = driver.CreateDefaultFont();
    ASSERT_NE(font, nullptr);

    Panel* panel = new Panel(8, 8, 304, 224);
    panel->SetEdge(WE_Raised, ~0u);
    root.AddChild(panel);
    // Gives each widget the driver's font before it joins the panel. It returns the base type, so
    // every call casts back to the type it has just constructed.
    auto add = [&](Component* c) {
        c->SetFont(font);
        panel->AddChild(c);
        return c;
    };

    // Buttons: up, pushed, hovered with the focus outline drawn, disabled.
    Button* up = static_cast<Button*>(add(new Button(8, 8, 64, 22, 10, 0)));
    up->SetCaption("OK");
    Button* pushed = static_cast<Button*>(add(new Button(80, 8, 64, 22, 11, 0)));
    pushed->SetCaption("Push");
    pushed->SetStyle(BS_Pushed, BS_Pushed);
    Button* hovered = static_cast<Button*>(add(new Button(152, 8, 64, 22, 12, 0)));
    hovered->SetCaption("Hover");
    // The first argument holds the new bits, the second the mask of bits to change. Setting them
    // directly bypasses the root's focus, which the edit field takes further down.
    hovered->SetFlags(CF_Hovered | CF_Active, CF_Hovered | CF_Active);
    Button* off = static_cast<Button*>(add(new Button(224, 8, 64, 22, 13, 0)));
    off->SetCaption("Off");
    off->Enable(false);

    // Sliders and scroll bars, horizontal and vertical.
    Slider* slider = static_cast<Slider*>(add(new Slider(8, 40, 136, 16, SS_Horizontal, 20)));
    slider->SetRange(100, 20);
    slider->SetValue(30);
    Scrollbar* hbar = static_cast<Scrollbar*>(add(new Scrollbar(152, 40, 136, 16, SBS_Horizontal, 21)));
    hbar->SetRange(0, 10, 0);
    hbar->SetScrollPos(7);
    Scrollbar* vbar = static_cast<Scrollbar*>(add(new Scrollbar(268, 64, 20, 144, 0, 22)));
    vbar->SetRange(0, 4, 0);
    vbar->SetScrollPos(1);

    // Edit fields: focused with a selection and the caret, plain, disabled, multi-line.
    Edit* focused = static_cast<Edit*>(add(new Edit(8, 64, 120, 22, 0, 30)));
    focused->SetCaption("Road 1234");
    Edit* plain = static_cast<Edit*>(add(new Edit(136, 64, 120, 22, ES_Integer, 31)));
    plain->SetCaption("42");
    Edit* disabled = static_cast<Edit*>(add(new Edit(8, 94, 120, 22, 0, 32)));
    disabled->SetCaption("disabled");
    disabled->Enable(false);
    Edit* multi = static_cast<Edit*>(add(new Edit(8, 124, 248, 84, ES_MultiLine, 33)));
    multi->SetCaption(std::string("first line\nsecond line\nthird\nfourth\nfifth"));
    // Column 5 of "Road 1234" is the '1' and column 8 the '4', so both ends of the selection lie
    // inside the text.
    root.SetActive(focused);
    focused->SetSelection({5, 0}, {8, 0});

    // A button takes its pushed frame while painting, so the first frame
    // settles the states; the second is compared.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(driver.BeginFrame());
        driver.Clear(1, 1);
        root.Render();
    }
    EXPECT_TRUE(MatchesReference(driver.BackBuffer().Pixels(), kWidth, kHeight, "gui/widget-panel"));

    // Order matters: the widgets hold the driver's font and the root holds the driver itself, so
    // both must let go before Shutdown.
    root.SetActive(nullptr);
    root.DeleteChildren(false);
    root.FlushDeleted();
    root.SetRenderer(nullptr);
    driver.Shutdown();
}

} // namespace
