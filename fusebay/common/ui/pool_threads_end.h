#pragma once
// The end of a Qt program. The global thread pool's threads (image scaling and conversion) are told
// to stop when the application object goes, but nothing joins them. One still ending when the
// process runs its exit handlers never frees its thread data: Qt removes the key that frees it
// there, and the test builds' leak checker then reports it. Fusebay, Vaultdesk and the widget
// tests wait for those threads before main returns.

#include <chrono>

namespace fb {

// Waits until no thread of Qt's pools is left in this process, or limit has passed.
// Call it once the application object is gone.
void AwaitPoolThreadsEnd(std::chrono::milliseconds limit = std::chrono::seconds(2));

}  // namespace fb
