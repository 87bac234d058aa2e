/*
 * Callers share one function-local static, so nobody may delete the returned pointer.
 */
#include "framework/plugins/SilentSound.h"

SilentSound* GetSilentSound()
{
    static SilentSound silent;
    return &silent;
}
