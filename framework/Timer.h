/// @file
/// The frame timer of the main loop.
#pragma once

/// Seconds since an arbitrary origin: the performance counter, or the
/// millisecond timer where there is none. Only differences mean anything.
long double TimeSeconds();
