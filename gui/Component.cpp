#include "gui/Component.h"

#include <algorithm>
#include <cstdio>

#include "gui/Description.h"

namespace {
const uint32_t kAllBits = 0xFFFFFFFFu;
// Owner chains are short; the bound only protects against a cycle.
const int kMaxChain = 4096;
} // namespace

Component::Component(int id) : Component(0, 0, 0, 0, id) {}

Component::Component(int x, int y, int width, int height, int id)
    : x(x), y(y), width(width), height(height), id(id)
{
    Component::UpdateClientRect();
}

Component::Component(const Component& other)
    : GuiNode(),
      className(other.className),
      edge(other.edge),
      style(other.style),
      x(other.x),
      y(other.y),
      grab(other.grab),
      width(other.width),
      height(other.height),
      flags(other.flags & ~static_cast<uint32_t>(CF_Active | CF_Hovered | CF_Dragging | CF_Dead)),
      caption(other.caption),
      id(other.id),
      hottipId(other.hottipId),
      textAlignment(other.textAlignment),
      callbacks(other.callbacks),
      font(other.font)
{
    std::copy(std::begin(other.colours), std::end(other.colours), std::begin(colours));
    clientRect = other.clientRect;
}

Component::~Component()
{
    DestroyChildren();
    if (parent) {
        // Destroyed while still attached: leave nothing pointing at it.
        GuiNode* p = parent;
        p->ReleaseHolds(this);
        p->children.remove(this);
        p->toDelete.erase(std::remove(p->toDelete.begin(), p->toDelete.end(), this), p->toDelete.end());
        parent = nullptr;
    }
}

Component* Component::Clone() const
{
    return new Component(*this);
}

void Component::AddChild(GuiNode* child)
{
    if (!child || child == this || HasChild(child))
        return;
    if (Component* c = child->AsComponent()) {
        c->parentComponent = this;
        if (!c->owner)
            c->owner = this;
    }
    GuiNode::AddChild(child);
}

void Component::RemoveChild(GuiNode* child)
{
    if (!child || !HasChild(child))
        return;
    GuiNode::RemoveChild(child);
    if (Component* c = child->AsComponent())
        c->parentComponent = nullptr;
}

void Component::RemoveAllChildren()
{
    // Unlike the node's version, a component destroys its children at once.
    std::vector<GuiNode*> all(children.begin(), children.end());
    for (GuiNode* child : all)
        ReleaseHolds(child);
    children.clear();
    toDelete.clear();
    for (GuiNode* child : all) {
        child->parent = nullptr;
        delete child;
    }
}

bool Component::HandleEvent(const GuiEvent& e)
{
    if (IsDead())
        return false;
    if (GuiNode::HandleEvent(e))
        return true;
    return OwnReaction(e);
}

bool Component::OwnReaction(const GuiEvent& e)
{
    const bool dragging = (flags & CF_Dragging) != 0;
    const POINT pt = {e.x, e.y};
    switch (e.type) {
    case GE_MouseEnter:
        NotifyUp(GN_MouseEnter, 0, 0, 0, 0);
        return false;
    case GE_MouseLeave:
        NotifyUp(GN_MouseLeave, 0, 0, 0, 0);
        return false;
    case GE_MouseMove:
        if (dragging)
            return false;
        if (!IsHovered() && HitTest(pt)) {
            flags |= CF_Hovered;
            GuiEvent enter;
            enter.type = GE_MouseEnter;
            enter.buttons = e.buttons;
            enter.x = e.x;
            enter.y = e.y;
            HandleEvent(enter);
        }
        NotifyUp(GN_MouseMove, e.x, e.y, e.buttons, e.value);
        return false;
    case GE_LeftDown:
        if (dragging)
            return false;
        NotifyUp(GN_LeftDown, e.x, e.y, e.buttons, e.value);
        if (ChildAt(pt, false, false))
            return false;
        if (!(flags & CF_NoActivate))
            Activate();
        return true;
    case GE_LeftUp:
        if (!dragging)
            NotifyUp(GN_LeftUp, e.x, e.y, e.buttons, e.value);
        return false;
    case GE_NcMouseMove:
        if (dragging)
            return false;
        if (!IsHovered()) {
            flags |= CF_Hovered;
            GuiEvent enter;
            enter.type = GE_MouseEnter;
            enter.buttons = e.buttons;
            enter.x = e.x;
            enter.y = e.y;
            HandleEvent(enter);
        }
        if (e.buttons != 0 && !(flags & CF_NoActivate))
            Activate();
        if ((e.buttons & 1) && (flags & CF_Movable) && !(flags & CF_Dragging) && !IsDead()) {
            flags |= CF_Dragging;
            POINT g = pt;
            PointToScreen(g, this);
            grab = g;
            GetRoot()->dragged = this;
            return true;
        }
        return false;
    case GE_RightDown:
        if (dragging)
            return false;
        NotifyUp(GN_RightDown, e.x, e.y, e.buttons, e.value);
        if (!ChildAt(pt, false, false) && !(flags & CF_NoActivate))
            Activate();
        return false;
    case GE_RightUp:
        if (!dragging)
            NotifyUp(GN_RightUp, e.x, e.y, e.buttons, e.value);
        return false;
    case GE_KeyDown:
        NotifyUp(GN_KeyDown, e.key, 0, 0, 0);
        return false;
    case GE_KeyUp:
        NotifyUp(GN_KeyUp, e.key, 0, 0, 0);
        return false;
    case GE_KeyChar:
        NotifyUp(GN_KeyChar, e.key, 0, 0, 0);
        return false;
    case GE_Deactivated:
        Notify(GN_FocusLost, 0, 0, 0, 0);
        return false;
    case GE_Resize:
        width = e.x;
        height = e.y;
        UpdateClientRect();
        return true;
    case GE_Move:
        x = e.x;
        y = e.y;
        Notify(GN_Moved, e.x, e.y, 0, 0);
        return true;
    case GE_Deleted:
        NotifyUp(GN_Deleted, 0, 0, 0, 0);
        return false;
    case GE_Enable:
        if (e.value != 0)
            flags &= ~static_cast<uint32_t>(CF_Disabled);
        else
            flags |= CF_Disabled;
        return false;
    case GE_SetClientSize: {
        POINT size = {e.x, e.y};
        AdjustSize(size, true);
        width = size.x;
        height = size.y;
        UpdateClientRect();
        return true;
    }
    default:
        return false;
    }
}

void Component::GetClientRect(RECT& out)
{
    GuiNode::GetClientRect(out);
}

void Component::GetClientOrigin(POINT& out)
{
    GuiNode::GetClientOrigin(out);
}

Component* Component::FindByID(int wanted)
{
    for (GuiNode* node : children) {
        Component* c = node->AsComponent();
        if (!c || c->IsDead())
            continue;
        if (c->id == wanted)
            return c;
        if (Component* found = c->FindByID(wanted))
            return found;
    }
    return nullptr;
}

bool Component::Notify(int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    return NotifyFrom(this, id, code, p1, p2, p3, p4);
}

void Component::NotifyUp(int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    if (!IsDead())
        GuiNode::NotifyUp(this, id, code, p1, p2, p3, p4);
}

std::string Component::GetCaption() const
{
    return caption;
}

uint32_t Component::SetStyle(uint32_t bits, uint32_t mask)
{
    style = bits | (style & ~mask);
    GuiEvent e;
    e.type = GE_Resize;
    e.x = width;
    e.y = height;
    HandleEvent(e);
    return style;
}

uint32_t Component::SetFlags(uint32_t bits, uint32_t mask)
{
    flags = bits | (flags & ~mask);
    return flags;
}

void Component::AdjustSize(POINT& size, bool grow)
{
    int dx = GetEdgeWidth(4) + GetEdgeWidth(3);
    int dy = GetEdgeHeight(6) + GetEdgeHeight(1);
    if (grow) {
        size.x += dx;
        size.y += dy;
    } else {
        size.x -= dx;
        size.y -= dy;
    }
}

void Component::UpdateClientRect()
{
    clientRect = {GetEdgeWidth(3), GetEdgeHeight(1), width - GetEdgeWidth(4), height - GetEdgeHeight(6)};
}

void Component::Tick(float) {}

bool Component::IsInClient(POINT p)
{
    RECT r;
    GetClientRect(r);
    return p.x >= 0 && p.x < r.right && p.y >= 0 && p.y < r.bottom;
}

bool Component::IsHovered() const
{
    return (flags & CF_Hovered) != 0;
}

bool Component::HitTest(POINT p)
{
    return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
}

void Component::SetCaption(const std::string& text)
{
    caption = text;
}

void Component::SetCaption(const char* text)
{
    caption = text ? text : "";
}

int Component::GetEdgeWidth(int)
{
    if (edge & 0x2)
        return 1;
    if (edge & 0x5)
        return 2;
    return 1;
}

int Component::GetEdgeHeight(int side)
{
    return Component::GetEdgeWidth(side);
}

void Component::LoadProperties(const Description* d)
{
    if (!d)
        return;
    GuiEvent move;
    move.type = GE_Move;
    move.x = ParsePropertyNumber(d->Get("X"));
    move.y = ParsePropertyNumber(d->Get("Y"));
    HandleEvent(move);
    GuiEvent resize;
    resize.type = GE_Resize;
    resize.x = ParsePropertyNumber(d->Get("Width"));
    resize.y = ParsePropertyNumber(d->Get("Height"));
    HandleEvent(resize);
    SetCaption(d->Get("Caption").c_str());
    id = ParsePropertyNumber(d->Get("ID"));
    hottipId = ParsePropertyNumber(d->Get("HottipID"));
    SetEdge(static_cast<uint32_t>(ParsePropertyNumber(d->Get("Edge"))), kAllBits);
    SetStyle(static_cast<uint32_t>(ParsePropertyNumber(d->Get("Style"))), kAllBits);
    flags = static_cast<uint32_t>(ParsePropertyNumber(d->Get("Flags")));
    textAlignment = ParsePropertyNumber(d->Get("TextAlignment"));
}

void Component::SaveProperties(Description* d)
{
    if (!d)
        return;
    auto number = [](long long v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v));
        return std::string(buffer);
    };
    d->Set("ID", number(id));
    d->Set("HottipID", number(hottipId));
    if (d->Get("Class").empty())
        d->Set("Class", "Component");
    d->Set("X", number(x));
    d->Set("Y", number(y));
    d->Set("Width", number(width));
    d->Set("Height", number(height));
    d->Set("Caption", GetCaption());
    d->Set("Edge", number(static_cast<int32_t>(edge)));
    d->Set("Style", number(static_cast<int32_t>(style)));
    d->Set("Flags", number(static_cast<int32_t>(flags)));
    d->Set("TextAlignment", number(textAlignment));
}

void Component::SetFont(IFont* f)
{
    font = f;
}

void Component::SetPosition(int px, int py)
{
    GuiEvent e;
    e.type = GE_Move;
    e.x = px;
    e.y = py;
    HandleEvent(e);
}

void Component::SetSize(int w, int h)
{
    GuiEvent e;
    e.type = GE_Resize;
    e.x = w;
    e.y = h;
    HandleEvent(e);
}

void Component::Enable(bool enable)
{
    GuiEvent e;
    e.type = GE_Enable;
    e.value = enable ? 1 : 0;
    HandleEvent(e);
}

void Component::Show(bool show)
{
    if (show) {
        flags &= ~static_cast<uint32_t>(CF_Hidden);
        return;
    }
    flags |= CF_Hidden;
    GuiNode* root = GetRoot();
    Component* active = root->GetActive();
    if (active && (active == this || IsRelated(active, this)))
        root->SetActive(nullptr);
}

void Component::Activate()
{
    if (!parent || IsDead() || (flags & CF_Disabled))
        return;
    GetRoot()->SetActive(this);
}

void Component::SetEdge(uint32_t bits, uint32_t mask)
{
    edge = bits | (edge & ~mask);
    SetSize(width, height);
}

uint32_t Component::GetColour(int index) const
{
    if (index < 0 || index >= kGuiColourCount)
        return 0;
    return colours[index];
}

void Component::SetColour(int index, uint32_t argb)
{
    if (index < 0 || index >= kGuiColourCount)
        return;
    colours[index] = argb;
}

RECT Component::GetScreenRect() const
{
    RECT r = {x, y, x + width, y + height};
    for (Component* p = parentComponent; p; p = p->parentComponent) {
        POINT o;
        p->GetClientOrigin(o);
        int dx = p->x + o.x;
        int dy = p->y + o.y;
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return r;
}

bool Component::IsRelated(const Component* other) const
{
    return IsRelated(this, other);
}

bool Component::IsRelated(const Component* c, const Component* other)
{
    if (!c || !other)
        return false;
    if (other == c)
        return true;
    int guard = 0;
    for (const Component* p = c->parentComponent; p && guard < kMaxChain; p = p->parentComponent, ++guard)
        if (p == other)
            return true;
    guard = 0;
    for (const Component* n = c; n && guard < kMaxChain; n = n->owner, ++guard) {
        if (n->owner == other)
            return true;
        if (n->parentComponent && n->parentComponent->owner == other)
            return true;
    }
    return false;
}

void Component::AddCallback(int code, const void* object, Callback function)
{
    callbacks[code].push_back({object, std::move(function)});
}

void Component::RemoveCallbacks(const void* object)
{
    for (auto& entry : callbacks) {
        auto& list = entry.second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [object](const CallbackEntry& c) { return c.object == object; }),
                   list.end());
    }
}

bool Component::EventQueue::OnEvent(const GuiEvent* e)
{
    return e && owner->HandleEvent(*e);
}
