#include "gui/GuiNode.h"

#include <algorithm>

#include "gui/Component.h"

GuiNode::GuiNode() = default;

GuiNode::~GuiNode()
{
    DestroyChildren();
}

void GuiNode::DestroyChildren()
{
    // Copy: DeleteChild may run handlers that touch the list.
    std::vector<GuiNode*> all(children.begin(), children.end());
    for (GuiNode* child : all)
        DeleteChild(child);
    FlushDeleted();
    // What is left was never queued (not a component); it is still owned here.
    std::vector<GuiNode*> rest(children.begin(), children.end());
    children.clear();
    for (GuiNode* child : rest) {
        child->parent = nullptr;
        delete child;
    }
    hoveredChild = nullptr;
    modalChild = nullptr;
}

bool GuiNode::HasChild(const GuiNode* child) const
{
    return std::find(children.begin(), children.end(), child) != children.end();
}

void GuiNode::AddChild(GuiNode* child)
{
    if (!child || child == this || HasChild(child))
        return;
    child->parent = this;
    children.push_back(child);
    GuiEvent e;
    e.type = GE_Attached;
    child->HandleEvent(e);
}

void GuiNode::ReleaseHolds(GuiNode* child)
{
    if (!child)
        return;
    GuiNode* root = GetRoot();
    Component* active = root->GetActive();
    if (active && static_cast<GuiNode*>(active) == child)
        root->SetActive(nullptr);
    if (hoveredChild == child)
        hoveredChild = nullptr;
    if (modalChild == child)
        modalChild = nullptr;
    if (root->capture && static_cast<GuiNode*>(root->capture) == child) {
        root->ReleaseCapture();
        root->capture = nullptr;
    }
    if (root->dragged && static_cast<GuiNode*>(root->dragged) == child)
        root->dragged = nullptr;
}

void GuiNode::RemoveChild(GuiNode* child)
{
    if (!child || !HasChild(child))
        return;
    ReleaseHolds(child);
    children.erase(std::find(children.begin(), children.end(), child));
    // A queued deletion of a detached child no longer belongs to this node.
    toDelete.erase(std::remove(toDelete.begin(), toDelete.end(), child), toDelete.end());
    child->parent = nullptr;
    GuiEvent e;
    e.type = GE_Detached;
    child->HandleEvent(e);
}

void GuiNode::RemoveAllChildren()
{
    std::vector<GuiNode*> all(children.begin(), children.end());
    for (GuiNode* child : all)
        ReleaseHolds(child);
    for (GuiNode* child : all)
        child->parent = nullptr;
    children.clear();
    toDelete.clear();
}

void GuiNode::DeleteChild(GuiNode* child)
{
    if (!child || !HasChild(child))
        return;
    Component* c = child->AsComponent();
    if (c && c->IsDead())
        return;
    if (std::find(toDelete.begin(), toDelete.end(), child) != toDelete.end())
        return;

    GuiEvent e;
    e.type = GE_Deleted;
    child->HandleEvent(e);

    ReleaseHolds(child);
    std::vector<IListener<GuiNotification>*> listeners = child->Listeners();
    for (IListener<GuiNotification>* l : listeners)
        child->RemoveListener(l);
    toDelete.push_back(child);

    std::vector<GuiNode*> grandchildren(child->children.begin(), child->children.end());
    for (GuiNode* g : grandchildren)
        child->DeleteChild(g);

    if (c)
        c->flags |= CF_Dead;
}

void GuiNode::DeleteChildren(bool onlyHidden)
{
    std::vector<GuiNode*> all(children.begin(), children.end());
    for (GuiNode* child : all) {
        Component* c = child->AsComponent();
        if (!onlyHidden || (c && !c->IsVisible()))
            DeleteChild(child);
    }
}

void GuiNode::ToggleChildren()
{
    std::vector<GuiNode*> all(children.begin(), children.end());
    for (GuiNode* child : all)
        if (Component* c = child->AsComponent())
            c->Show(!c->IsVisible());
}

void GuiNode::EnableInput(bool enable)
{
    inputLocked = !enable;
}

GuiNode* GuiNode::GetRoot()
{
    GuiNode* node = this;
    while (node->parent)
        node = node->parent;
    return node;
}

void GuiNode::SetModal(GuiNode* child)
{
    modalChild = child;
}

bool GuiNode::IsBlockedByModal(GuiNode* target)
{
    if (!target || !modalChild || target == modalChild)
        return false;
    Component* t = target->AsComponent();
    Component* m = modalChild->AsComponent();
    if (t && m && Component::IsRelated(t, m))
        return false;
    return true;
}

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
    auto it = sender->callbacks.find(code);
    if (it != sender->callbacks.end()) {
        // Copy: a callback may register or remove callbacks.
        std::vector<Component::CallbackEntry> list = it->second;
        for (const auto& entry : list)
            if (entry.function)
                entry.function(n);
    }
    return sender->Dispatch(&n);
}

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

bool GuiNode::RouteRootEvent(const GuiEvent& e, bool& handled)
{
    if (dragged) {
        Component* d = dragged;
        handled = true;
        if (e.type != GE_MouseMove)
            return true;
        if (e.buttons == 0) {
            d->flags &= ~static_cast<uint32_t>(CF_Dragging);
            dragged = nullptr;
            return true;
        }
        int newX = d->x - d->grab.x + e.x;
        int newY = d->y - d->grab.y + e.y;
        GuiEvent move;
        move.type = GE_Move;
        move.x = newX;
        move.y = newY;
        d->HandleEvent(move);
        if (dragged == d) {
            d->grab.x = d->x - newX + e.x;
            d->grab.y = d->y - newY + e.y;
        }
        return true;
    }
    if (capture && static_cast<GuiNode*>(capture) != this && IsPointerType(e.type)) {
        Component* c = capture;
        GuiEvent copy = e;
        POINT p = {e.x, e.y};
        ScreenToWindow(p, c);
        copy.x = p.x;
        copy.y = p.y;
        POINT origin;
        c->GetClientOrigin(origin);
        if (c->HitTest(p)) {
            if (!c->IsHovered()) {
                c->flags |= CF_Hovered;
                GuiEvent enter;
                enter.type = GE_MouseEnter;
                enter.buttons = e.buttons;
                enter.x = p.x - origin.x;
                enter.y = p.y - origin.y;
                c->HandleEvent(enter);
            }
        } else if (c->IsHovered()) {
            c->flags &= ~static_cast<uint32_t>(CF_Hovered);
            GuiEvent leave;
            leave.type = GE_MouseLeave;
            c->HandleEvent(leave);
        }
        // The enter or leave handler may have released or moved the capture.
        if (capture == c)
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
    if (IsBlockedByModal(c))
        return false;
    if (static_cast<GuiNode*>(c) != hoveredChild) {
        GuiNode* old = hoveredChild;
        hoveredChild = c;
        Component* oc = old ? old->AsComponent() : nullptr;
        if (oc && oc->IsHovered()) {
            oc->flags &= ~static_cast<uint32_t>(CF_Hovered);
            GuiEvent leave;
            leave.type = GE_MouseLeave;
            oc->HandleEvent(leave);
        }
    }
    if (!c)
        return false;
    POINT w = {p.x - c->x, p.y - c->y};
    POINT origin;
    c->GetClientOrigin(origin);
    POINT l = {w.x - origin.x, w.y - origin.y};
    GuiEvent sent = e;
    if (!c->IsInClient(l)) {
        switch (e.type) {
        case GE_MouseMove: sent.type = GE_NcMouseMove; break;
        case GE_LeftDown: sent.type = GE_NcLeftDown; break;
        case GE_LeftUp: sent.type = GE_NcLeftUp; break;
        case GE_RightDown: sent.type = GE_NcRightDown; break;
        case GE_RightUp: sent.type = GE_NcRightUp; break;
        default: return false; // the wheel over a border goes nowhere
        }
        sent.x = w.x;
        sent.y = w.y;
        c->HandleEvent(sent);
        return true;
    }
    sent.x = l.x;
    sent.y = l.y;
    return c->HandleEvent(sent);
}

bool GuiNode::HandleEvent(const GuiEvent& e)
{
    if (inputLocked)
        return true;
    if (!parent) {
        bool handled = false;
        if (RouteRootEvent(e, handled))
            return handled;
    }
    switch (e.type) {
    case GE_MouseLeave:
        if (GuiNode* h = hoveredChild) {
            hoveredChild = nullptr;
            if (Component* hc = h->AsComponent()) {
                hc->flags &= ~static_cast<uint32_t>(CF_Hovered);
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

void GuiNode::SetCapture(Component* c)
{
    if (!c)
        return;
    GuiNode* root = GetRoot();
    Component* old = root->capture;
    if (old && old != c)
        old->Notify(GN_CaptureLost, reinterpret_cast<intptr_t>(c), 0, 0, 0);
    root->capture = c;
    c->Notify(GN_CaptureGained, 0, 0, 0, 0);
}

void GuiNode::ReleaseCapture()
{
    GuiNode* root = GetRoot();
    if (Component* holder = root->capture) {
        root->capture = nullptr;
        holder->Notify(GN_CaptureLost, 0, 0, 0, 0);
    }
}

void GuiNode::ScreenToClient(POINT& p, Component* c)
{
    for (; c; c = c->parentComponent) {
        POINT o;
        c->GetClientOrigin(o);
        p.x -= c->x + o.x;
        p.y -= c->y + o.y;
    }
}

void GuiNode::ScreenToWindow(POINT& p, Component* c)
{
    if (!c)
        return;
    p.x -= c->x;
    p.y -= c->y;
    for (c = c->parentComponent; c; c = c->parentComponent) {
        POINT o;
        c->GetClientOrigin(o);
        p.x -= c->x + o.x;
        p.y -= c->y + o.y;
    }
}

void GuiNode::RectToScreen(RECT& r, Component* c)
{
    for (; c; c = c->parentComponent) {
        r.left += c->x;
        r.right += c->x;
        r.top += c->y;
        r.bottom += c->y;
    }
}

void GuiNode::PointToScreen(POINT& p, Component* c)
{
    for (; c; c = c->parentComponent) {
        p.x += c->x;
        p.y += c->y;
    }
}

void GuiNode::GetClientRect(RECT& out)
{
    out = {0, 0, clientRect.right - clientRect.left, clientRect.bottom - clientRect.top};
}

void GuiNode::GetClientOrigin(POINT& out)
{
    out = {clientRect.left, clientRect.top};
}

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
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Component* c = (*it)->AsComponent();
        if (!c || !c->IsVisible())
            continue;
        if (skipTransparent && (c->flags & CF_MouseTransparent))
            continue;
        POINT q = {p.x - c->x, p.y - c->y};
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

void GuiNode::FlushDeleted()
{
    // Swap first: destroying a child may queue further deletions here.
    std::vector<GuiNode*> list;
    list.swap(toDelete);
    for (GuiNode* child : list) {
        auto it = std::find(children.begin(), children.end(), child);
        if (it == children.end())
            continue; // removed meanwhile; no longer ours
        children.erase(it);
        if (hoveredChild == child)
            hoveredChild = nullptr;
        if (modalChild == child)
            modalChild = nullptr;
        delete child;
    }
}
