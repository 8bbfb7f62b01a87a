#pragma once
// The library is built with hidden symbols; what a linking program may use is marked here.

#define PLD_API __attribute__((visibility("default")))
