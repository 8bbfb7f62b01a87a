#pragma once
// The library is built with hidden symbols; what a linking program may use is marked here.

#define HEXLOADER_API __attribute__((visibility("default")))
