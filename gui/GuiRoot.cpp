/*
 * Runs the application's one GUI tree: it turns input records into tree events, holds the keyboard
 * focus, and ticks, clips and draws the components. Keys go to the focused component first; a
 * pointer record is split into button events and a move, which GuiNode routes by position. Render
 * needs a renderer set beforehand and reuses the time step stored by the last Update. Handlers may
 * change the tree during a walk, so walks that call them run over a snapshot and check that a node
 * is still a child before using it. For a change of renderer, DropRendererObjects empties the
 * places of fonts and textures and RestoreRendererObjects fills them with replacements.
 */
#include "gui/GuiRoot.h"

#include <algorithm>
#include <cmath>

#include "framework/IEnvironment.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "gui/Widget.h"
#include "platform/Win32SysColor.h"

namespace {

const char kServiceName[] = "GUI";
const char kInputService[] = "Input";
const char kFrameService[] = "WindowFrame";

// Swaps the red and blue bytes and makes the colour opaque: 0x00112233 becomes 0xFF332211.
uint32_t ToArgb(uint32_t bgr)
{
    return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

// out is written even when the result is false and may then be inside out. Rectangles that merely
// touch do not intersect: 0 to 10 and 10 to 20 give left 10, right 10.
bool Intersect(const RECT& a, const RECT& b, RECT& out)
{
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

// Snapshot of the children: handlers run while the tree is walked.
std::vector<GuiNode*> Snapshot(const GuiNode* node)
{
    return std::vector<GuiNode*>(node->GetChildren().begin(), node->GetChildren().end());
}

} // namespace

GuiRoot& GuiRoot::Instance()
{
    static GuiRoot root;
    return root;
}

GuiRoot::GuiRoot()
{
    for (int i = 0; i < 25; ++i)
        m_sysColours[i] = ToArgb(GetSysColor(i));
    // Windows assigns no system colour to index 25, so the table closes the gap: entries 25 to 29
    // hold system colours 26 to 30. Code that indexes this table must not use the Windows numbers
    // from 26 up unchanged.
    for (int i = 25; i < 30; ++i)
        m_sysColours[i] = ToArgb(GetSysColor(i + 1));
    m_sysColours[30] = 0xFFFFFFFFu;
    GetEnvironment()->SetService(kServiceName, this);
}

// The environment pointer may already be null here. The children must go in this destructor: once
// ~GuiNode runs, SetActive and GetActive resolve to the empty base versions and the focus would no
// longer be released.
GuiRoot::~GuiRoot()
{
    if (IEnvironment* env = environment)
        env->RemoveService(kServiceName);
    m_skinRegions.clear();
    m_skinElements.clear();
    DestroyChildren();
    m_active = nullptr;
}

// An index outside the table gives opaque black.
uint32_t GuiRoot::GetSysColour(int index) const
{
    if (index < 0 || index >= kGuiColourCount)
        return 0xFF000000u;
    return m_sysColours[index] | 0xFF000000u;
}

// ---- services ----

void GuiRoot::AttachService(const std::string& name, IService* service)
{
    if (!service)
        return;
    if (name == kFrameService) {
        // A frame service that is no source of window events is passed over, and m_windowFrame
        // stays as it was.
        if (auto* source = dynamic_cast<EventSource<WindowEvent>*>(service)) {
            m_windowFrame = source;
            source->AddListener(&m_frameListener);
        }
    } else if (name == kInputService) {
        if (IInput* in = IInput::FromServicePart(service)) {
            m_input = in;
            in->AddListener(&m_inputListener);
        }
    }
}

// Works from the stored pointers and not from the service argument, which is why OnDetach can pass
// null.
void GuiRoot::DetachService(const std::string& name, IService* service)
{
    if (name == kFrameService) {
        if (m_windowFrame)
            m_windowFrame->RemoveListener(&m_frameListener);
        m_windowFrame = nullptr;
    } else if (name == kInputService) {
        if (m_input)
            m_input->RemoveListener(&m_inputListener);
        m_input = nullptr;
    }
}

// Picks up services that were registered before the GUI. Later ones come through OnServiceAdded,
// so the order of registration does not matter.
void GuiRoot::OnAttach()
{
    if (!environment)
        return;
    AttachService(kFrameService, environment->GetService(kFrameService));
    AttachService(kInputService, environment->GetService(kInputService));
}

void GuiRoot::OnServiceAdded(const std::string& name, IService* service)
{
    AttachService(name, service);
}

void GuiRoot::OnServiceRemoved(const std::string& name, IService* service)
{
    DetachService(name, service);
}

void GuiRoot::OnDetach()
{
    DetachService(kFrameService, nullptr);
    DetachService(kInputService, nullptr);
}

bool GuiRoot::FrameListener::OnEvent(const WindowEvent* e)
{
    // For this kind of event a is the width and b the height.
    if (e && e->kind == kWindowSurfaceSize)
        m_root->SetScreenSize(e->a, e->b);
    return true;
}

bool GuiRoot::InputListener::OnEvent(const InputEvent* e)
{
    if (e)
        m_root->HandleInput(*e);
    return true;
}

// Translates one record and sends it into the tree. A kind not listed here returns false without
// reaching a component.
bool GuiRoot::HandleInput(const InputEvent& r)
{
    GuiEvent e;
    switch (r.kind) {
    case kInputPointerMoved:
        e.type = GE_MouseMove;
        e.buttons = r.c;
        // In pointer and wheel records b is the horizontal position and a the vertical one; the
        // crossed assignment is needed.
        e.x = r.b;
        e.y = r.a;
        break;
    case kInputWheelBack:
    case kInputWheelForward:
        e.type = GE_Wheel;
        e.x = r.b;
        e.y = r.a;
        e.value = r.kind == kInputWheelBack ? -1 : 1;
        break;
    case kInputKeyDown:
    case kInputKeyUp:
        e.type = r.kind == kInputKeyDown ? GE_KeyDown : GE_KeyUp;
        e.key = static_cast<uint16_t>(r.a);
        e.value = r.c;
        break;
    case kInputCharacter:
        e.type = GE_KeyChar;
        // The low 16 bits are the character. The navigation mark is tested on the full value and
        // handed on separately in e.value, so a text field can tell an arrow from typed text.
        e.key = static_cast<uint16_t>(r.c & 0xFFFF);
        e.value = (r.c & kInputNavigationKey) ? kCharFromNavigationKey : 0;
        break;
    default:
        return false;
    }
    return HandleEvent(e);
}

// ---- events and focus ----

bool GuiRoot::HandleEvent(const GuiEvent& e)
{
    if (m_inputLocked)
        return true;
    const bool isKey = e.type == GE_KeyDown || e.type == GE_KeyUp || e.type == GE_KeyChar;
    if (m_active && isKey) {
        Component* a = m_active;
        // Keys for a hidden or disabled focus holder end here as handled, so they do not act on
        // another component.
        if (!a->IsVisible() || !a->IsEnabled())
            return true;
        // Tab is tried as a focus move before the component sees it. If the search finds no other
        // stop, the key falls through to the component like any other.
        if (e.type == GE_KeyDown && e.key == kKeyTab) {
            const bool backwards = m_input ? m_input->IsTabReversed() : false;
            Component* next = FindTabStop(a->GetParent(), a, backwards);
            if (!next)
                next = FindTabStop(this, a, backwards);
            if (next && next != a) {
                SetActive(next);
                return true;
            }
        }
        if (a->HandleEvent(e))
            return true;
        // Arrows move the focus only when the component left them unhandled. m_active is tested
        // again because the handler may have dropped the focus.
        if (e.type == GE_KeyChar && (e.key == kKeyUp || e.key == kKeyLeft || e.key == kKeyRight || e.key == kKeyDown) &&
            m_active) {
            Component* next = FindNeighbour(this, m_active, e.key);
            if (next && next != m_active) {
                SetActive(next);
                return true;
            }
        }
    }
    // Pointer records carry only the state of the buttons, so presses and releases are found by
    // comparing with the last state. From 1 to 2 the changed bits are 3: the left button sends
    // GE_LeftUp, then the right one GE_RightDown, both at the new position and ahead of the move
    // itself.
    if (e.type == GE_MouseMove) {
        const int changed = e.buttons ^ m_lastButtons;
        m_lastButtons = e.buttons;
        static const struct {
            int bit;
            int down;
            int up;
        } kButtons[] = {{1, GE_LeftDown, GE_LeftUp}, {2, GE_RightDown, GE_RightUp}};
        for (const auto& b : kButtons) {
            if (!(changed & b.bit))
                continue;
            GuiEvent click;
            click.type = (e.buttons & b.bit) ? b.down : b.up;
            click.buttons = e.buttons;
            click.x = e.x;
            click.y = e.y;
            GuiNode::HandleEvent(click);
        }
    }
    return GuiNode::HandleEvent(e);
}

// Null just drops the focus, and the present holder is left alone. Both notifications carry the
// other party as first parameter: the next holder for GN_FocusLost, the previous one for
// GN_FocusGained.
void GuiRoot::SetActive(Component* c)
{
    if (c == m_active)
        return;
    Component* previous = m_active;
    if (previous) {
        previous->m_flags &= ~static_cast<uint32_t>(CF_Active);
        // Cleared before the handlers run, so they see no focus and may set one of their own.
        m_active = nullptr;
        GuiEvent e;
        e.type = GE_Deactivated;
        previous->HandleEvent(e);
        GuiNode::NotifyUp(previous, previous->GetID(), GN_FocusLost, reinterpret_cast<intptr_t>(c), 0, 0, 0);
    }
    // A handler of the focus loss may have moved the focus already.
    if (c && !m_active) {
        m_active = c;
        c->m_flags |= CF_Active;
        GuiEvent e;
        e.type = GE_Activated;
        c->HandleEvent(e);
        GuiNode::NotifyUp(c, c->GetID(), GN_FocusGained, reinterpret_cast<intptr_t>(previous), 0, 0, 0);
    }
}

// Only a visible, enabled stop may take the focus: keys sent to a hidden or
// disabled one are swallowed, so the keyboard would be stuck there.
static bool IsFocusable(const Component* c)
{
    return (c->GetFlags() & CF_TabStop) && c->IsEnabled() && c->IsVisible();
}

// A container searched for stops: not a stop itself, enabled, and visible,
// since the stops inside a hidden container are hidden with it.
static bool IsStopContainer(const Component* c)
{
    return !(c->GetFlags() & CF_TabStop) && c->IsEnabled() && c->IsVisible();
}

// Looks in list order for the first focusable component after current, going into containers on
// the way. An empty container gives null; otherwise the result is at least current.
Component* GuiRoot::FindTabStop(GuiNode* container, Component* current, bool backwards)
{
    if (!container || container->GetChildren().empty())
        return nullptr;
    std::vector<GuiNode*> list = Snapshot(container);
    // Reversing the copy lets the same loops serve both directions.
    if (backwards)
        std::reverse(list.begin(), list.end());
    bool seen = false;
    for (GuiNode* node : list) {
        Component* c = node->AsComponent();
        if (!c)
            continue;
        if (IsStopContainer(c)) {
            if (Component* r = FindTabStop(c, current, backwards))
                return r;
        } else if (c == current) {
            seen = true;
        } else if (seen && IsFocusable(c)) {
            // A hidden, disabled or deleted component after the current one
            // is passed over.
            return c;
        }
    }
    // Nothing followed current, so the search wraps round. With stops A, B and C in one container,
    // Tab on C comes back to A, and backwards from A the reversed list leads to C.
    for (GuiNode* node : list) {
        Component* c = node->AsComponent();
        if (c && IsFocusable(c))
            return c;
    }
    return current;
}

// Picks the nearest focusable component whose centre lies within 45 degrees of the arrow's
// direction, and returns current when there is none.
Component* GuiRoot::FindNeighbour(GuiNode* container, Component* current, int key)
{
    if (!container || container->GetChildren().empty())
        return nullptr;
    // Angles run anticlockwise from the right: right is 0, which stands for any key other than the
    // three tested.
    float target = 0.0f;
    if (key == kKeyUp)
        target = 90.0f;
    else if (key == kKeyLeft)
        target = 180.0f;
    else if (key == kKeyDown)
        target = 270.0f;
    Component* best = nullptr;
    // This is compared with a squared distance, so a candidate must be nearer than about 316
    // pixels.
    float bestDistance = 100000.0f;
    POINT from = {0, 0};
    if (current) {
        RECT r = current->GetScreenRect();
        from = {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    }
    for (GuiNode* node : Snapshot(container)) {
        Component* c = node->AsComponent();
        if (!c)
            continue;
        Component* candidate = nullptr;
        // A container offers its own best component, which then competes here. When it has none it
        // returns current, and the test below drops that.
        if (IsStopContainer(c))
            candidate = FindNeighbour(c, current, key);
        else if (IsFocusable(c))
            candidate = c;
        if (!candidate || candidate == current)
            continue;
        RECT r = candidate->GetScreenRect();
        const POINT to = {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        const float dx = static_cast<float>(to.x - from.x);
        const float dy = static_cast<float>(to.y - from.y);
        const float distance = dy * dy + dx * dx;
        // dy is negated because screen rows grow downwards while the angle of up is 90. The factor
        // turns radians into degrees.
        float angle = std::atan2(-dy, dx) * 57.295784f;
        while (angle < 0.0f)
            angle += 360.0f;
        const float d = std::fabs(angle - target);
        // The second test closes the circle for the right arrow: a component slightly below to the
        // right has an angle near 350, which is 350 away from target 0 by subtraction but only 10
        // in truth.
        if ((d <= 45.0f || d >= 315.0f) && distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best ? best : current;
}

// ---- frame ----

void GuiRoot::UpdateTree(Component* c, float seconds)
{
    // A component moves on before its children, and its queued events are drained after theirs
    // have been.
    c->Tick(seconds);
    for (GuiNode* node : Snapshot(c)) {
        // An earlier Tick may have removed or destroyed the node. HasChild only compares pointers,
        // so it can be asked about a node that no longer exists.
        if (!c->HasChild(node))
            continue;
        if (Component* child = node->AsComponent())
            UpdateTree(child, seconds);
    }
    c->DrainEvents();
}

void GuiRoot::Update(float seconds)
{
    // Kept for Render, which passes it to Tick while drawing.
    m_lastDelta = seconds;
    for (GuiNode* node : Snapshot(this)) {
        if (!HasChild(node))
            continue;
        if (Component* c = node->AsComponent())
            UpdateTree(c, seconds);
    }
}

// Broadcasts on every call, even for an unchanged size. GuiApplication calls it in each Draw, so a
// handler of GE_ScreenSize must cope with repeats.
void GuiRoot::SetScreenSize(int w, int h)
{
    m_clientRect.right = m_clientRect.left + w;
    m_clientRect.bottom = m_clientRect.top + h;
    GuiEvent e;
    e.type = GE_ScreenSize;
    e.x = w;
    e.y = h;
    Broadcast(e);
}

void GuiRoot::BroadcastTree(GuiNode* node, const GuiEvent& e)
{
    for (GuiNode* child : Snapshot(node)) {
        if (!node->HasChild(child))
            continue;
        // The parent hears the event before its children, and its answer does not stop the
        // broadcast. The second check is needed because this handler may have taken the child out.
        child->HandleEvent(e);
        if (node->HasChild(child))
            BroadcastTree(child, e);
    }
}

void GuiRoot::Broadcast(const GuiEvent& e)
{
    BroadcastTree(this, e);
}

// ---- clipping and drawing ----

void GuiRoot::SetClip(int x, int y, int w, int h)
{
    // Without a renderer the limits are 0, so the clip comes out empty.
    const int W = m_renderer ? m_renderer->GetWidth() : 0;
    const int H = m_renderer ? m_renderer->GetHeight() : 0;
    // The part left of the screen is cut from the width: x -10 with width 50 becomes x 0 with
    // width 40.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // The part past the right edge goes too: on a width of 640, x 600 with width 100 keeps 40. For
    // x beyond the edge the width turns negative, and the steps below bring it back to 0.
    if (x + w > W)
        w = W - x;
    if (y + h >= H)
        h = H - y;
    if (x > W) {
        x = W;
        w = 0;
    }
    if (y > H) {
        y = H;
        h = 0;
    }
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w != 0 && h != 0) {
        m_clipEmpty = false;
        if (m_renderer) {
            const int r[4] = {x, y, w, h};
            m_renderer->SetClipRect(r);
        }
    } else {
        // The renderer is not told of an empty clip and still has its former one, so callers must
        // test m_clipEmpty before they draw.
        m_clipEmpty = true;
    }
    m_clip = {x, y, x + w, y + h};
}

void GuiRoot::SetOrigin(int x, int y)
{
    m_origin = {x, y};
}

// Saves the current clip and origin. Each push needs one PopClipState, since the two stacks grow
// and shrink together.
void GuiRoot::PushClipState()
{
    PushClip(m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top, m_origin.x, m_origin.y);
}

// Only stores the values; they take effect when PopClipState brings them back.
void GuiRoot::PushClip(int x, int y, int w, int h, int ox, int oy)
{
    m_clipStack.push_back({x, y, x + w, y + h});
    m_originStack.push_back({ox, oy});
}

// The clip goes back through SetClip, which also sets the renderer's clip again. An empty stack
// leaves the current state alone.
void GuiRoot::PopClipState()
{
    if (!m_clipStack.empty()) {
        const RECT r = m_clipStack.back();
        m_clipStack.pop_back();
        SetClip(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (!m_originStack.empty()) {
        const POINT p = m_originStack.back();
        m_originStack.pop_back();
        SetOrigin(p.x, p.y);
    }
}

// Reads the last saved state and not the current one. With empty stacks the arguments keep their
// values, so callers fill them beforehand.
void GuiRoot::GetClipState(int& x, int& y, int& w, int& h, int& ox, int& oy)
{
    if (!m_clipStack.empty()) {
        const RECT& r = m_clipStack.back();
        x = r.left;
        y = r.top;
        w = r.right - r.left;
        h = r.bottom - r.top;
    }
    if (!m_originStack.empty()) {
        ox = m_originStack.back().x;
        oy = m_originStack.back().y;
    }
}

// Closes the first match only and then stops. A dead top-level component is skipped together with
// everything below it.
void GuiRoot::CloseByID(int id)
{
    for (GuiNode* node : Snapshot(this)) {
        Component* c = node->AsComponent();
        if (!c || c->IsDead())
            continue;
        if (c->GetID() == id) {
            CloseComponent(c);
            return;
        }
        if (Component* found = c->FindByID(id)) {
            CloseComponent(found);
            return;
        }
    }
}

void GuiRoot::CloseComponent(Component* c)
{
    if (!c)
        return;
    // Deletion is deferred, so the component is disabled and hidden at once to take no more input
    // and not be drawn until it is destroyed.
    c->Enable(false);
    c->Show(false);
    if (Component* p = c->GetParentComponent())
        p->DeleteChild(c);
    else
        DeleteChild(c);
}

// Only a Widget has a frame to draw; for another component this does nothing.
void GuiRoot::DrawFrameOf(Component* c)
{
    if (Widget* w = dynamic_cast<Widget*>(c))
        w->DrawFrame(*this);
}

void GuiRoot::DrawComponent(Component* c)
{
    if (!c || !c->IsVisible())
        return;
    if (Widget* w = dynamic_cast<Widget*>(c))
        w->Draw(*this);
    // Children come after the widget's own content and so lie over it.
    DrawChildren(c);
}

// Expects the clip and origin of the parent's client area to be set, as its callers do before
// DrawComponent. The loop changes both for every child, and the saved pair is restored at the end.
void GuiRoot::DrawChildren(Component* parent)
{
    PushClipState();
    int cx = m_clip.left, cy = m_clip.top, cw = m_clip.right - m_clip.left, ch = m_clip.bottom - m_clip.top;
    int ox = m_origin.x, oy = m_origin.y;
    GetClipState(cx, cy, cw, ch, ox, oy);
    if (cw != 0 && ch != 0) {
        const RECT current = {cx, cy, cx + cw, cy + ch};
        RECT parentClient;
        parent->GetClientRect(parentClient);
        // The parent's client area in screen coordinates. Its overlap with the current clip bounds
        // everything below, so a child cannot draw outside any of its ancestors.
        const RECT parentArea = {ox, oy, ox + parentClient.right, oy + parentClient.bottom};
        RECT bounds;
        const bool open = Intersect(current, parentArea, bounds);
        for (GuiNode* node : Snapshot(parent)) {
            if (!open || !parent->HasChild(node))
                continue;
            Component* c = node->AsComponent();
            if (!c)
                continue;
            // Ticked before the visibility test, so a hidden component also gets its time and can
            // show itself.
            c->Tick(m_lastDelta);
            if (!c->IsVisible())
                continue;
            const RECT outer = {c->m_x + ox, c->m_y + oy, c->m_x + ox + c->m_width, c->m_y + oy + c->m_height};
            RECT r;
            // The frame is clipped to the whole window and drawn from its outer corner. For a
            // parent origin of (100, 100) and a child at (10, 10), that corner is (110, 110).
            if (Intersect(outer, bounds, r)) {
                SetClip(r.left, r.top, r.right - r.left, r.bottom - r.top);
                SetOrigin(c->m_x + ox, c->m_y + oy);
                if (!m_clipEmpty)
                    DrawFrameOf(c);
            }
            // Read after the frame is drawn. With a client origin of (2, 20) the content of the
            // same child starts at (112, 130), and its clip keeps it off the frame.
            POINT co;
            c->GetClientOrigin(co);
            RECT cr;
            c->GetClientRect(cr);
            const int left = c->m_x + co.x + ox;
            const int top = c->m_y + co.y + oy;
            const RECT client = {left, top, left + cr.right, top + cr.bottom};
            if (Intersect(client, bounds, r)) {
                SetClip(r.left, r.top, r.right - r.left, r.bottom - r.top);
                SetOrigin(left, top);
                if (!m_clipEmpty)
                    DrawComponent(c);
            }
        }
    }
    PopClipState();
    SetOrigin(ox, oy);
}

void GuiRoot::Render()
{
    if (!m_renderer)
        return;
    // Set anew each time because what was drawn before the GUI may have left other states.
    m_renderer->SetRenderState(kRenderStateCull, kCullClockwise, 0);
    m_renderer->SetBlendMode(kBlendOpaque);
    m_clip = {0, 0, m_renderer->GetWidth(), m_renderer->GetHeight()};
    PushClipState();
    int cx = 0, cy = 0, cw = 0, ch = 0, ox = 0, oy = 0;
    GetClipState(cx, cy, cw, ch, ox, oy);
    // List order is drawing order, so later top-level components cover earlier ones. They have no
    // parent area to be clipped to, only the screen limits in SetClip.
    for (GuiNode* node : Snapshot(this)) {
        if (!HasChild(node))
            continue;
        Component* t = node->AsComponent();
        if (!t)
            continue;
        t->Tick(m_lastDelta);
        if (!t->IsVisible())
            continue;
        SetClip(t->m_x + ox, t->m_y + oy, t->m_width, t->m_height);
        SetOrigin(t->m_x + ox, t->m_y + oy);
        if (!m_clipEmpty)
            DrawFrameOf(t);
        POINT co;
        t->GetClientOrigin(co);
        RECT cr;
        t->GetClientRect(cr);
        const int left = t->m_x + co.x + ox;
        const int top = t->m_y + co.y + oy;
        // A client area without size, or one that ends left of or above the screen, is skipped
        // along with its children.
        if (cr.right > 0 && cr.bottom > 0 && left + cr.right > 0 && top + cr.bottom > 0) {
            SetClip(left, top, cr.right, cr.bottom);
            SetOrigin(left, top);
            if (!m_clipEmpty)
                DrawComponent(t);
        }
    }
    PopClipState();
    SetOrigin(ox, oy);
    // Comes last, when the loop no longer holds pointers to the queued components.
    FlushDeleted();
}

// ---- renderer switches ----

void GuiRoot::DropRendererObjects()
{
    // A second switch before the objects came back finds their places empty
    // and keeps what the first one remembered.
    m_renderer = nullptr;
    // From here on the old pointers serve only as keys for finding a replacement, so the objects
    // behind them may be destroyed before the restore.
    if (m_defaultFont) {
        m_dropped.defaultFont = m_defaultFont;
        m_defaultFont = nullptr;
    }
    for (size_t i = 0; i < m_skinRegions.size(); ++i) {
        TextureRegion& region = m_skinRegions[i].region;
        if (region.texture) {
            // Remembered by index, so the regions must keep their order until the restore.
            m_dropped.skinRegions[i] = region.texture;
            region.texture = nullptr;
            region.UpdateCoordinates();
        }
    }
    for (auto& element : m_skinElements) {
        TextureRegion& region = element.second.region;
        if (region.texture) {
            m_dropped.skinElements[element.first] = region.texture;
            region.texture = nullptr;
            region.UpdateCoordinates();
        }
    }
    DropObjectsBelow(this);
}

// Goes through the live child lists without a snapshot, so SetFont and ReplaceSkinTextures must
// not add or remove children.
void GuiRoot::DropObjectsBelow(GuiNode* node)
{
    for (GuiNode* child : node->GetChildren()) {
        if (Component* c = child->AsComponent()) {
            if (IFont* font = c->GetFont()) {
                m_dropped.fonts[c] = font;
                c->SetFont(nullptr);
            }
            if (auto* widget = dynamic_cast<Widget*>(c)) {
                std::vector<Texture*> held;
                bool any = false;
                widget->ReplaceSkinTextures([&held, &any](Texture* texture) -> Texture* {
                    // Null textures are recorded too, since the position in held identifies the
                    // place. Returning null empties it.
                    held.push_back(texture);
                    any = any || texture;
                    return nullptr;
                });
                // Merges with what an earlier drop remembered. If that was A, null, B and the
                // widget has since gained C in the middle, held is null, C, null and the result is
                // A, C, B.
                if (any) {
                    std::vector<Texture*>& remembered = m_dropped.skins[c];
                    remembered.resize(std::max(remembered.size(), held.size()));
                    for (size_t i = 0; i < held.size(); ++i)
                        if (held[i])
                            remembered[i] = held[i];
                }
            }
        }
        DropObjectsBelow(child);
    }
}

// Fills only places that are still empty, so an object set since the drop stays. An old object
// without a replacement leaves its place null.
void GuiRoot::RestoreRendererObjects(const RendererObjectReplacements& replacements)
{
    auto font = [&replacements](IFont* old) -> IFont* {
        auto found = replacements.fonts.find(old);
        return found != replacements.fonts.end() ? found->second : nullptr;
    };
    auto texture = [&replacements](Texture* old) -> Texture* {
        auto found = replacements.textures.find(old);
        return found != replacements.textures.end() ? found->second : nullptr;
    };
    if (!m_defaultFont && m_dropped.defaultFont)
        m_defaultFont = font(m_dropped.defaultFont);
    for (const auto& place : m_dropped.skinRegions) {
        // The index is checked because the list may have become shorter since the drop.
        if (place.first < m_skinRegions.size() && !m_skinRegions[place.first].region.texture) {
            m_skinRegions[place.first].region.texture = texture(place.second);
            m_skinRegions[place.first].region.UpdateCoordinates();
        }
    }
    for (const auto& place : m_dropped.skinElements) {
        auto element = m_skinElements.find(place.first);
        if (element != m_skinElements.end() && !element->second.region.texture) {
            element->second.region.texture = texture(place.second);
            element->second.region.UpdateCoordinates();
        }
    }
    RestoreObjectsBelow(this, replacements);
    // Everything remembered is forgotten, including what found no replacement, so a second restore
    // without a new drop changes nothing.
    m_dropped = DroppedRendererObjects();
}

// Starts from the components in the tree and looks each one up by address. One destroyed since the
// drop is not visited, and its stale key is not followed.
void GuiRoot::RestoreObjectsBelow(GuiNode* node, const RendererObjectReplacements& replacements)
{
    for (GuiNode* child : node->GetChildren()) {
        if (Component* c = child->AsComponent()) {
            auto font = m_dropped.fonts.find(c);
            if (font != m_dropped.fonts.end() && !c->GetFont()) {
                auto found = replacements.fonts.find(font->second);
                if (found != replacements.fonts.end())
                    c->SetFont(found->second);
            }
            auto skin = m_dropped.skins.find(c);
            auto* widget = dynamic_cast<Widget*>(c);
            if (skin != m_dropped.skins.end() && widget) {
                const std::vector<Texture*>& remembered = skin->second;
                size_t index = 0;
                widget->ReplaceSkinTextures([&](Texture* current) -> Texture* {
                    Texture* old = index < remembered.size() ? remembered[index] : nullptr;
                    // Counted on every call, also for places left as they are. ReplaceSkinTextures
                    // must visit the textures in the same order as in the drop, or they would land
                    // in the wrong places.
                    ++index;
                    if (current || !old)
                        return current;
                    auto found = replacements.textures.find(old);
                    return found != replacements.textures.end() ? found->second : nullptr;
                });
            }
        }
        RestoreObjectsBelow(child, replacements);
    }
}
