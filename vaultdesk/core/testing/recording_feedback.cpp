/*
 * Serves texts by id and lets a test search or empty the record.
 */
#include "vaultdesk/core/testing/recording_feedback.h"

#include <algorithm>

#include "platform/polyglotte/polyglotte.h"

namespace fb::vault::testing {

std::string RecordingFeedback::Text(int id) { return polyglotte::ResString(0, id); }

// A status still counts after it was withdrawn; texts and questions are not searched.
bool RecordingFeedback::Said(int id) const {
  return std::find(statuses.begin(), statuses.end(), id) != statuses.end() ||
         std::find(messages.begin(), messages.end(), id) != messages.end();
}

// Leaves answer, the progress values and pumps as they are.
void RecordingFeedback::Clear() {
  statuses.clear();
  withdrawn.clear();
  messages.clear();
  texts.clear();
  questions.clear();
}

}  // namespace fb::vault::testing
