/*
 * Keeps a tree of nodes that own their children and carries pointer events down to the child under
 * the pointer. An event entering at a parentless node first meets a running drag or a pointer
 * capture; otherwise the topmost hit child gets it in its own coordinates, as a non-client event
 * over its border. Hover and modal references are kept by the parent, drag and capture by the
 * root. Deletion has two steps: DeleteChild announces and queues, FlushDeleted destroys, so a
 * handler can delete nodes while the tree is being walked.
 */
#include "gui/GuiNode.h"

#include <algorithm>

#include "gui/Component.h"
#include "platform/Win32Types.h"

GuiNode::GuiNode() = default;

// A derived class runs DestroyChildren in its own destructor; here virtual calls already resolve
// to GuiNode, so this call only picks up what is left.
GuiNode::~GuiNode()
{
    DestroyChildren();
}

void GuiNode::DestroyChildren()
{
    // Copy: DeleteChild may run handlers that touch the list.
    std::vector<GuiNode*> all(m_children.begin(), m_children.end());
    for (GuiNode* child : all)
        DeleteChild(child);
    FlushDeleted();
    // What is left was never queued (not a component); it is still owned here.
    std::vector<GuiNode*> rest(m_children.begin(), m_children.end());
    // The list is emptied and the parent link cut before the deletes, so code run by a child's
    // destructor no longer finds it in this tree.
    m_children.clear();
    for (GuiNode* child : rest) {
        child->m_parent = nullptr;
        delete child;
    }
    m_hoveredChild = nullptr;
    m_modalChild = nullptr;
}

bool GuiNode::HasChild(const GuiNode* child) const
{
    return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

// Null, the node itself and a child already listed are ignored. An earlier parent is not told, so
// a node must be removed there first. Parent and list are set before GE_Attached, which lets the
// handler climb to the root.
void GuiNode::AddChild(GuiNode* child)
{
    if (!child || child == this || HasChild(child))
        return;
    child->m_parent = this;
    m_children.push_back(child);
    GuiEvent e;
    e.type = GE_Attached;
    child->HandleEvent(e);
}

// Focus, capture and drag are looked up at the root, hover and modal at this node. Only child
// itself is compared, not what lies below it; DeleteChild reaches the descendants by calling
// itself for each of them.
void GuiNode::ReleaseHolds(GuiNode* child)
{
    if (!child)
        return;
    GuiNode* root = GetRoot();
    Component* active = root->GetActive();
    if (active && static_cast<GuiNode*>(active) == child)
        root->SetActive(nullptr);
    if (m_hoveredChild == child)
        m_hoveredChild = nullptr;
    if (m_modalChild == child)
        m_modalChild = nullptr;
    if (root->m_capture && static_cast<GuiNode*>(root->m_capture) == child) {
        root->ReleaseCapture();
        // Cleared a second time because the GN_CaptureLost handler run by ReleaseCapture may have
        // taken the capture again.
        root->m_capture = nullptr;
    }
    if (root->m_dragged && static_cast<GuiNode*>(root->m_dragged) == child)
        root->m_dragged = nullptr;
}

// Detaches without deleting: ownership passes to the caller. GE_Detached goes out last, so its
// handler already sees a node without a parent.
void GuiNode::RemoveChild(GuiNode* child)
{
    if (!child || !HasChild(child))
        return;
    ReleaseHolds(child);
    m_children.erase(std::find(m_children.begin(), m_children.end(), child));
    // A queued deletion of a detached child no longer belongs to this node.
    m_toDelete.erase(std::remove(m_toDelete.begin(), m_toDelete.end(), child), m_toDelete.end());
    child->m_parent = nullptr;
    GuiEvent e;
    e.type = GE_Detached;
    child->HandleEvent(e);
}

// Unlike RemoveChild this sends no GE_Detached. The nodes are not deleted, and clearing the queue
// means this node will not destroy them later either.
void GuiNode::RemoveAllChildren()
{
    std::vector<GuiNode*> all(m_children.begin(), m_children.end());
    for (GuiNode* child : all)
        ReleaseHolds(child);
    for (GuiNode* child : all)
        child->m_parent = nullptr;
    m_children.clear();
    m_toDelete.clear();
}

// Queues child and everything below it; the objects stay valid until a flush. Grandchildren go
// into the queue of child, not of this node, and are destroyed when child's own destructor flushes
// or when child is flushed itself.
void GuiNode::DeleteChild(GuiNode* child)
{
    if (!child || !HasChild(child))
        return;
    Component* c = child->AsComponent();
    if (c && c->IsDead())
        return;
    // Stops a second deletion where the dead flag cannot: for a node that is no component, and for
    // a component whose descendants' handlers delete it again before the flag is set below.
    if (std::find(m_toDelete.begin(), m_toDelete.end(), child) != m_toDelete.end())
        return;

    // Announced first, while child still has its focus, listeners and children.
    GuiEvent e;
    e.type = GE_Deleted;
    child->HandleEvent(e);

    ReleaseHolds(child);
    std::vector<IListener<GuiNotification>*> listeners = child->Listeners();
    for (IListener<GuiNotification>* l : listeners)
        child->RemoveListener(l);
    m_toDelete.push_back(child);

    std::vector<GuiNode*> grandchildren(child->m_children.begin(), child->m_children.end());
    for (GuiNode* g : grandchildren)
        child->DeleteChild(g);

    // Set last because NotifyUp drops whatever a dead sender sends, and the steps above may still
    // send in the name of child, such as the loss of focus.
    if (c)
        c->m_flags |= CF_Dead;
}

// With onlyHidden, visible components and nodes that are no components stay.
void GuiNode::DeleteChildren(bool onlyHidden)
{
    std::vector<GuiNode*> all(m_children.begin(), m_children.end());
    for (GuiNode* child : all) {
        Component* c = child->AsComponent();
        if (!onlyHidden || (c && !c->IsVisible()))
            DeleteChild(child);
    }
}

// Each component flips on its own, so a mix of shown and hidden children stays a mix, reversed.
void GuiNode::ToggleChildren()
{
    std::vector<GuiNode*> all(m_children.begin(), m_children.end());
    for (GuiNode* child : all)
        if (Component* c = child->AsComponent())
            c->Show(!c->IsVisible());
}

void GuiNode::EnableInput(bool enable)
{
    m_inputLocked = !enable;
}

GuiNode* GuiNode::GetRoot()
{
    GuiNode* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

void GuiNode::SetModal(GuiNode* child)
{
    m_modalChild = child;
}

// A null target is not blocked, so a pointer over no child still gets as far as clearing the hover
// in RouteToChildren.
bool GuiNode::IsBlockedByModal(GuiNode* target)
{
    if (!target || !m_modalChild || target == m_modalChild)
        return false;
    Component* t = target->AsComponent();
    Component* m = m_modalChild->AsComponent();
    if (t && m && Component::IsRelated(t, m))
        return false;
    return true;
}

// Callbacks registered for the code run first, then the listeners. Only the listeners' answer is
// returned; a callback cannot mark the notification as handled.
bool GuiNode::NotifyFrom(Component* sender, int id, int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    if (!sender)
        return false;
    GuiNotification n;
    n.code = code;
    n.id = id;
    n.p1 = p1;
    n.p2 = p2;
    n.p3 = p3;
    n.p4 = p4;
    n.sender = sender;
    auto it = sender->m_callbacks.find(code);
    if (it != sender->m_callbacks.end()) {
        // Copy: a callback may register or remove callbacks.
        std::vector<Component::CallbackEntry> list = it->second;
        for (const auto& entry : list)
            if (entry.function)
                entry.function(n);
    }
    return sender->Dispatch(&n);
}

// The root's listeners hear the notification before the sender's own callbacks and listeners do.
void GuiNode::NotifyUp(Component* sender, int id, int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    if (!sender || sender->IsDead())
        return;
    GuiNotification n;
    n.code = code;
    n.id = id;
    n.p1 = p1;
    n.p2 = p2;
    n.p3 = p3;
    n.p4 = p4;
    n.sender = sender;
    // A component outside any tree is its own root: it hears it once.
    GuiNode* root = sender->GetRoot();
    if (root != sender)
        root->Dispatch(&n);
    NotifyFrom(sender, id, code, p1, p2, p3, p4);
}

static bool IsPointerType(int type)
{
    return type == GE_MouseMove || type == GE_Wheel || type == GE_LeftDown || type == GE_LeftUp ||
           type == GE_RightDown || type == GE_RightUp;
}

// Returns true when the event ends here, and handled then holds the result for HandleEvent. A drag
// comes before a capture.
bool GuiNode::RouteRootEvent(const GuiEvent& e, bool& handled)
{
    if (m_dragged) {
        Component* d = m_dragged;
        handled = true;
        // A drag swallows the button release too. It ends at the next move without buttons, which
        // GuiRoot sends right after the release it made from the same record.
        if (e.type != GE_MouseMove)
            return true;
        if (e.buttons == 0) {
            d->m_flags &= ~static_cast<uint32_t>(CF_Dragging);
            m_dragged = nullptr;
            return true;
        }
        // m_grab is the pointer position that belongs to the component's present place. With m_x
        // 100, grab 250 and the pointer at 260 the new place is 110.
        int newX = d->m_x - d->m_grab.x + e.x;
        int newY = d->m_y - d->m_grab.y + e.y;
        GuiEvent move;
        move.type = GE_Move;
        move.x = newX;
        move.y = newY;
        d->HandleEvent(move);
        // The handler may have placed the component elsewhere. If it allowed only 105 of the 110,
        // the grab becomes 105 - 110 + 260 = 255, so the pointer at 261 asks for 111 and the
        // component does not drift from the pointer.
        if (m_dragged == d) {
            d->m_grab.x = d->m_x - newX + e.x;
            d->m_grab.y = d->m_y - newY + e.y;
        }
        return true;
    }
    // A parentless component that holds the capture itself is left out, since sending the event to
    // it from here would lead straight back into this branch.
    if (m_capture && static_cast<GuiNode*>(m_capture) != this && IsPointerType(e.type)) {
        Component* c = m_capture;
        GuiEvent copy = e;
        POINT p = {e.x, e.y};
        ScreenToWindow(p, c);
        copy.x = p.x;
        copy.y = p.y;
        POINT origin;
        c->GetClientOrigin(origin);
        // The captured component gets pointer events wherever the pointer is, so enter and leave
        // are worked out here from its hit test.
        if (c->HitTest(p)) {
            if (!c->IsHovered()) {
                c->m_flags |= CF_Hovered;
                GuiEvent enter;
                enter.type = GE_MouseEnter;
                enter.buttons = e.buttons;
                enter.x = p.x - origin.x;
                enter.y = p.y - origin.y;
                c->HandleEvent(enter);
            }
        } else if (c->IsHovered()) {
            c->m_flags &= ~static_cast<uint32_t>(CF_Hovered);
            GuiEvent leave;
            leave.type = GE_MouseLeave;
            c->HandleEvent(leave);
        }
        // The enter or leave handler may have released or moved the capture.
        if (m_capture == c)
            c->HandleEvent(copy);
        handled = true;
        return true;
    }
    handled = false;
    return false;
}

bool GuiNode::RouteToChildren(const GuiEvent& e)
{
    POINT p = {e.x, e.y};
    Component* c = ChildAt(p, false, true);
    // A blocked event returns before the hover is touched, so the hovered child stays as it was.
    if (IsBlockedByModal(c))
        return false;
    if (static_cast<GuiNode*>(c) != m_hoveredChild) {
        GuiNode* old = m_hoveredChild;
        // Updated before the leave event, so its handler finds the new hovered child.
        m_hoveredChild = c;
        Component* oc = old ? old->AsComponent() : nullptr;
        if (oc && oc->IsHovered()) {
            oc->m_flags &= ~static_cast<uint32_t>(CF_Hovered);
            GuiEvent leave;
            leave.type = GE_MouseLeave;
            oc->HandleEvent(leave);
        }
    }
    if (!c)
        return false;
    // w counts from the child's outer corner, l from its client area. For a child at (50, 40) with
    // client origin (2, 20), the point (60, 70) gives w (10, 30) and l (8, 10).
    POINT w = {p.x - c->m_x, p.y - c->m_y};
    POINT origin;
    c->GetClientOrigin(origin);
    POINT l = {w.x - origin.x, w.y - origin.y};
    GuiEvent sent = e;
    if (!c->IsInClient(l)) {
        switch (e.type) {
        case GE_MouseMove:
            sent.type = GE_NcMouseMove;
            break;
        case GE_LeftDown:
            sent.type = GE_NcLeftDown;
            break;
        case GE_LeftUp:
            sent.type = GE_NcLeftUp;
            break;
        case GE_RightDown:
            sent.type = GE_NcRightDown;
            break;
        case GE_RightUp:
            sent.type = GE_NcRightUp;
            break;
        default:
            return false; // the wheel over a border goes nowhere
        }
        sent.x = w.x;
        sent.y = w.y;
        c->HandleEvent(sent);
        // Over the border the event counts as handled whatever the child answers; inside the
        // client area its answer is passed on.
        return true;
    }
    sent.x = l.x;
    sent.y = l.y;
    return c->HandleEvent(sent);
}

bool GuiNode::HandleEvent(const GuiEvent& e)
{
    // Locked input is reported as handled, so the caller does not look for another taker.
    if (m_inputLocked)
        return true;
    if (!m_parent) {
        bool handled = false;
        if (RouteRootEvent(e, handled))
            return handled;
    }
    switch (e.type) {
    case GE_MouseLeave:
        if (GuiNode* h = m_hoveredChild) {
            m_hoveredChild = nullptr;
            if (Component* hc = h->AsComponent()) {
                hc->m_flags &= ~static_cast<uint32_t>(CF_Hovered);
                GuiEvent leave;
                leave.type = GE_MouseLeave;
                hc->HandleEvent(leave);
            }
        }
        return false;
    case GE_MouseMove:
    case GE_Wheel:
    case GE_LeftDown:
    case GE_LeftUp:
    case GE_RightDown:
    case GE_RightUp:
        return RouteToChildren(e);
    default:
        return false;
    }
}

// Null is ignored; ReleaseCapture gives the capture up. The old holder is told before the switch
// and receives the new one as the first parameter. Setting the same component again repeats only
// GN_CaptureGained.
void GuiNode::SetCapture(Component* c)
{
    if (!c)
        return;
    GuiNode* root = GetRoot();
    Component* old = root->m_capture;
    if (old && old != c)
        old->Notify(GN_CaptureLost, reinterpret_cast<intptr_t>(c), 0, 0, 0);
    root->m_capture = c;
    c->Notify(GN_CaptureGained, 0, 0, 0, 0);
}

void GuiNode::ReleaseCapture()
{
    GuiNode* root = GetRoot();
    if (Component* holder = root->m_capture) {
        // Cleared before the notice, so the handler may take the capture anew.
        root->m_capture = nullptr;
        holder->Notify(GN_CaptureLost, 0, 0, 0, 0);
    }
}

// For a button at (10, 10) with client origin (0, 0) in a window at (100, 50) with client origin
// (4, 24), the screen point (120, 90) becomes (110, 80) and then (6, 6).
void GuiNode::ScreenToClient(POINT& p, Component* c)
{
    for (; c; c = c->parentComponent) {
        POINT o;
        c->GetClientOrigin(o);
        p.x -= c->m_x + o.x;
        p.y -= c->m_y + o.y;
    }
}

// Differs from ScreenToClient in leaving out c's own client origin: the result counts from c's
// outer corner.
void GuiNode::ScreenToWindow(POINT& p, Component* c)
{
    if (!c)
        return;
    p.x -= c->m_x;
    p.y -= c->m_y;
    for (c = c->parentComponent; c; c = c->parentComponent) {
        POINT o;
        c->GetClientOrigin(o);
        p.x -= c->m_x + o.x;
        p.y -= c->m_y + o.y;
    }
}

void GuiNode::RectToScreen(RECT& r, Component* c)
{
    for (; c; c = c->parentComponent) {
        r.left += c->m_x;
        r.right += c->m_x;
        r.top += c->m_y;
        r.bottom += c->m_y;
    }
}

void GuiNode::PointToScreen(POINT& p, Component* c)
{
    for (; c; c = c->parentComponent) {
        p.x += c->m_x;
        p.y += c->m_y;
    }
}

// Gives the size only, with left and top at 0; the position within the window comes from
// GetClientOrigin.
void GuiNode::GetClientRect(RECT& out)
{
    out = {0, 0, m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top};
}

void GuiNode::GetClientOrigin(POINT& out)
{
    out = {m_clientRect.left, m_clientRect.top};
}

// A plain node keeps no focus; GuiRoot overrides this and GetActive, so ReleaseHolds also works in
// a tree without that root.
void GuiNode::SetActive(Component*) {}

Component* GuiNode::GetActive()
{
    return nullptr;
}

bool GuiNode::OnEvent(const GuiNotification*)
{
    return false;
}

Component* GuiNode::ChildAt(POINT p, bool deep, bool skipTransparent)
{
    // Walked from the end because children are drawn in list order, which puts the last one on
    // top. A child skipped here takes its whole subtree out of the search.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        Component* c = (*it)->AsComponent();
        if (!c || !c->IsVisible())
            continue;
        if (skipTransparent && (c->m_flags & CF_MouseTransparent))
            continue;
        POINT q = {p.x - c->m_x, p.y - c->m_y};
        if (!c->HitTest(q))
            continue;
        if (!deep)
            return c;
        POINT o;
        c->GetClientOrigin(o);
        Component* inner = c->ChildAt({q.x - o.x, q.y - o.y}, true, skipTransparent);
        return inner ? inner : c;
    }
    return nullptr;
}

// Works on this node's queue alone. What is queued while the loop runs waits for the next call.
void GuiNode::FlushDeleted()
{
    // Swap first: destroying a child may queue further deletions here.
    std::vector<GuiNode*> list;
    list.swap(m_toDelete);
    for (GuiNode* child : list) {
        auto it = std::find(m_children.begin(), m_children.end(), child);
        if (it == m_children.end())
            continue; // removed meanwhile; no longer ours
        m_children.erase(it);
        if (m_hoveredChild == child)
            m_hoveredChild = nullptr;
        if (m_modalChild == child)
            m_modalChild = nullptr;
        delete child;
    }
}
