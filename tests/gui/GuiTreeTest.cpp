/*
 * Checks how events, focus, capture, modality, dragging, notifications and deletion work across a
 * tree of components. The GuiTree fixture puts widget B inside widget A under the root, and each
 * test sends mouse or key input and then reads the events the probes received, the notes the
 * listeners kept or the state the root reports. Much of it concerns lifetime: deleted components
 * are first marked dead and leave the tree later, while removed ones go back to the caller.
 */
#include "GuiFixture.h"
#include "platform/Win32Types.h"

namespace {

class GuiTree : public GuiFixture {
protected:
    // A at (100, 100) 200 x 100 with a 1-pixel frame; B inside it at (10, 10)
    // 50 x 50 with a 2-pixel frame.
    ProbeWidget* a = nullptr;
    ProbeWidget* b = nullptr;
    void SetUp() override
    {
        // The base fixture must be set up first, because Add puts the widgets into the tree it
        // prepares.
        GuiFixture::SetUp();
        a = Add(new ProbeWidget(100, 100, 200, 100, 1));
        a->SetEdge(WE_Flat, ~0u);
        // The frames shift everything inside them. A's client area starts at (101, 101), B's outer
        // corner lies at (111, 111) and B's client area at (113, 113). The coordinates in the
        // tests below are worked out from these three points.
        b = Add(new ProbeWidget(10, 10, 50, 50, 2), a);
        b->SetEdge(WE_Sunken, ~0u);
        a->SetFlags(CF_TabStop, CF_TabStop);
        b->SetFlags(CF_TabStop, CF_TabStop);
    }
};

TEST_F(GuiTree, RoutesToChildInClientAndNonClientCoordinates)
{
    Move(112, 112, 0); // over B's border: B's outer (1, 1)
    const GuiEvent* nc = b->Last(GE_NcMouseMove);
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->x, 1);
    EXPECT_EQ(nc->y, 1);
    // Over the border only the non-client event is sent, yet B already counts as hovered.
    EXPECT_EQ(b->Last(GE_MouseMove), nullptr);
    EXPECT_TRUE(b->IsHovered());

    Move(131, 135, 0); // B's client area: outer (20, 24), client (18, 22)
    const GuiEvent* mv = b->Last(GE_MouseMove);
    ASSERT_NE(mv, nullptr);
    EXPECT_EQ(mv->x, 18);
    EXPECT_EQ(mv->y, 22);
    // A saw the same move in its own client coordinates.
    ASSERT_NE(a->Last(GE_MouseMove), nullptr);
    // A's position and its 1-pixel frame come off: 131 - 100 - 1 = 30 and 135 - 100 - 1 = 34. The
    // parent hears the move although its child is under the pointer.
    EXPECT_EQ(a->Last(GE_MouseMove)->x, 30);
    EXPECT_EQ(a->Last(GE_MouseMove)->y, 34);

    // Leaving B for the rest of A sends B its leave event.
    Move(250, 150, 0);
    EXPECT_FALSE(b->IsHovered());
    EXPECT_EQ(b->Types().back(), GE_MouseLeave);
}

TEST_F(GuiTree, WheelOverBorderIsNotDelivered)
{
    b->received.clear();
    // The point (112, 112) is on B's 2-pixel frame. A wheel turn there is neither delivered to B
    // nor reported as handled.
    EXPECT_FALSE(Wheel(112, 112, true));
    EXPECT_EQ(b->Last(GE_Wheel), nullptr);
    Wheel(131, 131, false);
    ASSERT_NE(b->Last(GE_Wheel), nullptr);
    EXPECT_EQ(b->Last(GE_Wheel)->value, -1);
}

TEST_F(GuiTree, PressGivesFocusLeftAnsweredTrueRightFalse)
{
    GuiEvent left;
    left.type = GE_LeftDown;
    left.buttons = 1;
    left.x = 131;
    left.y = 131;
    // The qualified call runs the base class's routing directly instead of a GuiRoot override, so
    // the return value checked is the one from GuiNode.
    EXPECT_TRUE(root.GuiNode::HandleEvent(left)); // left down on B
    EXPECT_EQ(root.GetActive(), b);
    EXPECT_TRUE(b->IsActive());

    // Right press on A where no child is: focus moves, but not handled.
    GuiEvent right;
    right.type = GE_RightDown;
    right.buttons = 2;
    // B ends at x = 161, so this point hits A alone.
    right.x = 250;
    right.y = 150;
    EXPECT_FALSE(root.GuiNode::HandleEvent(right));
    EXPECT_EQ(root.GetActive(), a);
    EXPECT_FALSE(b->IsActive());

    // NoActivate keeps the focus where it is.
    b->SetFlags(CF_NoActivate, CF_NoActivate);
    // The change in the button state produces a left press on B, which would normally take the
    // focus from A.
    Move(131, 131, 1);
    EXPECT_EQ(root.GetActive(), a);
}

TEST_F(GuiTree, CaptureGetsEverythingWithSynthesisedEnterAndLeave)
{
    NoteLog bNotes;
    b->AddListener(&bNotes);
    root.SetCapture(b);
    // The holder is told at once that it gained the capture, before any input arrives.
    EXPECT_EQ(bNotes.Codes(), std::vector<int>{GN_CaptureGained});
    b->received.clear();

    EXPECT_TRUE(Move(500, 400, 0)); // far outside: still B's, in B's outer coordinates
    ASSERT_FALSE(b->received.empty());
    EXPECT_EQ(b->received.back().type, GE_MouseMove);
    // B's outer corner is at 100 + 1 + 10 = 111 on both axes. A captured move is given relative to
    // that corner even when the pointer is far outside.
    EXPECT_EQ(b->received.back().x, 500 - 111);
    EXPECT_EQ(b->received.back().y, 400 - 111);

    b->received.clear();
    Move(121, 121, 0); // inside B's rectangle: enter (client coordinates), then the move
    ASSERT_EQ(b->Types(), (std::vector<int>{GE_MouseEnter, GE_MouseMove}));
    // The enter event uses client coordinates, unlike the move that follows it: 121 - 111 = 10
    // from the outer corner, less the 2-pixel frame.
    EXPECT_EQ(b->received[0].x, 10 - 2);
    EXPECT_TRUE(b->IsHovered());

    b->received.clear();
    Move(0, 0, 0);
    // While captured, crossing B's rectangle still produces enter and leave, and each comes before
    // the move that caused it.
    EXPECT_EQ(b->Types(), (std::vector<int>{GE_MouseLeave, GE_MouseMove}));

    // A second holder takes it over; the first hears whom it lost it to.
    root.SetCapture(a);
    ASSERT_EQ(bNotes.notes.back().code, GN_CaptureLost);
    EXPECT_EQ(bNotes.notes.back().p1, reinterpret_cast<intptr_t>(a));
    root.ReleaseCapture();
    EXPECT_EQ(root.GetCapture(), nullptr);
    // The listener is a local object and must be taken off before it goes out of scope, since B
    // lives on.
    b->RemoveListener(&bNotes);
}

TEST_F(GuiTree, ModalChildBlocksUnrelatedSiblings)
{
    ProbeWidget* dialog = Add(new ProbeWidget(400, 300, 100, 100, 3));
    ProbeWidget* inner = Add(new ProbeWidget(0, 0, 50, 50, 4), dialog);
    root.SetModal(dialog);
    a->received.clear();
    // A is not part of the modal dialog's subtree, so the move is dropped and reported as not
    // handled. Widgets inside the dialog still get theirs.
    EXPECT_FALSE(Move(250, 150, 0));
    EXPECT_TRUE(a->received.empty());
    Move(410, 310, 0);
    EXPECT_NE(inner->Last(GE_MouseMove), nullptr);
    root.SetModal(nullptr);
    Move(250, 150, 0);
    EXPECT_NE(a->Last(GE_MouseMove), nullptr);
}

TEST_F(GuiTree, DragMovesUntilTheFirstMoveWithoutButtons)
{
    a->SetFlags(CF_Movable, CF_Movable);
    Move(100, 100, 0); // A's top-left border pixel
    // The grab point is A's own corner, so the offset is zero and A's position equals the pointer
    // position in the moves below.
    Move(100, 100, 1); // non-client left down, then the move starts the drag
    ASSERT_TRUE(a->GetFlags() & CF_Dragging);
    EXPECT_EQ(root.GetDragged(), a);

    a->received.clear();
    EXPECT_TRUE(Wheel(10, 10, true)); // dropped during a drag
    EXPECT_TRUE(a->received.empty());
    Move(130, 90, 1);
    EXPECT_EQ(a->GetPosition().x, 130);
    EXPECT_EQ(a->GetPosition().y, 90);
    Move(140, 95, 1);
    EXPECT_EQ(a->GetPosition().x, 140);
    EXPECT_EQ(a->GetPosition().y, 95);

    // The release is noticed only through a move with no buttons held. That move ends the drag and
    // its coordinates are ignored, so A stays at 140.
    EXPECT_TRUE(Move(300, 300, 0)); // ends the drag without moving
    EXPECT_FALSE(a->GetFlags() & CF_Dragging);
    EXPECT_EQ(root.GetDragged(), nullptr);
    EXPECT_EQ(a->GetPosition().x, 140);
}

TEST_F(GuiTree, ButtonChangesComeBeforeTheMoveInOrder)
{
    Move(131, 131, 2); // right held
    b->received.clear();
    // A single move can carry several button changes. Going from state 2 to state 1 means a press
    // and a release, and both have to arrive before the move itself.
    Move(131, 131, 1); // left pressed, right released at once
    std::vector<int> seen;
    // Other event types are filtered out, as only the relative order of these three matters.
    for (int t : b->Types())
        if (t == GE_LeftDown || t == GE_RightUp || t == GE_MouseMove)
            seen.push_back(t);
    EXPECT_EQ(seen, (std::vector<int>{GE_LeftDown, GE_RightUp, GE_MouseMove}));
}

// A listener that deletes the sender's parent from inside the notification.
class Deleter : public IListener<GuiNotification> {
public:
    // Acts on the first left press only: the pointer is cleared after closing, so later
    // notifications never touch a component that may be gone. Returning false leaves the
    // notification unhandled.
    bool OnEvent(const GuiNotification* n) override
    {
        if (n->code == GN_LeftDown && target) {
            GuiRoot::Instance().CloseComponent(target);
            target = nullptr;
        }
        return false;
    }
    Component* target = nullptr;
};

TEST_F(GuiTree, DeletingASubtreeMarksAllDeadAfterEachNotified)
{
    ProbeWidget* c = Add(new ProbeWidget(0, 0, 10, 10, 3), b);
    std::vector<std::pair<int, bool>> order; // id, sender already dead when notified
    class DeadWatch : public IListener<GuiNotification> {
    public:
        explicit DeadWatch(std::vector<std::pair<int, bool>>& o) : order(o) {}
        bool OnEvent(const GuiNotification* n) override
        {
            if (n->code == GN_Deleted)
                order.push_back({n->id, n->sender->IsDead()});
            return false;
        }
        std::vector<std::pair<int, bool>>& order;
    } watch(order);
    // Listening on the root is enough, since notifications from A, B and C all arrive there with
    // the original sender.
    root.AddListener(&watch);
    root.SetActive(c);
    root.DeleteChild(a);
    root.RemoveListener(&watch);

    // Parents come before children, and each sender is still alive when its own notification is
    // sent, so a listener can still use it.
    EXPECT_EQ(order, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}}));
    EXPECT_TRUE(a->IsDead());
    EXPECT_TRUE(b->IsDead());
    EXPECT_TRUE(c->IsDead());
    // The focus was on C, two levels below the deleted component, and must be dropped with the
    // subtree.
    EXPECT_EQ(root.GetActive(), nullptr);
    EXPECT_EQ(root.ChildAt({150, 150}, true, true), nullptr);
    // Until FlushDeleted the dead components still exist and can be called, but they refuse events
    // and are not found by position.
    EXPECT_FALSE(a->HandleEvent(GuiEvent{GE_MouseMove}));
    root.FlushDeleted();
    EXPECT_TRUE(root.GetChildren().empty());
}

TEST_F(GuiTree, DeletionFromInsideItsOwnNotificationIsSafe)
{
    Deleter deleter;
    deleter.target = a;
    b->AddListener(&deleter);
    Move(131, 131, 0);
    Move(131, 131, 1); // B notifies left down, the listener closes A
    // The release arrives while A and B are already dead, which exercises routing through a tree
    // that was closed in the middle of a press.
    Move(131, 131, 0);
    EXPECT_TRUE(a->IsDead());
    EXPECT_TRUE(b->IsDead());
    // Rendering also clears out the dead components, so a and b must not be used from here on. The
    // moves that follow run on an empty tree.
    root.Render();
    EXPECT_TRUE(root.GetChildren().empty());
    Move(131, 131, 1);
    Move(131, 131, 0);
}

TEST_F(GuiTree, RemovingChildrenReleasesWhatTheTreeHeld)
{
    Move(131, 131, 0);
    root.SetActive(b);
    root.SetCapture(b);
    // B is now hovered, focused, captured and modal at once, so the single RemoveChild has to
    // clear four separate references to it.
    a->SetModal(b);
    ASSERT_EQ(a->GetHoveredChild(), b);
    a->RemoveChild(b);
    EXPECT_EQ(root.GetActive(), nullptr);
    EXPECT_EQ(root.GetCapture(), nullptr);
    EXPECT_EQ(a->GetModal(), nullptr);
    EXPECT_EQ(a->GetHoveredChild(), nullptr);
    EXPECT_EQ(b->GetParentComponent(), nullptr);
    EXPECT_EQ(b->Types().back(), GE_Detached);
    // After RemoveChild the tree no longer owns B, so it is deleted by hand.
    delete b;

    ProbeWidget* c = Add(new ProbeWidget(0, 0, 10, 10, 3), a);
    root.SetActive(c);
    a->RemoveAllChildren();
    EXPECT_EQ(root.GetActive(), nullptr);
    EXPECT_TRUE(a->GetChildren().empty());
}

TEST_F(GuiTree, HidingTheParentOfTheFocusedComponentRemovesFocus)
{
    root.SetActive(b);
    a->Show(false);
    EXPECT_EQ(root.GetActive(), nullptr);
    EXPECT_FALSE(b->IsActive());
    // The size is checked first because the next line indexes from the end of the list.
    ASSERT_GE(rootNotes.notes.size(), 2u);
    EXPECT_EQ(rootNotes.notes[rootNotes.notes.size() - 1].code, GN_FocusLost);
}

TEST_F(GuiTree, KeysReachOnlyAVisibleEnabledFocus)
{
    root.SetActive(b);
    b->received.clear();
    KeyDown(kKeyA);
    ASSERT_NE(b->Last(GE_KeyDown), nullptr);
    EXPECT_EQ(b->Last(GE_KeyDown)->key, 30);

    for (int variant = 0; variant < 2; ++variant) {
        root.SetActive(b);
        // The hidden bit is set directly because hiding through Show can take the focus away, as
        // the test above shows for a parent. Here B has to stay focused while it cannot receive
        // keys.
        if (variant == 0)
            b->SetFlags(CF_Hidden, CF_Hidden);
        else
            b->Enable(false);
        b->received.clear();
        // Keys for a hidden or disabled focus are swallowed: the call returns true, B hears
        // nothing, and even Tab does not move the focus on.
        EXPECT_TRUE(KeyDown(kKeyA));
        EXPECT_TRUE(KeyDown(kKeyTab)); // Tab too
        EXPECT_TRUE(Char('x'));
        EXPECT_TRUE(b->received.empty());
        EXPECT_EQ(root.GetActive(), b);
        // A zero value with the hidden bit in the mask clears just that bit, so the second round
        // starts from a usable B.
        b->SetFlags(0, CF_Hidden);
        b->Enable(true);
    }
    root.SetActive(nullptr);
    // With no focus at all the key is reported as not handled, unlike in the loop above.
    EXPECT_FALSE(KeyDown(kKeyA));
}

TEST_F(GuiTree, FocusChangeNotifiesBothSides)
{
    root.SetActive(a);
    rootNotes.notes.clear();
    root.SetActive(b);
    // The loss is announced before the gain. In each note p1 names the other side: the new holder
    // for the one losing the focus, the previous holder for the one gaining it.
    ASSERT_EQ(rootNotes.Codes(), (std::vector<int>{GN_FocusLost, GN_FocusGained}));
    EXPECT_EQ(rootNotes.notes[0].sender, a);
    EXPECT_EQ(rootNotes.notes[0].p1, reinterpret_cast<intptr_t>(b));
    EXPECT_EQ(rootNotes.notes[1].sender, b);
    EXPECT_EQ(rootNotes.notes[1].p1, reinterpret_cast<intptr_t>(a));
}

TEST_F(GuiTree, CallbacksRunBeforeListeners)
{
    std::vector<std::string> order;
    class L : public IListener<GuiNotification> {
    public:
        explicit L(std::vector<std::string>& o) : order(o) {}
        bool OnEvent(const GuiNotification* n) override
        {
            if (n->code == 0x7777)
                order.push_back("listener");
            return true;
        }
        std::vector<std::string>& order;
    } listener(order);
    b->AddListener(&listener);
    // The second argument is the key under which RemoveCallbacks later finds and removes the
    // callback.
    b->AddCallback(0x7777, this,
                   [&order](const GuiNotification& n) { order.push_back("callback " + std::to_string(n.p1)); });
    // The result is true because the listener returns true. Once the callback and the listener are
    // gone, the same call returns false.
    EXPECT_TRUE(b->Notify(0x7777, 5, 0, 0, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"callback 5", "listener"}));
    b->RemoveCallbacks(this);
    b->RemoveListener(&listener);
    order.clear();
    EXPECT_FALSE(b->Notify(0x7777, 5, 0, 0, 0));
    EXPECT_TRUE(order.empty());
}

TEST_F(GuiTree, CoordinateConversionsFollowParentComponents)
{
    POINT p = {131, 135};
    root.ScreenToClient(p, b);
    EXPECT_EQ(p.x, 131 - 100 - 1 - 10 - 2);
    EXPECT_EQ(p.y, 135 - 100 - 1 - 10 - 2);
    p = {131, 135};
    root.ScreenToWindow(p, b);
    EXPECT_EQ(p.x, 131 - 100 - 1 - 10);
    p = {0, 0};
    // This conversion adds 100 + 10 and leaves out A's frame, so it is not the exact inverse of
    // ScreenToWindow. GetScreenRect does count the frame and gives 111, with the bottom at 111 +
    // 50 = 161.
    root.PointToScreen(p, b);
    EXPECT_EQ(p.x, 110); // positions only
    RECT r = b->GetScreenRect();
    EXPECT_EQ(r.left, 111);
    EXPECT_EQ(r.bottom, 161);
    EXPECT_EQ(root.ChildAt({250, 150}, true, true), a);
    EXPECT_EQ(root.ChildAt({115, 115}, true, true), b);
    b->SetFlags(CF_MouseTransparent, CF_MouseTransparent);
    EXPECT_EQ(root.ChildAt({115, 115}, true, true), a);
    // The last argument decides whether the transparent flag counts: with true the search passes
    // through B to A, with false it still finds B.
    EXPECT_EQ(root.ChildAt({115, 115}, true, false), b);
}

TEST_F(GuiTree, AddingTwiceSendsOneAttach)
{
    ProbeWidget* c = new ProbeWidget(0, 0, 5, 5, 9);
    a->AddChild(c);
    // Adding a child to the parent it already has must change nothing, or C would be attached
    // twice.
    a->AddChild(c);
    int attached = 0;
    for (int t : c->Types())
        attached += t == GE_Attached;
    EXPECT_EQ(attached, 1);
    EXPECT_EQ(c->GetOwner(), a);
    EXPECT_EQ(a->FindByID(9), c);
}

TEST_F(GuiTree, PlainComponentIsInsetByOnePixel)
{
    Component plain(0, 0, 40, 30, 0);
    RECT r;
    plain.GetClientRect(r);
    POINT o;
    plain.GetClientOrigin(o);
    EXPECT_EQ(o.x, 1);
    // With no edge set, one pixel is lost on each side: 40 - 2 = 38 and 30 - 2 = 28. A raised edge
    // increases the inset to 2.
    EXPECT_EQ(r.right, 38);
    EXPECT_EQ(r.bottom, 28);
    plain.SetEdge(WE_Raised, ~0u);
    plain.GetClientOrigin(o);
    EXPECT_EQ(o.x, 2);
}

} // namespace
