/*
 * Implements the behaviour GUI components share: an event is first routed through the node tree,
 * and what nobody there handles reaches OwnReaction, which updates geometry and flags and sends
 * notifications. Setters such as SetPosition, SetSize and Enable build an event and send it
 * through HandleEvent, so an override in a derived class sees these changes too. The client
 * rectangle is derived from size and edge, so changes to either go through a resize that
 * recomputes it. A component marked dead ignores events, and with them these setters.
 */
#include "gui/Component.h"

#include <algorithm>
#include <cstdio>

#include "gui/Description.h"
#include "platform/Win32Types.h"

namespace {
// As a mask this replaces the whole word instead of merging bits into it.
const uint32_t kAllBits = 0xFFFFFFFFu;
// Owner chains are short; the bound only protects against a cycle.
const int kMaxChain = 4096;
} // namespace

Component::Component(int id) : Component(0, 0, 0, 0, id) {}

Component::Component(int x, int y, int width, int height, int id)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_id(id)
{
    // Overrides of a derived class are not in force while this constructor runs, so a class with
    // its own client area must compute it again in its own constructor.
    Component::UpdateClientRect();
}

// Copies settings but not the place in the tree: parent, owner, children and queued events start
// empty. Active, hovered, dragging and dead are masked out because they describe the original's
// current situation. Callbacks are copied, so a clone reports to the same objects.
Component::Component(const Component& other)
    : GuiNode(), m_className(other.m_className), m_edge(other.m_edge), m_style(other.m_style), m_x(other.m_x),
      m_y(other.m_y), m_grab(other.m_grab), m_width(other.m_width), m_height(other.m_height),
      m_flags(other.m_flags & ~static_cast<uint32_t>(CF_Active | CF_Hovered | CF_Dragging | CF_Dead)),
      m_caption(other.m_caption), m_id(other.m_id), m_hottipId(other.m_hottipId),
      m_textAlignment(other.m_textAlignment), m_callbacks(other.m_callbacks), m_font(other.m_font)
{
    std::copy(std::begin(other.m_colours), std::end(other.m_colours), std::begin(m_colours));
    m_clientRect = other.m_clientRect;
}

Component::~Component()
{
    DestroyChildren();
    if (m_parent) {
        // Destroyed while still attached: leave nothing pointing at it.
        GuiNode* p = m_parent;
        p->ReleaseHolds(this);
        p->m_children.remove(this);
        p->m_toDelete.erase(std::remove(p->m_toDelete.begin(), p->m_toDelete.end(), this), p->m_toDelete.end());
        m_parent = nullptr;
    }
}

// A derived class has to override this with its own type, as Button does; otherwise the clone
// would be a plain Component.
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
        // An owner that is already set is kept, so the owner may differ from the parent. IsRelated
        // follows both links.
        if (!c->m_owner)
            c->m_owner = this;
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
    std::vector<GuiNode*> all(m_children.begin(), m_children.end());
    // Holds on the children are released and the lists emptied before the first delete, so no
    // destructor runs while this node still refers to a child.
    for (GuiNode* child : all)
        ReleaseHolds(child);
    m_children.clear();
    m_toDelete.clear();
    for (GuiNode* child : all) {
        // With no parent the child's destructor skips its own detaching, which has been done here
        // already.
        child->m_parent = nullptr;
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
    // Read once on entry: while the component is being dragged, pointer events send no
    // notifications and do not activate it.
    const bool dragging = (m_flags & CF_Dragging) != 0;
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
            // The flag is set before the enter event goes out, so handlers already find the
            // component hovered and the next move does not enter again. HandleEvent is used so
            // that derived classes, such as the button, react as well.
            m_flags |= CF_Hovered;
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
        // Over a child the press is reported but not consumed, and this component is not
        // activated.
        if (ChildAt(pt, false, false))
            return false;
        if (!(m_flags & CF_NoActivate))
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
            m_flags |= CF_Hovered;
            GuiEvent enter;
            enter.type = GE_MouseEnter;
            enter.buttons = e.buttons;
            enter.x = e.x;
            enter.y = e.y;
            HandleEvent(enter);
        }
        if (e.buttons != 0 && !(m_flags & CF_NoActivate))
            Activate();
        // The flags are read afresh, since the enter event and the activation above may have
        // changed them.
        if ((e.buttons & 1) && (m_flags & CF_Movable) && !(m_flags & CF_Dragging) && !IsDead()) {
            m_flags |= CF_Dragging;
            // The grab point is kept in screen coordinates, which do not shift as the component
            // moves.
            POINT g = pt;
            PointToScreen(g, this);
            m_grab = g;
            GetRoot()->m_dragged = this;
            return true;
        }
        return false;
    case GE_RightDown:
        if (dragging)
            return false;
        NotifyUp(GN_RightDown, e.x, e.y, e.buttons, e.value);
        if (!ChildAt(pt, false, false) && !(m_flags & CF_NoActivate))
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
        m_width = e.x;
        m_height = e.y;
        UpdateClientRect();
        return true;
    // The client rectangle needs no update, as it is relative to the component's own corner.
    case GE_Move:
        m_x = e.x;
        m_y = e.y;
        Notify(GN_Moved, e.x, e.y, 0, 0);
        return true;
    case GE_Deleted:
        NotifyUp(GN_Deleted, 0, 0, 0, 0);
        return false;
    case GE_Enable:
        if (e.value != 0)
            m_flags &= ~static_cast<uint32_t>(CF_Disabled);
        else
            m_flags |= CF_Disabled;
        return false;
    // The event carries the inner size. With edge bit 0x1 an edge is 2 wide, so 100 by 20 becomes
    // 104 by 24 outside.
    case GE_SetClientSize: {
        POINT size = {e.x, e.y};
        AdjustSize(size, true);
        m_width = size.x;
        m_height = size.y;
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

// Searches depth first below this component, not the component itself; with duplicate ids the
// first one met wins. A dead component is skipped together with its subtree.
Component* Component::FindByID(int wanted)
{
    for (GuiNode* node : m_children) {
        Component* c = node->AsComponent();
        if (!c || c->IsDead())
            continue;
        if (c->m_id == wanted)
            return c;
        if (Component* found = c->FindByID(wanted))
            return found;
    }
    return nullptr;
}

bool Component::Notify(int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    return NotifyFrom(this, m_id, code, p1, p2, p3, p4);
}

void Component::NotifyUp(int code, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    if (!IsDead())
        GuiNode::NotifyUp(this, m_id, code, p1, p2, p3, p4);
}

std::string Component::GetCaption() const
{
    return m_caption;
}

// Bits under mask are cleared, then bits is merged in: for a button, SetStyle(0, 0x5) turns 0x7
// into 0x2. The resize with unchanged size lets the client rectangle follow the new style.
uint32_t Component::SetStyle(uint32_t bits, uint32_t mask)
{
    m_style = bits | (m_style & ~mask);
    GuiEvent e;
    e.type = GE_Resize;
    e.x = m_width;
    e.y = m_height;
    HandleEvent(e);
    return m_style;
}

uint32_t Component::SetFlags(uint32_t bits, uint32_t mask)
{
    m_flags = bits | (m_flags & ~mask);
    return m_flags;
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
    // The side numbers are 3 for left, 1 for top, 4 for right and 6 for bottom; AdjustSize must
    // use the same ones. A size of 100 by 20 with no edge bits gives {1, 1, 99, 19}.
    m_clientRect = {GetEdgeWidth(3), GetEdgeHeight(1), m_width - GetEdgeWidth(4), m_height - GetEdgeHeight(6)};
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
    return (m_flags & CF_Hovered) != 0;
}

// Right and bottom are exclusive: a width of 100 accepts 0 to 99, and a zero size is never hit.
bool Component::HitTest(POINT p)
{
    return p.x >= 0 && p.x < m_width && p.y >= 0 && p.y < m_height;
}

void Component::SetCaption(const std::string& text)
{
    m_caption = text;
}

void Component::SetCaption(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty caption.
    m_caption = text ? text : "";
}

int Component::GetEdgeWidth(int)
{
    // Bit 0x2 wins over the others, so 0x3 gives 1 and not 2. The side is ignored here; it is
    // there for overrides with uneven edges.
    if (m_edge & 0x2)
        return 1;
    if (m_edge & 0x5)
        return 2;
    return 1;
}

int Component::GetEdgeHeight(int side)
{
    // The qualified call bypasses overrides: a class that changes the edge widths must override
    // the heights as well.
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
    m_id = ParsePropertyNumber(d->Get("ID"));
    m_hottipId = ParsePropertyNumber(d->Get("HottipID"));
    SetEdge(static_cast<uint32_t>(ParsePropertyNumber(d->Get("Edge"))), kAllBits);
    SetStyle(static_cast<uint32_t>(ParsePropertyNumber(d->Get("Style"))), kAllBits);
    // Assigned after the events above, because a loaded dead flag would make HandleEvent refuse
    // them. The whole word is replaced, including hovered and active.
    m_flags = static_cast<uint32_t>(ParsePropertyNumber(d->Get("Flags")));
    m_textAlignment = ParsePropertyNumber(d->Get("TextAlignment"));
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
    d->Set("ID", number(m_id));
    d->Set("HottipID", number(m_hottipId));
    // A class name already in the description is kept, so a derived class can set its own before
    // calling this.
    if (d->Get("Class").empty())
        d->Set("Class", "Component");
    d->Set("X", number(m_x));
    d->Set("Y", number(m_y));
    d->Set("Width", number(m_width));
    d->Set("Height", number(m_height));
    d->Set("Caption", GetCaption());
    d->Set("Edge", number(static_cast<int32_t>(m_edge)));
    // Written as a signed number: style 0x80000000 becomes -2147483648.
    d->Set("Style", number(static_cast<int32_t>(m_style)));
    d->Set("Flags", number(static_cast<int32_t>(m_flags)));
    d->Set("TextAlignment", number(m_textAlignment));
}

void Component::SetFont(IFont* f)
{
    m_font = f;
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
        m_flags &= ~static_cast<uint32_t>(CF_Hidden);
        return;
    }
    m_flags |= CF_Hidden;
    GuiNode* root = GetRoot();
    Component* active = root->GetActive();
    // Focus is dropped when it lies on this component, inside it or on something it owns. Showing
    // it again does not bring the focus back.
    if (active && (active == this || IsRelated(active, this)))
        root->SetActive(nullptr);
}

void Component::Activate()
{
    if (!m_parent || IsDead() || (m_flags & CF_Disabled))
        return;
    GetRoot()->SetActive(this);
}

void Component::SetEdge(uint32_t bits, uint32_t mask)
{
    // SetSize with the unchanged size is what recomputes the client rectangle for the new edge.
    m_edge = bits | (m_edge & ~mask);
    SetSize(m_width, m_height);
}

uint32_t Component::GetColour(int index) const
{
    if (index < 0 || index >= kGuiColourCount)
        return 0;
    return m_colours[index];
}

void Component::SetColour(int index, uint32_t argb)
{
    if (index < 0 || index >= kGuiColourCount)
        return;
    m_colours[index] = argb;
}

RECT Component::GetScreenRect() const
{
    RECT r = {m_x, m_y, m_x + m_width, m_y + m_height};
    // Each parent adds its position and its client origin. A component at (5, 6) in a parent at
    // (100, 50) with client origin (2, 2) starts at (107, 58).
    for (Component* p = parentComponent; p; p = p->parentComponent) {
        POINT o;
        p->GetClientOrigin(o);
        int dx = p->m_x + o.x;
        int dy = p->m_y + o.y;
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

// The relation has a direction: a child is related to its parent, but the parent not to the child
// unless an owner link leads there. Null on either side gives false.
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
    for (const Component* n = c; n && guard < kMaxChain; n = n->m_owner, ++guard) {
        if (n->m_owner == other)
            return true;
        // The parent's owner counts too, so a part placed in a component that other owns is
        // related to other.
        if (n->parentComponent && n->parentComponent->m_owner == other)
            return true;
    }
    return false;
}

void Component::AddCallback(int code, const void* object, Callback function)
{
    // Nothing filters duplicates: adding the same object twice stores two entries.
    m_callbacks[code].push_back({object, std::move(function)});
}

// Removes the object's entries under all codes. Entries hold a bare pointer, so an object that
// dies before the component must call this first.
void Component::RemoveCallbacks(const void* object)
{
    for (auto& entry : m_callbacks) {
        auto& list = entry.second;
        list.erase(
            std::remove_if(list.begin(), list.end(), [object](const CallbackEntry& c) { return c.object == object; }),
            list.end());
    }
}

bool Component::EventQueue::OnEvent(const GuiEvent* e)
{
    // Queued events take the same virtual path as direct ones; a null event counts as not handled.
    return e && m_owner->HandleEvent(*e);
}
