/// @file
/// The per-frame part of an input plug-in: the main loop calls Update once
/// per pass with the frame's elapsed time. Slots 0 and 1 are the plug-in's
/// own; Update keeps slot 2.
#pragma once

/// The per-frame part of an input plug-in, which the main loop updates once per pass with the frame's elapsed time;
/// part of the plug-in's object.
class IUpdater {
public:
    virtual void ReservedUpdater0() {}
    virtual void ReservedUpdater1() {}
    /// 2. Advances by seconds (0 while the console is open). An input plug-in
    /// starts a new "pressed since the last update" period here.
    virtual void Update(float seconds) = 0;

protected:
    ~IUpdater() = default;
};
