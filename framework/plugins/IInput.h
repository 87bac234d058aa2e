/// @file
/// The input service of an input plug-in library. The object begins with the
/// EventSource its InputEvent records are dispatched on (listeners such as the
/// GUI root add themselves there directly), then carries its updater part and
/// then its IService part, which is what gets registered as "Input". The
/// object's own table continues the EventSource's (slot 0 the destructor).
/// The slots are a contract with separately built libraries: every listed
/// operation keeps its slot number, the ReservedN entries hold the places of
/// slots this program never calls. Never insert, remove or reorder a virtual
/// function here.
///
/// Key codes are keyboard scan codes, named in KeyCodes.h (kKeyEscape 1,
/// kKeyP 25, kKeyN 49, kKeySpace 57, kKeyF3 61, kKeyLeft 203, kKeyRight 205);
/// valid codes are 0..255, others are never down.
#pragma once

#include <cstdint>

#include "framework/EventSource.h"
#include "framework/IService.h"
#include "framework/plugins/IUpdater.h"
#include "framework/plugins/InputEvent.h"
#include "framework/plugins/KeyCodes.h"
#include "platform/SystemTypes.h"

class IEnvironment;

/// The input service of an input plug-in: held and pressed keys by scan code, the pointer, and input records dispatched
/// to listeners such as the GUI root. Registered as "Input"; the plug-in library owns the object and the application
/// loads and frees the library. Fixed slot order: never insert, remove or reorder a virtual function.
class IInput : public EventSource<InputEvent>, public IUpdater, public IService {
public:
    /// 1. Starts reading keyboard and pointer of window and dispatching
    /// InputEvent records on this object. False when it cannot; the program
    /// then unloads the plug-in at once. Init after Shutdown starts again
    /// (the console shuts the input down while it is open).
    virtual bool Init(IEnvironment* environment, HWND window) = 0;
    /// 2. Stops reading and dispatching and forgets held keys. Safe to call
    /// when not started.
    virtual void Shutdown() = 0;
    virtual void Reserved3() {} ///< Reserved slot 3: holds the place of an operation no program calls.
    virtual void Reserved4() {} ///< Reserved slot 4: holds the place of an operation no program calls.
    virtual void Reserved5() {} ///< Reserved slot 5: holds the place of an operation no program calls.
    virtual void Reserved6() {} ///< Reserved slot 6: holds the place of an operation no program calls.
    virtual void Reserved7() {} ///< Reserved slot 7: holds the place of an operation no program calls.
    virtual void Reserved8() {} ///< Reserved slot 8: holds the place of an operation no program calls.
    virtual void Reserved9() {} ///< Reserved slot 9: holds the place of an operation no program calls.
    virtual void Reserved10() {} ///< Reserved slot 10: holds the place of an operation no program calls.
    virtual void Reserved11() {} ///< Reserved slot 11: holds the place of an operation no program calls.
    virtual void Reserved12() {} ///< Reserved slot 12: holds the place of an operation no program calls.
    virtual void Reserved13() {} ///< Reserved slot 13: holds the place of an operation no program calls.
    virtual void Reserved14() {} ///< Reserved slot 14: holds the place of an operation no program calls.
    /// 15. Whether the key is held now.
    virtual bool IsKeyDown(int key) = 0;
    virtual void Reserved16() {} ///< Reserved slot 16: holds the place of an operation no program calls.
    /// 17. Whether the key went down since the previous Update; while a fixed
    /// step runs (slot 18), since the previous fixed step.
    virtual bool WasKeyPressed(int key) = 0;
    /// 18. The main loop calls this with true before each fixed step and with
    /// false after it. Fixed steps and updates run at different rates: a key
    /// tapped between two steps must count at the next step even when no
    /// step ran in the frame after the tap. The default keeps the answers
    /// of WasKeyPressed to the previous Update.
    virtual void SetFixedStep(bool /*running*/) {}
    virtual void Reserved19() {} ///< Reserved slot 19: holds the place of an operation no program calls.
    virtual void Reserved20() {} ///< Reserved slot 20: holds the place of an operation no program calls.
    virtual void Reserved21() {} ///< Reserved slot 21: holds the place of an operation no program calls.
    virtual void Reserved22() {} ///< Reserved slot 22: holds the place of an operation no program calls.
    virtual void Reserved23() {} ///< Reserved slot 23: holds the place of an operation no program calls.
    virtual void Reserved24() {} ///< Reserved slot 24: holds the place of an operation no program calls.
    /// 25. True while Tab should walk the GUI's tab stops backwards (Shift
    /// held).
    virtual bool IsTabReversed() = 0;
    virtual void Reserved26() {} ///< Reserved slot 26: holds the place of an operation no program calls.
    virtual void Reserved27() {} ///< Reserved slot 27: holds the place of an operation no program calls.
    virtual void Reserved28() {} ///< Reserved slot 28: holds the place of an operation no program calls.
    virtual void Reserved29() {} ///< Reserved slot 29: holds the place of an operation no program calls.
    /// 30. Writes the pointer position {x, y} in drawing-surface pixels into
    /// buffer[0..1] and returns buffer.
    virtual const int32_t* GetMousePosition(int32_t* buffer) = 0;

    /// The part registered as "Input", and back from it to the object.
    IService* ServicePart() { return this; }
    static IInput* FromServicePart(IService* service) { return static_cast<IInput*>(service); }
    IUpdater* UpdaterPart() { return this; }
};

/// The export of an input library that hands out its object:
/// extern "C" IInput* GetInterface(). The library also says its kind
/// (framework/plugins/PluginKind.h).
typedef IInput* (*GetInputInterface)();
