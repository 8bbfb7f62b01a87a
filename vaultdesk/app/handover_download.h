#pragma once
// The download of a project Fusebay handed over: the image goes onto the named medium of every
// listed programmer, in list order, through the same store as an import.

#include <cstdint>
#include <functional>
#include <span>

#include "vaultdesk/core/vault_core.h"

namespace fb::vault {

// False when no programmer is listed (message 61452) or one of them lacks the medium (61460 no
// FLASH, 61461 no CF card; the programmers before it keep the project, those after it are not
// served). Each store reports 61524 or 61525 in the status pane; a refused store (also one whose
// medium could not be listed) does not stop the others. With one programmer, a medium found
// without the file system asks whether to format it; declined, a box says that the medium must be
// formatted first, as an import onto it says. With several, nothing is formatted and no question
// asked: one box at the end names the programmers whose medium had no file system. The progress display is reset at the end, and the download is no longer pending
// (VaultCore::SetDownloadPending). A programmer that went away is skipped with a box that says so
// (61581); the download serves the others, then searches for the programmers again and reports false.
// storing runs once, as the first store onto a medium begins (the medium open, any question about
// formatting it answered).
bool DownloadCommandLineFile(VaultCore& core, IVaultFeedback& feedback, Medium medium,
                             std::span<const std::uint8_t> image, const std::function<void()>& storing = {});

}  // namespace fb::vault
